#!/bin/sh
# Checks the dynamic symbols of libMpPlayer.so: what hosts use is exported (one name per
# line in exports.txt beside this script), the player's internals are not
# (internal.txt: one fragment per line).
set -eu
lib=${1:?usage: check-exports.sh libMpPlayer.so}
here=$(cd "$(dirname "$0")" && pwd)
syms=$(nm -D -C --defined-only "$lib")
fail=0

while IFS= read -r want; do
    case "$want" in '' | '#'*) continue ;; esac
    if ! printf '%s\n' "$syms" | grep -qF -- " $want"; then
        echo "not exported: $want"
        fail=1
    fi
done < "$here/exports.txt"

while IFS= read -r internal; do
    case "$internal" in '' | '#'*) continue ;; esac
    if printf '%s\n' "$syms" | grep -qF -- "$internal"; then
        echo "exported but internal: $internal"
        printf '%s\n' "$syms" | grep -F -- "$internal" | head -5
        fail=1
    fi
done < "$here/internal.txt"

[ "$fail" -eq 0 ] && echo "exports ok"
exit "$fail"
