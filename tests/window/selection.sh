#!/usr/bin/env bash
# A selection in the window: the entry under the real pointer turns to the highlight
# colour, a click chooses it; the arrow keys move the pointer and Enter chooses.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1024x768
write_script 0.txt <<'SCRIPT'
*define
caption "select"
selectcolor #ff0000,#0000ff
game
*start
setwindow 20,20,10,8,20,20,0,4,0,1,1,#000000,0,0,639,479
select "あかい",*red,"あおい",*blue
*red
caption "red"
goto *again
*blue
caption "blue"
selnum %0,"いち","に","さん"
if %0==0 caption "n0"
if %0==1 caption "n1"
if %0==2 caption "n2"
*again
wait 100
goto *again
SCRIPT
start_engine
window=$(wait_window "select")
sleep 0.6
window_geometry "$window"
menu=$((HEIGHT - 480))
# The second entry's line: y 44 to 67 of the game screen.
xdotool mousemove --window "$window" 40 $((menu + 50))
sleep 0.5
photograph "$window" "$work/hover.png"
red=$(convert "$work/hover.png" -crop 60x20+20+$((menu + 44)) +repage -channel R -separate -format '%[fx:int(255*maxima)]' info:)
blue=$(convert "$work/hover.png" -crop 60x20+20+$((menu + 44)) +repage -channel B -separate -format '%[fx:int(255*maxima)]' info:)
[ "$red" -eq 255 ] && [ "$blue" -eq 0 ] || fail "the entry under the pointer is not red alone (red $red, blue $blue)"
blue=$(convert "$work/hover.png" -crop 60x20+20+$((menu + 20)) +repage -channel B -separate -format '%[fx:int(255*maxima)]' info:)
[ "$blue" -eq 255 ] || fail "the other entry is not blue (blue $blue)"
xdotool click 1
wait_window "blue" >/dev/null
# The pointer still rests on the second line: Down moves it to the third entry.
sleep 0.5
xdotool key Down
sleep 0.3
xdotool key Return
wait_window "n2" >/dev/null
close_window "$window"
wait_window "終了確認" >/dev/null
xdotool key --clearmodifiers Return
wait_engine 10
[ "$status" -eq 0 ] || fail "the game ended with status $status, not 0"
echo "window.selection: passed"
