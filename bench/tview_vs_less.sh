#!/usr/bin/env bash
# The fast viewer against less on the same large text file, in one run.
#
#   bench/tview_vs_less.sh [MEGABYTES]
#
# Makes a text file of MEGABYTES (default 1024) of CR LF lines in a temporary
# folder (deleted afterwards), drives TVIEW headless through End, PgUp x100,
# Home, PgDn x100 (tview_bench), then runs less in tmux on the same file: its
# opening (first page shown), `less +G` (last page shown), and g / G typed,
# each timed until the screen shows it, with less's peak memory. Both read a
# file that is in the page cache (it was just written).
set -euo pipefail
megabytes=${1:-1024}
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-bench

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUERN_TESTS=OFF -DQUERN_BENCH=ON >/dev/null
cmake --build "$build" -j8 --target tview_bench >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/quern-tview-bench-XXXXXX")
socket=quern-tview-bench-$$
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

need=$((megabytes * 1024 + 65536))
free=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if ((free < need)); then
  echo "not enough room in $work: $((free / 1024)) MB free, $((need / 1024)) MB needed" >&2
  exit 1
fi

file=$work/big.txt
echo "making a text file of $megabytes MB in $work..." >&2
python3 - "$file" "$megabytes" <<'PY'
import random, sys
path, mb = sys.argv[1], int(sys.argv[2])
random.seed(1)
words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma".split()
lines, size, n = [], 0, 0
while size < 1 << 20:  # one MiB of varied lines, repeated
    n += 1
    line = "%08d " % n + " ".join(random.choice(words) for _ in range(random.randint(0, 14)))
    if random.random() < 0.2:
        line += "\tafter a tab"
    lines.append(line + "\r\n")
    size += len(lines[-1])
chunk = "".join(lines).encode()
with open(path, "wb") as f:
    f.write(b"THE FIRST LINE\r\n")
    for _ in range(mb):
        f.write(chunk)
    f.write(b"THE LAST LINE\r\n")
PY
ls -l "$file" | awk '{ printf "file: %d bytes\n", $5 }'

echo "--- quern TVIEW (headless, 78x23 page)"
"$build/bench/tview_bench" "$file"

echo "--- less $(less --version | head -1 | awk '{ print $2 }') (tmux 80x25, timed until the screen shows it)"
now() { date +%s%N; }
# Waits until the pane shows the text; prints the milliseconds since $1.
shown() {
  local since=$1 text=$2
  for ((i = 0; i < 20000; i++)); do
    if tmux -L "$socket" capture-pane -p -t bench 2>/dev/null | grep -q "$text"; then
      echo "scale=1; ($(now) - $since) / 1000000" | bc
      return
    fi
  done
  echo "timeout"
}
run_less() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  tmux -L "$socket" -f /dev/null new-session -d -s bench -x 80 -y 25 "exec env LESS= LESSOPEN= less $*"
}
hwm() { awk '/VmHWM/ { print $2 }' "/proc/$(tmux -L "$socket" list-panes -t bench -F '#{pane_pid}')/status"; }

t=$(now); run_less "$file"; printf "less open        %8s ms (first page shown)\n" "$(shown "$t" "THE FIRST LINE")"
t=$(now); tmux -L "$socket" send-keys -t bench G; printf "less G (End)     %8s ms\n" "$(shown "$t" "THE LAST LINE")"
t=$(now); tmux -L "$socket" send-keys -t bench g; printf "less g (Home)    %8s ms\n" "$(shown "$t" "THE FIRST LINE")"
printf "less peak memory %s KB\n" "$(hwm)"
t=$(now); run_less +G "$file"; printf "less +G          %8s ms (open, last page shown)\n" "$(shown "$t" "THE LAST LINE")"
printf "less +G peak memory %s KB\n" "$(hwm)"
