#!/usr/bin/env bash
# Real input reaches the engine's window procedure: a left click on the game screen ends
# a `delay`, Enter pressed and released ends a `wait`, and Alt+Enter (the accelerator)
# switches to full screen, covering the desktop, and back to the centred window.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1024x768
write_script 0.txt <<'SCRIPT'
*define
caption "input"
game
*start
delay 600000
caption "clicked"
wait 600000
caption "entered"
*loop
wait 100
goto *loop
SCRIPT
start_engine
window=$(wait_window "input")
sleep 0.6
window_geometry "$window"
menu=$((HEIGHT - 480))
windowed="$X,$Y,$WIDTH,$HEIGHT"
[ "$X,$WIDTH,$((Y + menu))" = "192,640,144" ] || fail "the window is not centred: $windowed"

xdotool mousemove --window "$window" 320 $((menu + 240)) click 1
wait_window "clicked" >/dev/null
# The wait polls the key's state, as a person holds it: longer than a pass of the wait.
xdotool keydown Return sleep 0.2 keyup Return
wait_window "entered" >/dev/null

xdotool key alt+Return
wait_geometry "$window" "0,0,1024,768"
xdotool key alt+Return
wait_geometry "$window" "$windowed"

close_window "$window"
wait_window "終了確認" >/dev/null
xdotool key --clearmodifiers Return
wait_engine 10
[ "$status" -eq 0 ] || fail "the game ended with status $status, not 0"
echo "window.input: passed"
