#!/usr/bin/env bash
# SIGTERM (a logout) ends a windowed run as closing the window does: the global variables
# are written, the temporary folder is removed, the status is 128 + 15. An open message
# box does not hold the end back.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1024x768
mkdir "$work/tmp"
export TMPDIR="$work/tmp"
for wait_in in wait mesbox; do
    rm -f "$work/game/gloval.sav"
    if [ "$wait_in" = wait ]; then stop='wait 600000'; else stop='mesbox "止まる","箱"'; fi
    write_script 0.txt <<SCRIPT
*define
caption "合図"
globalon
game
*start
mov %200,7
$stop
end
SCRIPT
    start_engine
    wait_window "合図" >/dev/null
    [ "$wait_in" = mesbox ] && wait_window "箱" >/dev/null
    sleep 0.5
    kill -TERM "$engine_pid"
    wait_engine 10
    [ "$status" -eq 143 ] || fail "SIGTERM in a $wait_in ended with status $status, not 143"
    [ -s "$work/game/gloval.sav" ] || fail "SIGTERM in a $wait_in left no gloval.sav"
    [ -z "$(ls -A "$work/tmp")" ] || fail "SIGTERM in a $wait_in left $(ls "$work/tmp") in the temporary folder"
done
echo "window.signal_end: passed"
