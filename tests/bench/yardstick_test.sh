#!/usr/bin/env bash
# The benchmark's yardstick prints, byte for byte, what gridlay prints for a
# layout of cut columns: on generated data (the benchmark's own records, and
# a layout with every kind of cut column), with and without a rule after every
# record, and on a small file of the records' hard cases.
#
#   yardstick_test.sh GRIDLAY YARDSTICK GENERATOR LAYOUTS_DIR WORK_DIR PYTHON
set -euo pipefail
gridlay=$1 yardstick=$2 generate=$3 layouts=$4 work=$5 python=${6:-}
if [ -z "$python" ]; then
  echo "yardstick test skipped: python3, which runs the generator, is missing"
  exit 0
fi
rm -rf "$work"
mkdir -p "$work"
cd "$work"

"$python" "$generate" --seed 1 --size 1M data 2>/dev/null
"$python" "$generate" --seed 2 --size 300K data2 2>/dev/null

# Hard cases: a lead byte before a comma, a quote and an LF; doubled quotes and
# an unterminated quote; a CR inside a line, a NUL; a record over three lines;
# empty lines; a line longer than a piece; a half-width kana with its voicing
# mark and a kanji at the cut; full-width spaces to trim, one that is the
# second byte of a kanji and stays; then 0x1A, after which nothing counts.
{
  printf '1,\x81,x,"ab""c",\x83\x81@\r\n'
  printf '"q\x81"q",abc\x81\n'
  printf 'yy,\x81\x40\x81\x40,z\r\n'
  printf '\x82\xa0\x82\xa2\x82\xa4,\xb6\xde\xb6\xde\xb6\xde,\x88\x9f\x88\x9f\x88\x9f\x88\x9f,"unterminated\r\n'
  printf 'a\rb,c\x00d,\n\n,\nlast,\x81\x40\n'
  printf 'abcdefghi,%.0s' $(seq 500)
  printf 'long\n  ,   ,\x81\x40,9\n'
  printf 'after,the,end\x1a,of,data\n'
} >hard.csv

fails=0
same() {  # same NAME FILE [--rule] SPEC...: gridlay and the yardstick print the same bytes
  local name=$1 file=$2 rule=() options=()
  shift 2
  if [ "${1:-}" = --rule ]; then
    rule=(--rule)
    options=(/K)
    shift
  fi
  "$gridlay" "./$file" "${options[@]}" "$@" >"$name.gridlay"
  "$yardstick" "${rule[@]}" "./$file" "$@" >"$name.yardstick"
  if [ ! -s "$name.gridlay" ] || ! cmp "$name.gridlay" "$name.yardstick"; then
    echo "FAIL: $name: the yardstick's output is not gridlay's ($(wc -c <"$name.gridlay") bytes)"
    fails=$((fails + 1))
  fi
}

mapfile -t simple < <(tail -n +2 "$layouts/simple.args" | iconv -f UTF-8 -t SHIFT_JIS)
every_kind=(-10C 3c '!' 11C $'\x84\xab' 7C -24C 0C 2C -1C '!x' 5C)
same simple data.sjis.csv "${simple[@]}"
same simple_rule data.sjis.csv --rule "${simple[@]}"
same every_kind data2.sjis.csv "${every_kind[@]}"
same every_kind_rule data2.sjis.csv --rule "${every_kind[@]}"
same hard hard.csv 1C 2C '|' 4C -3C
same hard_wide hard.csv 6C -9C 3C 12C
same hard_rule hard.csv --rule 2C -5C '!' 3C

if [ "$fails" -ne 0 ]; then
  echo "$fails of 7 comparisons differ"
  exit 1
fi
echo "7 comparisons: the same bytes"
