#!/usr/bin/env bash
# Installs the built library into a scratch prefix, then builds and runs a
# host program against it twice: through find_package(tq) and through
# pkg-config.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -f "$work/prefix/share/tq/tqsystem.cat"

cmake -S "$here" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
out=$(LD_LIBRARY_PATH="$work/prefix/lib" "$work/cmake/consumer")
test "$out" = 36    # count, then one 31-byte name padded to 32

libdir=$(ls -d "$work"/prefix/lib*/pkgconfig | head -n 1)
flags=$(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs tq)
cc -o "$work/consumer_pc" "$here/consumer.c" $flags
out=$(LD_LIBRARY_PATH="$work/prefix/lib" "$work/consumer_pc")
test "$out" = 36
echo "installed library found by find_package and pkg-config"
