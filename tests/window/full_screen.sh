#!/usr/bin/env bash
# Full screen on a desktop wider than the game's shape: Alt+Enter covers the desktop with
# the game screen scaled to the full height and black borders left and right; the menu
# bar comes down while the pointer is near the top edge or when Alt is let go, and goes
# away when the pointer is below the edge; Alt+Enter returns to the centred window.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1280x720
write_script 0.txt <<'SCRIPT'
*define
caption "full"
game
*start
bg #ff8040,1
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
# Far from the top edge the bar is away: the screen is the game screen and its borders.
xdotool mousemove 640 500 sleep 0.2 mousemove 641 500
sleep 0.5
photograph "$window" "$work/low.png"
# 640x480 scaled to the full height is 960x720, with 160 black columns on either side.
[ "$(max_value "$work/low.png" 160x720+0+0)" = "0" ] || fail "the left border is not black"
[ "$(max_value "$work/low.png" 160x720+1120+0)" = "0" ] || fail "the right border is not black"
convert -size 960x720 xc:'#ff8040' "$work/game_colour.png"
convert "$work/low.png" -crop 960x720+160+0 +repage "$work/scaled.png"
differ=$(compare -metric AE "$work/game_colour.png" "$work/scaled.png" null: 2>&1) || true
[ "$differ" = "0" ] || fail "the scaled game screen differs from the game's colour in $differ pixels"
# Near the top edge the menu bar is there, over the (black) left border too.
xdotool mousemove 640 3 sleep 0.2 mousemove 641 2
sleep 0.5
photograph "$window" "$work/high.png"
[ "$(mean_value "$work/high.png" 150x10+0+0)" -gt 50 ] || fail "no menu bar with the pointer at the top edge"
xdotool mousemove 640 500 sleep 0.2 mousemove 641 500
sleep 0.5
photograph "$window" "$work/low2.png"
differ=$(compare -metric AE "$work/low.png" "$work/low2.png" null: 2>&1) || true
[ "$differ" = "0" ] || fail "the menu bar stayed when the pointer went down"
# Letting Alt go brings it down too.
xdotool key alt
sleep 0.5
photograph "$window" "$work/alt.png"
[ "$(mean_value "$work/alt.png" 150x10+0+0)" -gt 50 ] || fail "no menu bar after Alt was let go"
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
