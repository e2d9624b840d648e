#!/usr/bin/env bash
# The benchmark's yardstick prints, byte for byte, what gridlay prints for the
# same columns: cut columns (the yardstick's default) and wrapped ones
# (--wrap), on generated data (the benchmark's own records and layouts of
# every kind of column), with and without a rule after every record and the
# trim, and on small files of the reader's and the wrap's hard cases.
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

# The reader's hard cases: a lead byte before a comma, a quote and an LF;
# doubled quotes and an unterminated quote; a CR inside a line, a NUL; a
# record over three lines; empty lines; a line longer than a piece; a
# half-width kana with its voicing mark and a kanji at the cut; full-width
# spaces to trim, one that is the second byte of a kanji and stays; then 0x1A,
# after which nothing counts.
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

# The wrap's hard cases, seven items a record: breaks at blanks (two spaces,
# a full-width space, leading spaces that fill the column), behind the
# punctuation (one that hangs over the edge, a half-width one), a kanji and a
# kana with its mark at the edge, a kanji in a column of one byte, a right-
# aligned item too long for its column, 30 lines of which 25 show, a quoted
# item with a comma, empty items, forced-break characters (/R/ and 、: in a
# row, first, last, across the edge) and a last line of nothing but the indent.
{
  printf 'abc def ghi,abcde\x81\x41fgh,ab\x8a\xbf\x8e\x9a,a\x8a\xbfb,abcdefgh,abcdefgh,aaaa bbbb cccc dddd\r\n'
  printf 'ab  cd,ab\x81\x40cd,ab,cdefgh,  ,abc,\xb6\xde\xb6\xde\xb6\xde,     x\r\n'
  printf 'a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a,      abc,abcd\xb6\xdeef,x,abcdef,ab,ab\x81\x40\x81\x40\r\n'
  printf 'abcd\xa4ef gh,abcde\x81\x44x,\x81\x40\x81\x40ab,abcdefghijklmnopqrstuvwxyz0123,"q,r s t",,\r\n'
  printf ',,,,,,\r\n'
  printf 'ab/cd//ef/,/abc,ab/,abcde\x81\x41fg,x/y/z,abc/,aaaaaaaaaaaa \r\n'
} >wrap.csv

fails=0 count=0
same() {  # same NAME FILE [--rule] [--wrap] SPEC...: gridlay and the yardstick print the same bytes
  local name=$1 file=$2 flags=() options=()
  shift 2
  while [ "${1:-}" = --rule ] || [ "${1:-}" = --wrap ]; do
    flags+=("$1")
    [ "$1" = --rule ] && options=(/K)
    shift
  done
  count=$((count + 1))
  "$gridlay" "./$file" "${options[@]}" "$@" >"$name.gridlay"
  "$yardstick" "${flags[@]}" "./$file" "$@" >"$name.yardstick"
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
same every_kind_untrimmed data2.sjis.csv /N "${every_kind[@]}"
same hard hard.csv 1C 2C '|' 4C -3C
same hard_wide hard.csv 6C -9C 3C 12C
same hard_rule hard.csv --rule 2C -5C '!' 3C
same hard_tail_untrimmed hard.csv /N 2C 12C '|'

# Wrapped columns: the full and wide layouts' columns without their
# reduction, and the wrap's hard cases under each setting that changes a line.
bar=$'\x84\xab' comma=$'\x81\x41'
full_columns=(9 13 12 14 -12 "$bar" 30 "$bar" 40)
wide_columns=(9 11C 10 10C -10 24 24 9 14 11 3 9C -4 -7 -8 11 7C 9C 7 19)
hard_columns=(5 6 3 1 -6 4C 12)
same wrap_full data.sjis.csv --rule --wrap "${full_columns[@]}"
same wrap_wide_untrimmed data2.sjis.csv --wrap /N "${wide_columns[@]}"
same wrap_hard wrap.csv --wrap "${hard_columns[@]}"
same wrap_hard_rule_untrimmed wrap.csv --rule --wrap /N 5 '!' 6 3 1 -6 4C 12 '!x'
same wrap_forced wrap.csv --wrap /R/ "/R$comma" 10 4C 6 1 -6 5C 12
same wrap_forced_untrimmed wrap.csv --wrap /R/ "/R$comma" /N 6 4C 6 5 -6 5C 12
same wrap_indent wrap.csv --wrap /I2 /R/ 12 12 12 12 12 12 12
same wrap_no_indent wrap.csv --wrap /I3 12 12 12 12 12 12 12
same wrap_other_punctuation wrap.csv --wrap "/V${comma}x" "${hard_columns[@]}"
same wrap_no_punctuation wrap.csv --wrap /V "${hard_columns[@]}"

if [ "$fails" -ne 0 ]; then
  echo "$fails of $count comparisons differ"
  exit 1
fi
echo "$count comparisons: the same bytes"
