#!/usr/bin/env bash
# Full screen on a desktop wider than the game's shape: Alt+Enter covers the desktop with
# nothing but the (black) game screen and its borders; the menu bar comes down while the
# pointer is near the top edge or when Alt is let go, and goes away when the pointer is
# below the edge; Alt+Enter returns to the centred window.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1280x720
write_script 0.txt <<'SCRIPT'
*define
caption "full"
game
*start
; Enter (of Alt+Enter) ends a wait: wait again.
*again
wait 600000
goto *again
SCRIPT
start_engine
window=$(wait_window "full")
sleep 0.6
window_geometry "$window"
windowed="$X,$Y,$WIDTH,$HEIGHT"

xdotool mousemove 640 400 key alt+Return
wait_geometry "$window" "0,0,1280,720"
# Far from the top edge the bar is away: the whole screen is the black game screen and
# its black borders.
xdotool mousemove 640 500 sleep 0.2 mousemove 641 500
sleep 0.5
photograph "$window" "$work/low.png"
[ "$(max_value "$work/low.png" 1280x720+0+0)" = "0" ] || fail "something but the game shows with the pointer low"
# Near the top edge the menu bar is there.
xdotool mousemove 640 3 sleep 0.2 mousemove 641 2
sleep 0.5
photograph "$window" "$work/high.png"
[ "$(mean_value "$work/high.png" 1280x10+0+0)" -gt 50 ] || fail "no menu bar with the pointer at the top edge"
xdotool mousemove 640 500 sleep 0.2 mousemove 641 500
sleep 0.5
photograph "$window" "$work/low2.png"
[ "$(max_value "$work/low2.png" 1280x720+0+0)" = "0" ] || fail "the menu bar stayed when the pointer went down"
# Letting Alt go brings it down too.
xdotool key alt
sleep 0.5
photograph "$window" "$work/alt.png"
[ "$(mean_value "$work/alt.png" 1280x10+0+0)" -gt 50 ] || fail "no menu bar after Alt was let go"
xdotool key Escape mousemove 640 520 sleep 0.2 mousemove 641 520
sleep 0.5

xdotool key alt+Return
wait_geometry "$window" "$windowed"
close_window "$window"
wait_window "終了確認" >/dev/null
xdotool key --clearmodifiers Return
wait_engine 10
[ "$status" -eq 0 ] || fail "the game ended with status $status, not 0"
echo "window.full_screen: passed"
