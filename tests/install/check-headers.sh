#!/bin/sh
# check-headers.sh BUILD_DIR LIB LIST
# Installs BUILD_DIR into a temporary prefix and compares the headers installed under
# include/LIB with the names in LIST: a move inside the source tree must not add, drop or
# rename a header a host includes.
set -eu
build=$1 lib=$2 list=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; exit 1; }
(cd "$tmp/prefix/include/$lib" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$tmp/installed"
LC_ALL=C sort "$list" >"$tmp/expected"
if ! diff -u "$tmp/expected" "$tmp/installed"; then
    echo "FAIL: the headers installed under include/$lib differ from $list"
    exit 1
fi
echo "$lib: $(wc -l <"$tmp/installed") headers installed, as listed"
