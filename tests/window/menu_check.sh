#!/usr/bin/env bash
# A menu item chosen with the pointer moves its group's check mark: "文字速度" > "高速"
# clicked in its open popup checks 高速 and unchecks 普通, as the menu bar the engine
# wrote at the end shows, and the next run starts with the stored choice.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1024x768
write_script 0.txt <<'SCRIPT'
*define
caption "check"
game
*start
wait 600000
end
SCRIPT

# popup_geometry: sets X, Y, WIDTH, HEIGHT of the engine's open popup menu.
popup_geometry() {
    local id
    for _ in $(seq 1 50); do
        for id in $(xdotool search --onlyvisible --pid "$engine_pid" 2>/dev/null); do
            [ "$id" = "$window" ] && continue
            window_geometry "$id"
            # The popup is narrow and starts just below the menu bar.
            if [ "$WIDTH" -lt 400 ] && [ "$Y" -ge $((top - 2)) ]; then return 0; fi
        done
        sleep 0.1
    done
    fail "no popup menu opened"
}

start_engine --menu-dump "$work/menu.txt"
window=$(wait_window "check")
sleep 0.6
window_geometry "$window"
menu=$((HEIGHT - 480))
top=$((Y + menu))
# "画面" opens with the pointer; three steps right is "文字速度", whose third item is "高速".
xdotool mousemove --window "$window" 12 $((menu / 2)) click 1
sleep 0.3
xdotool key Right Right Right
sleep 0.3
popup_geometry
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 5 / 6)) sleep 0.2 click 1
sleep 0.3
engine_running || fail "the engine ended after the menu item"
close_window "$window"
wait_window "終了確認" >/dev/null
xdotool key --clearmodifiers Return
wait_engine 10
[ "$status" -eq 0 ] || fail "the game ended with status $status, not 0"
grep -qx "  \[x\] 高速 (40016)" "$work/menu.txt" || fail "高速 is not checked: $(cat "$work/menu.txt")"
grep -qx "  普通 (40015)" "$work/menu.txt" || fail "普通 is still checked: $(cat "$work/menu.txt")"

# envdata keeps the choice: the next run checks 高速 from the start.
start_engine --menu-dump "$work/menu2.txt"
window=$(wait_window "check")
sleep 0.6
close_window "$window"
wait_window "終了確認" >/dev/null
xdotool key --clearmodifiers Return
wait_engine 10
grep -qx "  \[x\] 高速 (40016)" "$work/menu2.txt" || fail "the stored speed was not applied: $(cat "$work/menu2.txt")"
echo "window.menu_check: passed"
