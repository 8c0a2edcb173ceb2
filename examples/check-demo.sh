#!/bin/sh
# Runs the demo on the generated clip, once by its own name and once through a copy whose
# name holds ',' and '=', and checks what it prints.
set -eu
demo=${1:?usage: check-demo.sh mediainput_demo clip.mp4}
clip=${2:?usage: check-demo.sh mediainput_demo clip.mp4}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/demo.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
cp "$clip" "$tmp/a,b=c.mp4"

for input in "$clip" "$tmp/a,b=c.mp4"; do
    "$demo" "$input" >"$tmp/out"
    printf '%s\n' 'stream 0: video h264 320x240' 'stream 1: audio aac 44100 Hz, 2 channels, fltp' \
        'duration: 3.000' 'mode: playback' >"$tmp/want"
    head -n 4 "$tmp/out" | diff -u "$tmp/want" -
    tail -n 1 "$tmp/out" | grep -qx 'frames: 75 video, [0-9][0-9]* audio' || {
        echo "unexpected last line for $input:"; cat "$tmp/out"; exit 1; }
    [ "$(wc -l <"$tmp/out")" -eq 5 ] || { echo "extra lines:"; cat "$tmp/out"; exit 1; }
done

# Descriptions: a trim shows in the frames a player gets; generated streams end at their
# length with the end of file.
check() {
    "$demo" "$1" >"$tmp/out" || { echo "demo failed for $1:"; cat "$tmp/out"; exit 1; }
    tail -n 1 "$tmp/out" | grep -qx "$2" || {
        echo "unexpected last line for $1:"; cat "$tmp/out"; exit 1; }
}
check "normal=fn:$clip,trim:1000:2000" 'frames: 2[3-7] video, [0-9][0-9]* audio'
check 'pad=pv:0:320:240:25:1,dur:1000' 'frames: 25 video, 0 audio'
check 'pad=pa:8:3:44100,dur:2000' 'frames: 0 video, 4 audio'
echo "demo ok"
