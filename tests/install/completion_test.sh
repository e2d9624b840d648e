#!/usr/bin/env bash
# The bash completion: what it offers at each place of a command line.
#
#   completion_test.sh COMPLETION_FILE GRIDLAY WORK_DIR
#
# Each case is a line up to the cursor and the words offered, in the order
# given; the line is split as bash splits it for completion (at blanks, and
# "=" as a word of its own). Exits 1 when any case offers something else.
set -uo pipefail
completion=$1
program=$2
work=$3
rm -rf "$work" && mkdir -p "$work/sub" && cd "$work" || exit 1
touch data.csv staff.frm notes.txt
# shellcheck source=/dev/null
source "$completion"

failed=0
check() {
    local line=$1 want=$2
    local spaced=${line//=/ = }
    read -ra COMP_WORDS <<<"$spaced"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_WORDS[0]=$program
    COMPREPLY=()
    _gridlay
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    want=$(printf '%s\n' $want | sort | tr '\n' ' ')
    if [[ $got != "$want" ]]; then
        echo "FAIL [$line]: offered '$got', expected '$want'"
        failed=1
    fi
}

check "gridlay --input-enc" "--input-encoding="
check "gridlay --ut" "--utf8"
check "gridlay --utf8 --hel" "--help"
check "gridlay --input-encoding=" "sjis utf8"
check "gridlay --output-encoding=u" "utf8"
check "gridlay --utf8 --output-encoding s" "sjis"
check "gridlay --paper=" "A4 A3 B4 B5 letter"
check "gridlay --pdf t.pdf --paper B" "B4 B5"
check "gridlay --pdf=" "data.csv staff.frm notes.txt sub"
check "gridlay --utf8 " "data.csv staff.frm notes.txt sub -"
check "gridlay -- --u" ""
check "gridlay data.csv " "staff.frm sub"
check "gridlay --utf8 data.csv st" "staff.frm"
check "gridlay data.csv --u" ""
check "gridlay data.csv 10 " ""
exit $failed
