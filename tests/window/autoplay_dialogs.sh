#!/usr/bin/env bash
# With --autoplay, the window host's setting dialogs answer from the file as the headless
# ones do: `type` moves the sliders, the CD drive list takes `answer`; the dialogs come up
# as real windows, are written to standard error as message boxes are, and envdata keeps
# the volumes at the end.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1024x768
write_script 0.txt <<'SCRIPT'
*define
caption "autodialogs"
automode_time2 100,500,3000
game
*start
*again
delay 100
goto *again
SCRIPT
cat >"$work/autoplay.txt" <<'EVENTS'
menu 40024
type 10 20 30
menu 40030
type 40
menu 40031
type 1200
menu 40020
answer ok
menu 40005
type 7
type 42
wait 500
quit
answer yes
EVENTS
# With debug.314 the version command is the variable tool: two string inputs.
touch "$work/game/debug.314"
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
# Every dialog and box in the contract's format, in the order they closed (the auto-speed
# dialog has no title, and its slider no label).
awk '/^=== / && !open { open = 1 } open { print } /^=== answer: / { open = 0 }' "$work/err" >"$work/records"
printf '%s\n' "=== ボリュームの設定" "ボイス 10" "効果音 20" "ＢＧＭ 30" "=== answer: cancel" \
    "=== 文字表示設定" "表示速度 40" "=== answer: cancel" "=== " "1200" "=== answer: cancel" \
    "=== ＣＤドライブ選択" "デフォルト" "=== answer: ok" \
    "=== 文字列入力" "7" "=== answer: ok" "=== 文字列入力" "42" "=== answer: ok" "=== 終了確認" "終了しますか？" "=== answer: yes" >"$work/want"
diff "$work/want" "$work/records" >&2 || fail "standard error does not record the dialogs as above (want, then got)"
echo "window.autoplay_dialogs: passed"
