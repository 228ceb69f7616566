#!/usr/bin/env bash
# An error report in the window host (here: an unknown command) is a message box titled by
# the report; confirming it ends the engine with status 1.
. "$(dirname "$0")/window_lib.bash"

start_desktop 800x600
write_script 0.txt <<'SCRIPT'
*define
game
*start
nosuchcommand
end
SCRIPT
start_engine
box=$(wait_window "構文エラー")
window_geometry "$box"
[ "$WIDTH" -gt 100 ] || fail "the error box is only $WIDTH pixels wide"
xdotool key --clearmodifiers Return
wait_engine 10
[ "$status" -eq 1 ] || fail "an error report ended with status $status, not 1"
echo "window.error_box: passed"
