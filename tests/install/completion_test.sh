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
# fontconfig's answer, as fc-list gives it: several names of a family after
# commas, blanks inside a name, the same family more than once
fonts=$work-fonts
rm -rf "$fonts" && mkdir -p "$fonts" && cat >"$fonts/fc-list" <<'EOF'
#!/bin/sh
[ "$*" = ": family" ] || exit 1
printf '%s\n' 'IPAGothic,IPAゴシック' 'Noto Sans Mono CJK JP' 'IPAMincho' 'IPAGothic,IPAゴシック'
EOF
chmod +x "$fonts/fc-list"
PATH="$fonts:$PATH"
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
check "gridlay --font=IPA" "IPAGothic IPAMincho IPAゴシック"
check "gridlay --pdf t.pdf --font IPAG" "IPAGothic"
check "gridlay --font=X" ""
# a family with blanks is one word offered
check_one() {
    local line=$1 want=$2
    read -ra COMP_WORDS <<<"${line//=/ = }"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_WORDS[0]=$program
    COMPREPLY=()
    _gridlay
    if [[ ${#COMPREPLY[@]} != 1 || ${COMPREPLY[0]} != "$want" ]]; then
        echo "FAIL [$line]: offered ${#COMPREPLY[@]} words '${COMPREPLY[*]}', expected the one word '$want'"
        failed=1
    fi
}
check_one "gridlay --font=No" "Noto Sans Mono CJK JP"
exit $failed
