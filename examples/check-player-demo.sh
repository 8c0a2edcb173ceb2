#!/bin/sh
# Runs the player demo on a clip that starts with 3 s of 0x3366CC and checks a few pixels
# of its screenshot (read back through ffmpeg) against that colour.
set -eu
demo=${1:?usage: check-player-demo.sh player_demo clip.mp4}
clip=${2:?usage: check-player-demo.sh player_demo clip.mp4}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/playerdemo.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM

# Mesa's driver is unloaded when the application object goes, so what it keeps shows as
# leaks of an unknown module; the widget suites check the same host order for leaks.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    "$demo" "$clip" --screenshot "$tmp/shot.png" --after 0.5 >"$tmp/out"
[ -s "$tmp/shot.png" ] || { echo "no screenshot"; cat "$tmp/out"; exit 1; }

# R G B of one pixel of the screenshot.
pixel() {
    ffmpeg -nostdin -hide_banner -loglevel error -i "$tmp/shot.png" \
        -vf "crop=1:1:$1:$2" -f rawvideo -pix_fmt rgb24 - | od -An -tu1
}
near() { [ "$1" -ge $(($2 - 16)) ] && [ "$1" -le $(($2 + 16)) ]; }

fail=0
# The 640x360 window shows the 2:1 picture 640x320 high, centred between thin bars.
for at in "320 180" "40 40" "600 320"; do
    set -- $at
    set -- $(pixel "$1" "$2") "$at"
    if ! near "$1" 51 || ! near "$2" 102 || ! near "$3" 204; then
        echo "pixel at $4 is $1 $2 $3, not near 51 102 204"
        fail=1
    fi
done
[ "$fail" -eq 0 ] && echo "player demo ok"
exit "$fail"
