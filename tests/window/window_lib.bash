# Sourced by the window tests (tests/window/*.sh): a desktop of their own under Xvfb,
# a game folder, the engine run in a window, and helpers that find, photograph, drive
# and close its windows. Arguments of every test: CORVANE DEMO_DIR X11_CLOSE, the demo
# game as the build assembles it.
set -euo pipefail

corvane=$1
demo_dir=$2
x11_close=$3
work=$(mktemp -d)
mkdir -m 700 "$work/runtime" "$work/game"
export XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
xvfb_pid=""
engine_pid=""

cleanup() {
    if [ -n "$engine_pid" ] && kill -0 "$engine_pid" 2>/dev/null; then kill "$engine_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -f "$work/err" ]; then
        echo "--- the engine's standard error:" >&2
        cat "$work/err" >&2
    fi
    exit 1
}

# start_desktop WIDTHxHEIGHT: an X server of this test's own, on a display number it picks.
start_desktop() {
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 1 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$work/display")"
}

# write_script NAME: the script from standard input, UTF-8, saved as CP932.
write_script() {
    iconv -f UTF-8 -t CP932 >"$work/game/$1"
}

# start_engine [OPTIONS...]: plays the game folder in a window, in the background.
start_engine() {
    "$corvane" --lock "corvane-window-test-$$" "$@" "$work/game" >"$work/out" 2>"$work/err" &
    engine_pid=$!
}

# wait_window TITLE: the id of the engine's visible window with exactly this title.
wait_window() {
    local id
    id=$(timeout 20 xdotool search --all --sync --onlyvisible --pid "$engine_pid" --name "^$1\$" 2>/dev/null | head -n1) ||
        fail "no window titled '$1' appeared"
    [ -n "$id" ] || fail "no window titled '$1' appeared"
    echo "$id"
}

# wait_engine SECONDS: waits for the engine to end and sets `status` to its exit status.
# (Not in a command substitution: only this shell can wait for its child.)
wait_engine() {
    for _ in $(seq 1 $(($1 * 10))); do
        kill -0 "$engine_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$engine_pid" 2>/dev/null && fail "the engine did not end within $1 s"
    status=0
    wait "$engine_pid" || status=$?
    engine_pid=""
}

engine_running() { kill -0 "$engine_pid" 2>/dev/null; }

# window_geometry ID: sets X, Y, WIDTH, HEIGHT (the window without a frame: there is no
# window manager).
window_geometry() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
}

# wait_geometry ID "X,Y,WIDTH,HEIGHT": waits up to 10 s for the window to take that place.
wait_geometry() {
    for _ in $(seq 1 100); do
        window_geometry "$1"
        [ "$X,$Y,$WIDTH,$HEIGHT" = "$2" ] && return 0
        sleep 0.1
    done
    fail "the window is $WIDTH x $HEIGHT at $X,$Y, not $2 (x, y, width, height)"
}

# photograph ID FILE: the window's pixels as PNG.
photograph() {
    import -window "$1" "$2"
}

# max_value FILE WxH+X+Y: the largest channel value in that part of a picture (0 is black).
max_value() {
    convert "$1" -crop "$2" +repage -format '%[fx:int(255*maxima)]' info:
}

# mean_value FILE WxH+X+Y: the mean channel value there, 0 to 255.
mean_value() {
    convert "$1" -crop "$2" +repage -format '%[fx:int(255*mean)]' info:
}

# close_window ID: the close box.
close_window() {
    "$x11_close" "$1" || fail "could not send the close request"
}
