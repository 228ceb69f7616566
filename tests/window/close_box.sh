#!/usr/bin/env bash
# The window opens centred on the desktop with its menu bar and a black game screen of
# 640x480, titled by `caption`; its close box asks "終了しますか？": No keeps the game
# running, Yes ends it with status 0.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1024x768
write_script 0.txt <<'SCRIPT'
*define
caption "コルベイン窓"
game
*start
wait 600000
end
SCRIPT
start_engine
window=$(wait_window "コルベイン窓")
sleep 0.5   # the engine pauses 500 ms after showing the window

window_geometry "$window"
menu=$((HEIGHT - 480))
[ "$WIDTH" -eq 640 ] || fail "client width $WIDTH, not 640"
[ "$menu" -ge 10 ] && [ "$menu" -le 60 ] || fail "window height $HEIGHT: no menu bar above 480 rows?"
[ "$X" -eq $((512 - 320)) ] || fail "window left $X: the game screen is not centred"
[ $((Y + menu)) -eq $((384 - 240)) ] || fail "game screen top $((Y + menu)): not centred"

photograph "$window" "$work/window.png"
[ "$(max_value "$work/window.png" "640x480+0+$menu")" -eq 0 ] || fail "the game screen is not black"
[ "$(mean_value "$work/window.png" "640x${menu}+0+0")" -gt 128 ] || fail "no menu bar drawn above the game screen"

# No: the game goes on.
close_window "$window"
box=$(wait_window "終了確認")
xdotool key --clearmodifiers Escape
sleep 1
engine_running || fail "answering No to the exit question ended the game"
xdotool search --all --onlyvisible --pid "$engine_pid" --name "^終了確認\$" >/dev/null 2>&1 && fail "the exit question stayed open"

# Yes: the game ends normally.
close_window "$window"
box=$(wait_window "終了確認")
xdotool key --clearmodifiers Return
wait_engine 10
[ "$status" -eq 0 ] || fail "closing through the close box ended with status $status, not 0"
echo "window.close_box: passed"
