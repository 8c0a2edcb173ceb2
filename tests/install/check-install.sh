#!/bin/sh
# check-install.sh BUILD_DIR HOSTS_DIR LIB,LIB,... FLAGS
# Installs BUILD_DIR into a temporary prefix, then for each library builds and runs the host
# HOSTS_DIR/<lib>.cpp through find_package(<lib>) and through pkg-config. The hosts run with
# nothing but PATH in their environment, as a user starts them.
set -eu
build=$1 hosts=$2 libs=$3 flags=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; exit 1; }
libdir=$(dirname "$(find "$prefix" -name 'libRezorez.so' | head -n 1)")
[ -d "$libdir" ] || { echo "no libRezorez.so installed"; exit 1; }
export PKG_CONFIG_PATH="$libdir/pkgconfig"

fail() { echo "FAIL: $*"; exit 1; }
bare() { env -i PATH="$PATH" "$@"; }
for lib in $(echo "$libs" | tr ',' ' '); do
    so="$libdir/lib$lib.so"
    [ -L "$so" ] || fail "$so is not the development link"
    soname=$(readelf -d "$so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
    [ "$soname" = "lib$lib.so.1" ] || fail "$lib has soname '$soname', not lib$lib.so.1"
    [ -f "$libdir/lib$lib.so.1.0.0" ] || fail "$lib has no versioned file"
    [ -f "$libdir/cmake/$lib/${lib}Config.cmake" ] || fail "$lib has no CMake package"
    # Its siblings are found beside it, never in the build tree.
    runpath=$(readelf -d "$so" | sed -n 's/.*\(RUNPATH\|RPATH\).*\[\(.*\)\]/\2/p')
    [ "$runpath" = '$ORIGIN' ] || fail "$lib has run path '$runpath', not \$ORIGIN"

    cmake -S "$hosts" -B "$tmp/cmake-$lib" -G Ninja -DHOST_LIB="$lib" \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$flags" >"$tmp/cmake-$lib.log" 2>&1 ||
        { cat "$tmp/cmake-$lib.log"; fail "find_package($lib) host did not configure"; }
    cmake --build "$tmp/cmake-$lib" >>"$tmp/cmake-$lib.log" 2>&1 ||
        { cat "$tmp/cmake-$lib.log"; fail "find_package($lib) host did not build"; }
    out=$(bare "$tmp/cmake-$lib/host") || fail "find_package($lib) host did not run"
    [ "$out" = "host ok" ] || fail "find_package($lib) host printed '$out'"

    # A host of a prefix outside the linker's folders names that folder as its run path;
    # a RUNPATH, which (unlike the old RPATH) does not reach the libraries' own needs.
    # shellcheck disable=SC2046
    c++ -std=c++17 -fPIC $flags -o "$tmp/pc-$lib" "$hosts/$lib.cpp" \
        $(pkg-config --cflags --libs "$lib") -Wl,--enable-new-dtags,-rpath,"$libdir" ||
        fail "pkg-config $lib host did not build"
    out=$(bare "$tmp/pc-$lib") || fail "pkg-config $lib host did not run"
    [ "$out" = "host ok" ] || fail "pkg-config $lib host printed '$out'"
    # A host may include any installed header of the framework first: each one must bring
    # what it needs.
    if [ "$lib" = Framework ]; then
        for header in "$prefix/include/$lib"/*.h; do
            name=$(basename "$header")
            # shellcheck disable=SC2046
            echo "#include <$name>" | c++ -std=c++17 -fPIC -fsyntax-only $flags -x c++ - \
                $(pkg-config --cflags "$lib") || fail "header $name does not compile on its own"
        done
    fi
    echo "$lib: installed with soname $soname; hosts built through find_package and pkg-config"
done

# Headers that say they are not part of a library's interface stay in the source tree.
if grep -rl "not part of the library's" "$prefix/include" 2>/dev/null; then
    fail "private headers were installed"
fi
