#!/bin/sh
# Runs one test process with a HOME, XDG folders, runtime and temporary folder of its own,
# no proxy, Qt's offscreen platform and SDL's dummy sound. --xvfb: under a virtual X server.
xvfb=0
if [ "${1:-}" = "--xvfb" ]; then xvfb=1; shift; fi

here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/mptest.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT INT TERM
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
       XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/runtime" MP_TEST_TMP="$tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$tmp/tmp"
# Temporary files too, so that nothing a test makes is left in the shared /tmp.
export TMPDIR="$tmp/tmp"
chmod 700 "$XDG_RUNTIME_DIR"
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
export SDL_AUDIODRIVER=dummy
# GLib's slice allocator hands memory between threads under locks ThreadSanitizer cannot
# see (every Qt thread's event loop allocates through it); plain malloc it can.
export G_SLICE=always-malloc
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$here/tsan.supp:halt_on_error=1:second_deadlock_stack=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

if [ $xvfb -eq 1 ]; then
    unset QT_QPA_PLATFORM
    export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1
    # The server picks a free display itself and tells us which: xvfb-run -a can hand
    # two processes that start together the same one.
    Xvfb -displayfd 5 -nolisten tcp -screen 0 1280x1024x24 5>"$tmp/display" 2>"$tmp/xvfb.log" &
    xvfbPid=$!
    tries=0
    while [ ! -s "$tmp/display" ] && [ $tries -lt 200 ] && kill -0 $xvfbPid 2>/dev/null; do
        sleep 0.05
        tries=$((tries + 1))
    done
    if [ ! -s "$tmp/display" ]; then
        echo "run-test: the virtual X server did not start" >&2
        cat "$tmp/xvfb.log" >&2
        kill $xvfbPid 2>/dev/null
        exit 1
    fi
    export DISPLAY=":$(cat "$tmp/display")"
    "$@"
    status=$?
    kill $xvfbPid 2>/dev/null
    wait $xvfbPid 2>/dev/null
    exit $status
else
    export QT_QPA_PLATFORM=offscreen
    "$@"
fi
