#!/usr/bin/env bash
# A real terminal's columns: UTF-8 mode's table of clusters Shift-JIS lacks
# run in tmux, and the column where tmux puts the cursor behind each cell
# compared with the cell's width. Every cluster must keep the columns after
# it in place, but those of the kinds that terminals draw in their own ways
# (a skin tone, U+FE0F behind a character shown as text by default), which
# are named with tmux's width beside the Unicode data's.
#
#   terminal_columns.sh GRIDLAY DATA_FILE WORK_DIR
#
# Exits 77 (skipped) when tmux or a UTF-8 locale is missing.
set -euo pipefail
gridlay=$1 data=$2 work=$3
if ! command -v tmux >/dev/null 2>&1; then
  echo "terminal columns test skipped: tmux is not installed (Debian package tmux)"
  exit 77
fi
locale=C.UTF-8
if ! locale -a 2>/dev/null | grep -qix 'c.utf-\{0,1\}8'; then
  echo "terminal columns test skipped: no C.UTF-8 locale"
  exit 77
fi
mkdir -p "$work"
width=10
"$gridlay" --utf8 "$data" "$width" '|' 40 > "$work/table"
socket=gridlay-columns-$$
cleanup() { tmux -L "$socket" kill-server >/dev/null 2>&1 || true; }
trap cleanup EXIT
# Inside the terminal: each line's first cell and its bar written alone, then
# the cursor's column asked of tmux.
cat > "$work/probe" <<'PROBE'
while IFS= read -r line; do
  line=${line%$'\r'}
  printf '\r\033[2K%s|' "${line%%|*}"
  sleep 0.05
  tmux display -p '#{cursor_x}' >> "$1"
done < "$2"
echo end >> "$1"
PROBE
: > "$work/columns"
tmux -L "$socket" -f /dev/null new-session -d -x 120 -y 20 \
  "env LANG=$locale LC_ALL=$locale bash --norc $work/probe $work/columns $work/table; sleep 5"
for _ in $(seq 1 200); do
  grep -qx end "$work/columns" 2>/dev/null && break
  sleep 0.05
done
grep -qx end "$work/columns" || { echo "tmux gave no columns"; exit 1; }
tmux -V
status=0
n=0
while IFS= read -r row; do
  column=$(sed -n "$((n + 1))p" "$work/columns")
  n=$((n + 1))
  name=${row#*,}
  cluster=${row%%,*}
  if [ "$column" = "$((width + 1))" ]; then
    echo "in place: $name ($cluster)"
  elif [[ $name == *"skin tone"* || $name == *"U+FE0F"* ]]; then
    echo "tmux differs from the Unicode data: $name ($cluster): the bar at column $column, not $((width + 1))"
  else
    echo "OUT OF PLACE: $name ($cluster): the bar at column $column, not $((width + 1))"
    status=1
  fi
done < "$data"
exit $status
