#!/usr/bin/env bash
# The developer debug window opens below the main window with its text field and check
# box; the menu's "ボリューム" > "ボリューム" opens the volume dialog, modal, which Esc
# closes, and the game goes on; No at the exit question keeps it running; checking
# "ステップ実行" stops after every command, with the trace of each in the text field,
# and unchecking it while the step box is up lets the game go on.
. "$(dirname "$0")/window_lib.bash"

# Tall enough for the debug window below the game screen.
start_desktop 1024x1100
write_script 0.txt <<'SCRIPT'
*define
caption "dialogs"
createdebugwindow
game
*start
*again
wait 100
goto *again
SCRIPT
start_engine
window=$(wait_window "dialogs")
debug=$(wait_window "デバッグウィンドウ")
sleep 0.6
window_geometry "$window"
menu=$((HEIGHT - 480))
main="$X,$((Y + 480 + 40))"
window_geometry "$debug"
[ "$X,$Y" = "$main" ] || fail "the debug window is at $X,$Y, not at $main (the main window's top + 480 + 40)"

# "ボリューム" is the fifth top item; its last item opens the dialog.
xdotool mousemove --window "$window" 12 $((menu / 2)) click 1
sleep 0.3
xdotool key Right Right Right Right
sleep 0.3
xdotool key Up Return
wait_window "ボリュームの設定" >/dev/null
sleep 0.3
xdotool key Escape
for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name "^ボリュームの設定\$" >/dev/null 2>&1 || break
    sleep 0.1
done
xdotool search --onlyvisible --name "^ボリュームの設定\$" >/dev/null 2>&1 && fail "Esc did not close the volume dialog"
engine_running || fail "the engine ended with the dialog"

close_window "$window"
wait_window "終了確認" >/dev/null
xdotool key --clearmodifiers Escape   # Esc is No
sleep 0.3
engine_running || fail "No at the exit question ended the game"

# The check box is the last control, at the bottom left of the debug window.
window_geometry "$debug"
xdotool mousemove $((X + 14)) $((Y + HEIGHT - 14)) click 1
wait_window "ステップ実行" >/dev/null
# The trace in the text field follows the commands under the step box too.
photograph "$debug" "$work/debug1.png"
step=$(wait_window "ステップ実行")
xdotool windowfocus --sync "$step" key Return
sleep 0.5
photograph "$debug" "$work/debug2.png"
differ=$(compare -metric AE "$work/debug1.png" "$work/debug2.png" null: 2>&1) || true
[ "$differ" != "0" ] || fail "the debug window's text did not change from one step to the next"
# The box blocks the main window only: the check box goes off again and the game goes on.
window_geometry "$debug"
xdotool mousemove $((X + 14)) $((Y + HEIGHT - 14)) click 1
sleep 0.3
step=$(wait_window "ステップ実行")
xdotool windowfocus --sync "$step" key Return
sleep 0.5
xdotool search --onlyvisible --name "^ステップ実行\$" >/dev/null 2>&1 && fail "the step box still comes after the check box went off"
close_window "$window"
wait_window "終了確認" >/dev/null
xdotool key --clearmodifiers Return
wait_engine 10
[ "$status" -eq 0 ] || fail "the game ended with status $status, not 0"
echo "window.dialogs: passed"
