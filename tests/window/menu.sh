#!/usr/bin/env bash
# The menu bar is the engine's: choosing "画面" > "フルスクリーン" with the pointer and
# the keys covers the desktop and "ウィンドウ" returns; the "終了" item on the bar asks
# the exit question, and Yes ends the game with status 0.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1024x768
write_script 0.txt <<'SCRIPT'
*define
caption "menu"
game
*start
wait 600000
end
SCRIPT
start_engine
window=$(wait_window "menu")
sleep 0.6
window_geometry "$window"
menu=$((HEIGHT - 480))
windowed="$X,$Y,$WIDTH,$HEIGHT"
[ "$X,$WIDTH,$((Y + menu))" = "192,640,144" ] || fail "the window is not centred: $windowed"

# "画面" is the first top item; "フルスクリーン" the first item of its menu.
xdotool mousemove --window "$window" 12 $((menu / 2)) click 1
sleep 1   # the popup opens before the keys go to it
xdotool key Down Return
wait_geometry "$window" "0,0,1024,768"
xdotool mousemove --window "$window" 12 $((menu / 2)) click 1
sleep 1   # the popup opens before the keys go to it
xdotool key Down Down Return
wait_geometry "$window" "$windowed"

# "終了" is the last top item, at the right end of the bar.
xdotool mousemove --window "$window" $((WIDTH - 14)) $((menu / 2)) click 1
wait_window "終了確認" >/dev/null
xdotool key --clearmodifiers Return
wait_engine 10
[ "$status" -eq 0 ] || fail "終了 and Yes ended the game with status $status, not 0"
echo "window.menu: passed"
