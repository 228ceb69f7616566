#!/usr/bin/env bash
# The script's message boxes (mesbox, yesnobox, okcancelbox) show their text and buttons
# only: no icon beside the text and none on the buttons. The one colour left in a box is
# the focus frame of its default button, a one-pixel outline with nothing coloured inside.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1024x768
write_script 0.txt <<'SCRIPT'
*define
caption "boxes"
game
*start
mesbox "お知らせです。","お知らせ"
yesnobox %0,"終了しますか？","確認"
okcancelbox %1,"続けますか？","続行"
end
SCRIPT
start_engine
for title in お知らせ 確認 続行; do
    box=$(wait_window "$title")
    sleep 0.3
    photograph "$box" "$work/box.png"
    convert "$work/box.png" -colorspace HCL -channel G -separate +channel -threshold 8% "$work/colour.png"
    coloured=$(convert "$work/colour.png" -format '%[fx:int(w*h*mean)]' info:)
    if [ "$coloured" -gt 0 ]; then
        eval "$(convert "$work/colour.png" -format '%@' info: | sed -E 's/([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)/w=\1 h=\2 x=\3 y=\4/')"
        [ "$w" -gt 4 ] && [ "$h" -gt 4 ] || fail "the box '$title' has coloured pixels that are no frame"
        inside=$(max_value "$work/colour.png" "$((w - 4))x$((h - 4))+$((x + 2))+$((y + 2))")
        [ "$inside" -eq 0 ] || fail "the box '$title' shows an icon (colour inside ${w}x${h}+$x+$y)"
    fi
    xdotool windowfocus --sync "$box" key Return
done
wait_engine 10
[ "$status" -eq 0 ] || fail "the game ended with status $status, not 0"
echo "window.script_boxes: passed"
