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
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$here/tsan.supp:halt_on_error=1:second_deadlock_stack=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

if [ $xvfb -eq 1 ]; then
    unset QT_QPA_PLATFORM
    export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
else
    export QT_QPA_PLATFORM=offscreen
    "$@"
fi
