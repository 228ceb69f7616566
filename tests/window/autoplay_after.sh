#!/usr/bin/env bash
# In a window the first `after MS` of an autoplay file counts from the start of the game,
# as headless: `after 1500 quit` closes the game no sooner than 1.5 s after it started.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1024x768
write_script 0.txt <<'SCRIPT'
*define
caption "後で"
game
*start
wait 600000
end
SCRIPT
echo "after 1500 quit" >"$work/autoplay"
started=$(date +%s%N)
start_engine --autoplay "$work/autoplay"
wait_engine 20
elapsed=$((($(date +%s%N) - started) / 1000000))
[ "$status" -eq 0 ] || fail "the run ended with status $status, not 0"
grep -q "^=== 終了確認" "$work/err" || fail "the exit question was not asked"
[ "$elapsed" -ge 1500 ] || fail "the quit came after $elapsed ms, before 1500"
echo "window.autoplay_after: passed"
