#!/usr/bin/env bash
# In full screen the window shows the engine's own picture scaled: on a 1600x960 desktop
# the 640x480 game screen is doubled to 1280x960, each game pixel a 2x2 block, between
# black borders of 160 columns; the screenshot matches the engine's shot doubled exactly.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1600x960
write_script 0.txt <<'SCRIPT'
*define
caption "fullshot"
game
*start
bg "bg_dawn.bmp",1
*again
delay 600000
goto *again
SCRIPT
cp "$demo_dir/bg_dawn.bmp" "$work/game/"
cat >"$work/autoplay.txt" <<'EVENTS'
menu 40002
move 320 400
wait 500
shot full
wait 600000
EVENTS
start_engine --autoplay "$work/autoplay.txt" --shots "$work/shots"
window=$(wait_window "fullshot")
for _ in $(seq 1 100); do
    [ -s "$work/shots/full.png" ] && break
    sleep 0.1
done
[ -s "$work/shots/full.png" ] || fail "no shot written"
wait_geometry "$window" "0,0,1600,960"
# The pointer stays low, so that the menu bar is away.
xdotool mousemove 800 800 sleep 0.2 mousemove 801 800
sleep 0.5
photograph "$window" "$work/screen.png"
[ "$(max_value "$work/screen.png" 160x960+0+0)" = "0" ] || fail "the left border is not black"
[ "$(max_value "$work/screen.png" 160x960+1440+0)" = "0" ] || fail "the right border is not black"
convert "$work/shots/full.png" -filter point -resize 200% "$work/doubled.png"
convert "$work/screen.png" -crop 1280x960+160+0 +repage "$work/scaled.png"
differ=$(compare -metric AE "$work/doubled.png" "$work/scaled.png" null: 2>&1) || true
[ "$differ" = "0" ] || fail "the full screen and the engine's shot doubled differ in $differ pixels"
echo "window.full_screen_shot: passed"
