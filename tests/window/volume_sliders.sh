#!/usr/bin/env bash
# The volume dialog's sliders hold attenuations, full volume at the top: Up, and the wheel
# turned up, move a thumb towards the top and leave one already there at full volume;
# Down and the wheel turned down move it towards silence. envdata keeps what was set.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1024x768
write_script 0.txt <<'SCRIPT'
*define
caption "sliders"
game
*start
*again
wait 100
goto *again
SCRIPT
start_engine
window=$(wait_window "sliders")
sleep 0.6
window_geometry "$window"
menu=$((HEIGHT - 480))

# "ボリューム" is the fifth top item; its last item opens the dialog.
xdotool mousemove --window "$window" 12 $((menu / 2)) click 1
sleep 0.3
xdotool key Right Right Right Right
sleep 0.3
xdotool key Up Return
dialog=$(wait_window "ボリュームの設定")
sleep 0.3
# The voice slider has the focus first; Tab goes on to the sound effects.
xdotool key Down Down
xdotool key Tab
xdotool key Up Up Up
sleep 0.2
# The wheel over the music slider, the right of the three: once up (at the top already),
# then once down, three steps a notch.
window_geometry "$dialog"
xdotool mousemove $((X + WIDTH * 5 / 6)) $((Y + HEIGHT / 2))
sleep 0.2
xdotool click 4
sleep 0.2
xdotool click 5
sleep 0.3
xdotool key Escape
sleep 0.3
engine_running || fail "the engine ended with the dialog"

close_window "$window"
wait_window "終了確認" >/dev/null
xdotool key --clearmodifiers Return
wait_engine 10
[ "$status" -eq 0 ] || fail "the game ended with status $status, not 0"
# envdata ends with the three attenuations, kidokuMode, bgmDownMode, an empty saveDir
# and autoModeTime: the volumes are the 12 bytes before the last 13.
volumes=$(tail -c 25 "$work/game/envdata" | head -c 12 | od -An -tu4 | tr -s ' ')
[ "$volumes" = " 2 0 3" ] || fail "envdata keeps the attenuations '$volumes', not 2 0 3 (voice, sound effects, music)"
echo "window.volume_sliders: passed"
