#!/usr/bin/env bash
# A title screen of picture buttons in the window: the button under the real pointer
# shows its highlight, the one it left is restored, a right click and a click on a
# button give their values.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1024x768
# The highlights: red for the first button, green for the second.
convert -size 200x40 xc:red -size 200x40 xc:lime -append -type TrueColor "BMP3:$work/game/menu.bmp"
write_script 0.txt <<'SCRIPT'
*define
caption "title"
game
*start
bg "#000000",1
btndef "menu.bmp"
btn 1,100,100,200,40,0,0
btn 2,100,200,200,40,0,40
*again
btnwait2 %0
if %0==-1 caption "right"
if %0==1 caption "start"
if %0==2 caption "continue"
goto *again
SCRIPT
start_engine
window=$(wait_window "title")
sleep 0.6
window_geometry "$window"
menu=$((HEIGHT - 480))
xdotool mousemove --window "$window" 150 $((menu + 210))
sleep 0.5
photograph "$window" "$work/second.png"
green=$(convert "$work/second.png" -crop 200x40+100+$((menu + 200)) +repage -channel G -separate -format '%[fx:int(255*mean)]' info:)
red=$(convert "$work/second.png" -crop 200x40+100+$((menu + 200)) +repage -channel R -separate -format '%[fx:int(255*maxima)]' info:)
[ "$green" -eq 255 ] && [ "$red" -eq 0 ] || fail "the second button does not show its green highlight (green $green, red $red)"
[ "$(max_value "$work/second.png" 200x40+100+$((menu + 100)))" -eq 0 ] || fail "the first button is lit without the pointer"
xdotool mousemove --window "$window" 150 $((menu + 110))
sleep 0.5
photograph "$window" "$work/first.png"
red=$(convert "$work/first.png" -crop 200x40+100+$((menu + 100)) +repage -channel R -separate -format '%[fx:int(255*mean)]' info:)
[ "$red" -eq 255 ] || fail "the first button does not show its red highlight (red $red)"
[ "$(max_value "$work/first.png" 200x40+100+$((menu + 200)))" -eq 0 ] || fail "the second button was not restored"
xdotool click 3
wait_window "right" >/dev/null
xdotool click 1
wait_window "start" >/dev/null
close_window "$window"
wait_window "終了確認" >/dev/null
xdotool key --clearmodifiers Return
wait_engine 10
[ "$status" -eq 0 ] || fail "the game ended with status $status, not 0"
echo "window.buttons: passed"
