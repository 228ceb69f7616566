#!/usr/bin/env bash
# A left click on the game screen ends a click wait (`click`).
. "$(dirname "$0")/window_lib.bash"

start_desktop 1024x768
write_script 0.txt <<'SCRIPT'
*define
caption "click"
game
*start
click
caption "clicked"
*again
wait 100
goto *again
SCRIPT
start_engine
window=$(wait_window "click")
sleep 0.6
window_geometry "$window"
menu=$((HEIGHT - 480))
xdotool mousemove --window "$window" 100 $((menu + 100)) click 1
wait_window "clicked" >/dev/null
close_window "$window"
wait_window "終了確認" >/dev/null
xdotool key --clearmodifiers Return
wait_engine 10
[ "$status" -eq 0 ] || fail "the game ended with status $status, not 0"
echo "window.click_wait: passed"
