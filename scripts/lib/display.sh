# The tests' display: a private Xvfb screen with a window manager running.
# A bare xvfb-run is not enough for tests that put a window on screen: with no
# window manager the atoms JUCE's X11 windows set do not exist and the X
# server kills the test with BadAtom.
# shellcheck shell=bash

HOLLVANE_TEST_SCREEN="${HOLLVANE_TEST_SCREEN:-1920x1600x24}"
HOLLVANE_DISPLAY_TIMEOUT="${HOLLVANE_DISPLAY_TIMEOUT:-30}"

# Polls "$@" every 0.1 s until it succeeds; fails after the timeout or as
# soon as the process with the given id has gone.
_hollvane_wait_for() {
    local what="$1" pid="$2"
    shift 2
    local tries=$((HOLLVANE_DISPLAY_TIMEOUT * 10))

    while ! "$@" >/dev/null 2>&1; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "error: $what exited before it was ready" >&2
            return 1
        fi
        if [ "$tries" -le 0 ]; then
            echo "error: $what was not ready after ${HOLLVANE_DISPLAY_TIMEOUT} s" >&2
            return 1
        fi
        tries=$((tries - 1))
        sleep 0.1
    done
}

_hollvane_has_display_number() {
    [ -s "$1" ]
}

_hollvane_window_manager_running() {
    [[ "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" == *"window id #"* ]]
}

# Runs a command with DISPLAY on a fresh Xvfb screen (HOLLVANE_TEST_SCREEN,
# a free display number that the server picks itself) with openbox managing
# it, and takes both down again however the command ends. Returns the
# command's status; fails loudly when the server or the window manager does
# not come up.
hollvane_with_test_display() (
    work="$(mktemp -d "${TMPDIR:-/tmp}/hollvane-display-XXXXXX")"
    xvfb_pid=""
    wm_pid=""

    cleanup() {
        local pid
        for pid in "$wm_pid" "$xvfb_pid"; do
            if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then
                wait "$pid" 2>/dev/null || true
            fi
        done
        rm -rf "$work"
    }
    trap cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM

    fail() {
        echo "error: the test display did not come up: $1" >&2
        for log in "$work"/*.log; do
            [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; cat "$log" >&2; }
        done
        exit 1
    }

    # The server reads every cookie in its file whatever display it names;
    # clients find it under the display number the server picked.
    cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
    : >"$work/server.auth"
    xauth -q -f "$work/server.auth" add :0 . "$cookie"

    # Two servers starting at the same moment can pick the same free number,
    # and one of them then loses it (it may still report the number first,
    # and even answer a first client): a server counts only once a client
    # can talk to it and the window manager is running on it.
    local attempt pid
    for attempt in 1 2 3 4 5; do
        : >"$work/display"
        Xvfb -displayfd 3 -screen 0 "$HOLLVANE_TEST_SCREEN" -nolisten tcp -auth "$work/server.auth" \
            3>"$work/display" >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!

        if _hollvane_wait_for Xvfb "$xvfb_pid" _hollvane_has_display_number "$work/display"; then
            export DISPLAY=":$(head -n 1 "$work/display")"
            export XAUTHORITY="$work/client.auth"
            : >"$XAUTHORITY"
            xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"

            if kill -0 "$xvfb_pid" 2>/dev/null && xdpyinfo >/dev/null 2>&1; then
                openbox --sm-disable >"$work/openbox.log" 2>&1 &
                wm_pid=$!

                if _hollvane_wait_for openbox "$wm_pid" _hollvane_window_manager_running; then
                    break
                fi
            fi
        fi

        for pid in "$wm_pid" "$xvfb_pid"; do
            [ -n "$pid" ] || continue
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        done
        wm_pid=""
        xvfb_pid=""
        [ "$attempt" -lt 5 ] || fail "Xvfb with openbox"
        sleep "0.$((RANDOM % 9 + 1))"
    done

    echo "Test display $DISPLAY: $(xdpyinfo | awk '/dimensions:/ { print $2 }'), openbox running"
    "$@"
)
