#!/usr/bin/env bash
# With --autoplay, the window host's setting dialogs answer from the file as the headless
# ones do: `type` moves the volume sliders, the CD drive list takes `answer`; the dialogs
# come up as real windows, and envdata keeps the volumes at the end.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1024x768
write_script 0.txt <<'SCRIPT'
*define
caption "autodialogs"
game
*start
*again
delay 100
goto *again
SCRIPT
cat >"$work/autoplay.txt" <<'EVENTS'
menu 40024
type 10 20 30
menu 40020
answer ok
wait 500
quit
answer yes
EVENTS
start_engine --autoplay "$work/autoplay.txt"
wait_window "autodialogs" >/dev/null
# The dialogs stay up for a moment only: look often.
seen=""
for _ in $(seq 1 200); do
    xdotool search --onlyvisible --name "^ボリュームの設定\$" >/dev/null 2>&1 && seen="$seen volume"
    xdotool search --onlyvisible --name "^ＣＤドライブ選択\$" >/dev/null 2>&1 && seen="$seen cd"
    engine_running || break
    sleep 0.02
done
case "$seen" in *volume*) ;; *) fail "the volume dialog was never shown" ;; esac
case "$seen" in *cd*) ;; *) fail "the CD drive dialog was never shown" ;; esac
wait_engine 20
[ "$status" -eq 0 ] || fail "the run ended with status $status, not 0"
# envdata ends with the three attenuations, kidokuMode, bgmDownMode, an empty saveDir
# and autoModeTime: the volumes are the 12 bytes before the last 13.
volumes=$(tail -c 25 "$work/game/envdata" | head -c 12 | od -An -tu4 | tr -s ' ')
[ "$volumes" = " 10 20 30" ] || fail "envdata keeps the attenuations '$volumes', not 10 20 30"
echo "window.autoplay_dialogs: passed"
