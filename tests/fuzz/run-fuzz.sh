#!/bin/sh
# Runs every fuzz target of a fuzz build for a while, all at once, and prints one line
# per target. Corpora grow under the build folder (the repository's seeds stay as they
# are); crashes, leaks and hangs land in <build>/fuzz-crashes/<target>/ with a replay
# command beside them.
#   usage: run-fuzz.sh BUILD_DIR SECONDS
set -u
build=$(cd "${1:?usage: run-fuzz.sh BUILD_DIR SECONDS}" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
bins="$build/tests/fuzz"
export MP_FUZZ_MEDIA_DIR="$build/media"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/../support/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy MP_FUZZ_QUIET=1

targets="description media options xml framework_files"
for t in $targets; do
    [ -x "$bins/fuzz_$t" ] || { echo "fuzz: $t not built"; exit 1; }
    work="$build/fuzz-corpus/$t"
    crashes="$build/fuzz-crashes/$t"
    mkdir -p "$work" "$crashes"
    seeds="$here/corpus/$t"
    extra=""
    [ -d "$bins/seeds/$t" ] && extra="$bins/seeds/$t"
    dict=""
    [ -f "$here/$t.dict" ] && dict="-dict=$here/$t.dict"
    # The generated clips seed the media target; libFuzzer takes only folders.
    if [ "$t" = media ]; then
        for clip in h264_aac.mp4 audio.wav rgba.png two_audio_srt.mkv; do
            [ -f "$build/media/$clip" ] && cp -n "$build/media/$clip" "$work/seed-$clip"
        done
    fi
    # shellcheck disable=SC2086
    ( cd "$crashes" && "$bins/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
          -print_final_stats=1 -artifact_prefix="$crashes/" -close_fd_mask=1 $dict \
          "$work" "$seeds" $extra > "$build/fuzz-$t.log" 2>&1 ) &
done
wait

status=0
for t in $targets; do
    log="$build/fuzz-$t.log"
    crashes="$build/fuzz-crashes/$t"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    features=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | sed 's/ft: //')
    found=$(find "$crashes" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' \
                -o -name 'timeout-*' -o -name 'oom-*' \) ! -name '*.replay' | wc -l)
    for f in $(find "$crashes" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' \
                   -o -name 'timeout-*' -o -name 'oom-*' \) ! -name '*.replay'); do
        echo "MP_FUZZ_MEDIA_DIR=$build/media $bins/fuzz_$t $f" > "$f.replay"
    done
    [ "$found" -eq 0 ] || status=1
    echo "fuzz: $t ${runs:-0} runs, ${features:-0} features, $found crashes"
done
exit $status
