#!/usr/bin/env bash
# The fast viewer against less on the same large text file, in one run.
#
#   bench/tview_vs_less.sh [MEGABYTES]
#
# Makes a text file of MEGABYTES (default 1024) of CR LF lines in a temporary
# folder (deleted afterwards), drives TVIEW headless through End, PgUp x100,
# Home, PgDn x100 (tview_bench), then runs less and TVIEW alone on a terminal
# (tview_term) over the same file, measured alike through a pseudo-terminal
# (bench/pty_keys.py): the opening (first page shown), End (G for less, and
# `less +G`) and Home (g), each timed until the program has written it, and
# each program's peak memory. Both read a file that is in the page cache (it
# was just written).
set -euo pipefail
megabytes=${1:-1024}
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-bench

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUERN_TESTS=OFF -DQUERN_BENCH=ON >/dev/null
cmake --build "$build" -j8 --target tview_bench tview_term >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/quern-tview-bench-XXXXXX")
cleanup() { rm -rf "$work"; }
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

# The same steps in a terminal, measured alike for both: a pseudo-terminal of
# 80x25, each step timed until its text arrives from the program.
keys=$top/bench/pty_keys.py
for run in 1 2 3; do
  echo "--- in a terminal, run $run: less $(less --version | head -1 | awk '{ print $2 }')"
  python3 "$keys" "THE FIRST LINE" "End=G" "THE LAST LINE" "Home=g" "THE FIRST LINE" -- less "$file"
  echo "--- less +G (open at the end)"
  python3 "$keys" "THE LAST LINE" -- less +G "$file"
  echo "--- TVIEW on the terminal (tview_term)"
  python3 "$keys" "THE FIRST LINE" 'End=\x1bOF' "THE LAST LINE" 'Home=\x1bOH' "THE FIRST LINE" -- "$build/bench/tview_term" "$file"
done
