#!/usr/bin/env bash
# The pointer in the menus where the window is not the game's own size: in full screen
# the 640 x 480 game is scaled by 2.5 between black borders, and on a desktop that scales
# every window by 2 each game pixel is four; in both the item and the slot under the real
# pointer are the ones the menu highlights and takes.
. "$(dirname "$0")/window_lib.bash"

start_desktop 1920x1200
write_script 0.txt <<'SCRIPT'
*define
caption "menu"
rmenu "セーブ",save,"ロード",load
menuselectcolor #ff0000,#0000ff,#00ff00
game
*start
*again
ここで\
goto *again
SCRIPT

# At 640 x 480 with the menu's default look: セーブ from (281, 212), 78 x 28; slot n
# from y 156 + 28 (n - 1); はい from (216, 268).
# game_point X Y SCALE LEFT TOP: the desktop point of a game pixel, into GX and GY.
game_point() {
    GX=$(awk -v x="$1" -v s="$3" -v l="$4" 'BEGIN { printf "%d", l + x * s }')
    GY=$(awk -v y="$2" -v s="$3" -v t="$5" 'BEGIN { printf "%d", t + y * s }')
}

# save_through_menu SLOT SCALE LEFT TOP: right click, セーブ (checked red under the
# pointer), the slot, はい; then waits for the slot's file.
save_through_menu() {
    local slot=$1 scale=$2 left=$3 top=$4
    game_point 320 420 "$scale" "$left" "$top"
    xdotool mousemove "$GX" "$GY" click 3
    sleep 0.6
    game_point 290 220 "$scale" "$left" "$top"
    xdotool mousemove "$GX" "$GY"
    sleep 0.5
    photograph root "$work/menu$slot.png"
    game_point 285 214 "$scale" "$left" "$top"
    local x0=$GX y0=$GY
    game_point 355 236 "$scale" "$left" "$top"
    local size="$((GX - x0))x$((GY - y0))+$x0+$y0"
    red=$(convert "$work/menu$slot.png" -crop "$size" +repage -channel R -separate -format '%[fx:int(255*maxima)]' info:)
    [ "$red" -gt 200 ] || fail "slot $slot: セーブ is not red under the pointer (red $red)"
    xdotool click 1
    sleep 0.6
    game_point 300 $((156 + 28 * (slot - 1) + 8)) "$scale" "$left" "$top"
    xdotool mousemove "$GX" "$GY" click 1
    sleep 0.6
    game_point 230 276 "$scale" "$left" "$top"
    xdotool mousemove "$GX" "$GY" click 1
    for _ in $(seq 1 50); do
        [ -f "$work/game/save$slot.dat" ] && break
        sleep 0.1
    done
    [ -f "$work/game/save$slot.dat" ] || fail "no save$slot.dat after saving through the menu"
}

quit_engine() {
    close_window "$1"
    wait_window "終了確認" >/dev/null
    xdotool key --clearmodifiers Return
    wait_engine 10
    [ "$status" -eq 0 ] || fail "the game ended with status $status, not 0"
}

# Full screen: 640 x 480 to the desktop's 1200 rows is 1600 x 1200 from x 160.
start_engine
window=$(wait_window "menu")
sleep 0.6
xdotool mousemove 960 600 key alt+Return
wait_geometry "$window" "0,0,1920,1200"
sleep 0.5
save_through_menu 5 2.5 160 0
xdotool key alt+Return
sleep 0.5
quit_engine "$window"

# A desktop scale of 2: the window is 1280 x 960 under its menu bar.
export QT_SCALE_FACTOR=2
start_engine
unset QT_SCALE_FACTOR
window=$(wait_window "menu")
sleep 0.6
window_geometry "$window"
[ "$WIDTH" -eq 1280 ] || fail "the scaled window is $WIDTH wide, not 1280"
save_through_menu 6 2 "$X" "$((Y + HEIGHT - 960))"
quit_engine "$window"
saves=$(cd "$work/game" && echo save*.dat)
[ "$saves" = "save5.dat save6.dat" ] || fail "the saves are $saves, not save5.dat and save6.dat"
echo "window.menu_pointer: passed"
