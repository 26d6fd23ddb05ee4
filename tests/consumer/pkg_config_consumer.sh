#!/bin/sh
# Builds SOURCE as a caller without CMake would, with the flags of
# math_lib.pc under PREFIX, and compares what it prints with EXPECTED.
# Usage: pkg_config_consumer.sh PREFIX SOURCE EXE EXPECTED
set -eu
prefix=$1 source=$2 exe=$3 expected=$4
PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH
flags=$(pkg-config --cflags --libs math_lib)
echo "c++ -std=c++20 $source $flags -o $exe"
# The library after the source that uses it: a static library is searched
# only for what is still undefined.
c++ -std=c++20 "$source" $flags -o "$exe"
"$exe" > "$exe.out"
diff -u "$expected" "$exe.out"
echo "$exe: as in $expected"
