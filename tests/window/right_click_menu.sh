#!/usr/bin/env bash
# The right-click menu in the window: a real right click in a click wait opens it, the
# item under the real pointer turns to the highlight colour, and a save through it (item,
# slot 3, はい) writes save3.dat; the load menu then brings the game back to that page.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1024x768
write_script 0.txt <<'SCRIPT'
*define
caption "menu"
rmenu "セーブ",save,"ロード",load
menuselectcolor #ff0000,#0000ff,#00ff00
game
*start
はじめ@
add %201,1
if %201 == 1 caption "second"
if %201 == 2 caption "loaded"
つぎ@
*again
wait 100
goto *again
SCRIPT
start_engine
window=$(wait_window "menu")
sleep 0.6
window_geometry "$window"
menu=$((HEIGHT - 480))

# At 640 x 480 with the menu's default look: the two items centred on their 6 bytes from
# x 281, at y 212 and 240; the slots from y 156, 28 apart; はい at (216, 268).
xdotool mousemove --window "$window" 300 $((menu + 300)) click 3
sleep 0.6
xdotool mousemove --window "$window" 290 $((menu + 220))
sleep 0.5
photograph "$window" "$work/menu.png"
red=$(convert "$work/menu.png" -crop 78x20+281+$((menu + 214)) +repage -channel R -separate -format '%[fx:int(255*maxima)]' info:)
blue=$(convert "$work/menu.png" -crop 78x20+281+$((menu + 242)) +repage -channel B -separate -format '%[fx:int(255*maxima)]' info:)
[ "$red" -gt 200 ] || fail "the item under the pointer is not red (red $red)"
[ "$blue" -gt 200 ] || fail "the other item is not blue (blue $blue)"
xdotool click 1
sleep 0.6
xdotool mousemove --window "$window" 300 $((menu + 220)) click 1
sleep 0.6
xdotool mousemove --window "$window" 230 $((menu + 275)) click 1
for _ in $(seq 1 50); do
    [ -f "$work/game/save3.dat" ] && break
    sleep 0.1
done
[ -f "$work/game/save3.dat" ] || fail "no save3.dat after saving through the menu"

xdotool mousemove --window "$window" 300 $((menu + 400)) click 1
wait_window "second" >/dev/null
sleep 0.3
xdotool click 3
sleep 0.6
xdotool mousemove --window "$window" 290 $((menu + 250)) click 1
sleep 0.6
xdotool mousemove --window "$window" 300 $((menu + 220)) click 1
sleep 0.6
xdotool mousemove --window "$window" 230 $((menu + 275)) click 1
sleep 0.6
# Back at the saved page: the next click passes the lines after it a second time.
xdotool mousemove --window "$window" 300 $((menu + 400)) click 1
wait_window "loaded" >/dev/null

close_window "$window"
wait_window "終了確認" >/dev/null
xdotool key --clearmodifiers Return
wait_engine 10
[ "$status" -eq 0 ] || fail "the game ended with status $status, not 0"
echo "window.right_click_menu: passed"
