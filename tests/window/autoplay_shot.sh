#!/usr/bin/env bash
# With --autoplay, the window host plays the file's events: `shot` writes the picture the
# window shows, which is the window's client area pixel for pixel; `quit` asks the
# window to close and the exit question is answered from the file, as headless.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1024x768
write_script 0.txt <<'SCRIPT'
*define
caption "autoplay"
game
*start
bg "bg_dawn.bmp",1
delay 600000
end
SCRIPT
# A picture with gradients and edges, so that a pixel out of place shows.
cp "$demo_dir/bg_dawn.bmp" "$work/game/"
cat >"$work/autoplay.txt" <<'EVENTS'
shot first
wait 4000
quit
answer yes
EVENTS
start_engine --autoplay "$work/autoplay.txt" --shots "$work/shots"
window=$(wait_window "autoplay")
for _ in $(seq 1 50); do
    [ -s "$work/shots/first.png" ] && break
    sleep 0.1
done
[ -s "$work/shots/first.png" ] || fail "no shot written"
[ "$(max_value "$work/shots/first.png" 640x480+0+0)" != "0" ] || fail "the shot is black, not the picture"
window_geometry "$window"
menu=$((HEIGHT - 480))
photograph "$window" "$work/window.png"
convert "$work/window.png" -crop "640x480+0+$menu" +repage "$work/client.png"
differ=$(compare -metric AE "$work/shots/first.png" "$work/client.png" null: 2>&1) || true
[ "$differ" = "0" ] || fail "the window's client area and the engine's shot differ in $differ pixels"

wait_engine 20
[ "$status" -eq 0 ] || fail "quit with the answer yes ended with status $status, not 0"
grep -qx "=== 終了確認" "$work/err" || fail "the exit question was not reported on standard error"
grep -qx "=== answer: yes" "$work/err" || fail "the exit question's answer was not reported"
echo "window.autoplay_shot: passed"
