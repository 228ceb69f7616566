#!/usr/bin/env bash
# The player types into the game: the string-input dialog refuses half-width text where
# full width is asked and keeps its field; the text field lies over its rectangle of the
# game screen, scaled with it in full screen, takes what is typed and gives it to the
# script at Enter, and Escape empties it; a click trap ends a loop and the pointer is read
# in game-screen pixels. No input method can be driven under Xvfb: xdotool types the
# characters as keysyms of their own (ASCII and Japanese alike), and the full-width rules
# are the engine's, applied to whatever text the widget returns, as to an IME's.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1280x960
write_script 0.txt <<'SCRIPT'
*define
caption "entry"
game
*start
inputstr $0,"名前は？",10,1
caption "dialog:"+$0
textfield $1,100,200,299,223,8,16,0
caption "field:"+$1
click
textfield $2,100,200,299,223,8,16,0
caption "full:"+$2
; a click trap cuts the animation short; the pointer is read where the click was
trap *skip
*anim
wait 100
goto *anim
*skip
getmousepos %0,%1
itoa $3,%0
itoa $4,%1
caption "pos:"+$3+","+$4
*loop
wait 100
goto *loop
SCRIPT
start_engine
window=$(wait_window "entry")
dialog=$(wait_window "文字列入力")
sleep 0.3
# Half width where full width is asked: the box says so and the dialog stays.
xdotool windowfocus --sync "$dialog" type --delay 30 "abc"
xdotool key Return
box=""
for _ in $(seq 1 50); do
    box=$(xdotool search --onlyvisible --name "^文字列入力\$" 2>/dev/null | grep -vx "$dialog" | head -n1 || true)
    [ -n "$box" ] && break
    sleep 0.1
done
[ -n "$box" ] || fail "no box refused the half-width text"
xdotool windowfocus --sync "$box" key Return
sleep 0.3
xdotool search --onlyvisible --name "^文字列入力\$" 2>/dev/null | grep -qx "$dialog" || fail "the dialog closed after the refusal"
# The field is the dialog's own: a full-width text typed as the keyboard's own keysyms
# (no input method) replaces the refused one.
xdotool windowfocus --sync "$dialog" key ctrl+a type --delay 30 "ＡＢ"
xdotool key Return
wait_window "dialog:ＡＢ" >/dev/null

# The field, white, over the black screen at (100, 200)-(299, 223).
sleep 0.5
window_geometry "$window"
menu=$((HEIGHT - 480))
photograph "$window" "$work/field.png"
[ "$(mean_value "$work/field.png" 180x16+110+$((menu + 204)))" -gt 200 ] || fail "no field at its rectangle"
[ "$(max_value "$work/field.png" 80x20+10+$((menu + 200)))" -lt 20 ] || fail "the field reaches left of its rectangle"
xdotool type --delay 30 "山田"
xdotool key Return
wait_window "field:山田" >/dev/null

# Full screen: 640 x 480 scaled by two on the 1280 x 960 desktop; a click opens the field.
sleep 0.3
xdotool key alt+Return
wait_geometry "$window" "0,0,1280,960"
sleep 0.5
xdotool mousemove --window "$window" 600 900 click 1
sleep 0.5
photograph "$window" "$work/full.png"
[ "$(mean_value "$work/full.png" 360x30+220+406)" -gt 200 ] || fail "the field does not follow the scaling"
[ "$(max_value "$work/full.png" 150x40+20+400)" -lt 20 ] || fail "the scaled field reaches left of its rectangle"
xdotool type --delay 30 "xyz"
xdotool key Escape
xdotool type --delay 30 "ok"
xdotool key Return
wait_window "full:ok" >/dev/null
sleep 0.3
xdotool mousemove --window "$window" 400 300 click 1
wait_window "pos:200,150" >/dev/null

close_window "$window"
wait_window "終了確認" >/dev/null
xdotool key --clearmodifiers Return
wait_engine 10
[ "$status" -eq 0 ] || fail "the game ended with status $status, not 0"
echo "window.text_entry: passed"
