# shellcheck shell=bash disable=SC2034
# Shared by bench/run and bench/stress (sourced, not run). The variables it
# sets are for its callers.
#
# Sets root, bench, build, data_dir and script (the caller's name for its
# messages), and gives need, size_in_bytes, build_release, data_set,
# layout_arguments and layout_arguments_utf8.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench="$root/bench"
build="$root/build/release"
data_dir="$build/bench-data"
script="bench/$(basename "$0")"

need() {  # need COMMAND PACKAGE: the script cannot go on without it
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "$script: $1 is missing (Debian package $2)" >&2
    exit 1
  fi
}

# SIZE in bytes: digits, then K, M, G (powers of 1000) or Ki, Mi, Gi (of 1024).
size_in_bytes() {
  local text=${1^^} unit=1
  text=${text%B}
  case $text in
    *KI) unit=1024; text=${text%KI} ;;
    *MI) unit=$((1024 * 1024)); text=${text%MI} ;;
    *GI) unit=$((1024 * 1024 * 1024)); text=${text%GI} ;;
    *K) unit=1000; text=${text%K} ;;
    *M) unit=1000000; text=${text%M} ;;
    *G) unit=1000000000; text=${text%G} ;;
  esac
  [[ $text =~ ^[0-9]+$ ]] || return 1
  echo $((10#$text * unit))
}

# Builds the Release binary, the measuring helper and the yardstick; sets
# gridlay, measure and yardstick.
build_release() {
  need cmake cmake
  need ninja ninja-build
  need "${CXX:-c++}" g++
  mkdir -p "$build"
  local log="$build/bench-build.log"
  echo "building the Release binary (log: ${log#"$root"/})" >&2
  if ! (cd "$root" && cmake --preset release && cmake --build --preset release --target gridlay) >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "$script: the build failed" >&2
    exit 1
  fi
  gridlay="$build/gridlay"
  measure="$build/bench-measure"
  if [ ! -x "$measure" ] || [ "$bench/measure.cpp" -nt "$measure" ]; then
    # Linked statically where the C library allows it: a child's peak RSS
    # starts from the spawner's own resident set (the kernel carries it over
    # at exec), and a static helper keeps that floor under 1 MiB.
    local flags=(-std=c++20 -O2 -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Werror)
    "${CXX:-c++}" "${flags[@]}" -static -o "$measure" "$bench/measure.cpp" 2>/dev/null ||
      "${CXX:-c++}" "${flags[@]}" -o "$measure" "$bench/measure.cpp"
  fi
  yardstick="$build/bench-yardstick"
  if [ ! -x "$yardstick" ] || [ "$bench/yardstick.cpp" -nt "$yardstick" ]; then
    # Made for this machine's own vector unit, as fast as it can be here; the
    # program it is held against keeps to the instructions of every x86-64.
    "${CXX:-c++}" -std=c++20 -O2 -march=native -static-libstdc++ -static-libgcc \
      -o "$yardstick" "$bench/yardstick.cpp" || { echo "$script: the yardstick did not build" >&2; exit 1; }
  fi
}

# The generated data of a seed and a size in bytes, made once and kept in
# data_dir; sets sjis and utf8 to the two files' paths.
data_set() {  # data_set SEED SIZE
  need python3 python3
  mkdir -p "$data_dir"
  local prefix="$data_dir/seed$1-$2"
  sjis="$prefix.sjis.csv"
  utf8="$prefix.utf8.csv"
  if [ ! -s "$sjis" ] || [ ! -s "$utf8" ] || [ "$bench/generate" -nt "$sjis" ]; then
    echo "generating $2 bytes of data (seed $1)" >&2
    rm -f "$sjis" "$utf8"
    "$bench/generate" --seed "$1" --size "$2" "$prefix" || { echo "$script: the generator failed" >&2; exit 1; }
  fi
}

# A layout's arguments in Shift-JIS: the lines of bench/layouts/NAME.args
# after the comment line, one argument each.
layout_arguments() {  # layout_arguments NAME: fills the array layout_args
  need iconv libc-bin
  mapfile -t layout_args < <(tail -n +2 "$bench/layouts/$1.args" | iconv -f UTF-8 -t SHIFT_JIS)
}

# The same arguments in UTF-8, as written, for UTF-8 mode (--utf8).
layout_arguments_utf8() {  # layout_arguments_utf8 NAME: fills the array layout_args
  mapfile -t layout_args < <(tail -n +2 "$bench/layouts/$1.args")
}
