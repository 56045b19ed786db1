#!/usr/bin/env bash
# CPU that the title screen uses while it waits for a key.
#
#   bench/titul_idle.sh [SECONDS]
#
# Runs quern-demo's TITUL in a terminal of its own (a detached tmux session),
# lets its title line flash for SECONDS (default 2) with no key, then types a
# key, and prints the user and system CPU time of the whole process against the
# time it ran. The waiting must stay well under a tenth of one core.
set -euo pipefail
seconds=${1:-2}
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-bench
work=$(mktemp -d)
socket=quern-titul-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUERN_TESTS=OFF >/dev/null
cmake --build "$build" -j8 --target quern-demo >/dev/null

cat >"$work/run.sh" <<RUN
export TERM=tmux-256color LANG=C.UTF-8
/usr/bin/time -f "%U %S %e" -o "$work/time" "$build/demo/quern-demo" \
  'TITUL({"1", "2", "3", "4", "5", "6"}, "", "1.0", "01.02.99", "A", "B", "C:", "D")'
touch "$work/done"
sleep 30
RUN
tmux -L "$socket" -f /dev/null new-session -d -s t -x 100 -y 30 "sh $work/run.sh"
sleep "$seconds"
tmux -L "$socket" send-keys -t t x
for _ in $(seq 100); do [ -e "$work/done" ] && break; sleep 0.1; done
read -r user sys elapsed <"$work/time"
percent=$(echo "scale=2; 100 * ($user + $sys) / $elapsed" | bc)
echo "TITUL waiting ${elapsed} s: user ${user} s, system ${sys} s, ${percent}% of one core (limit 10%)"
[ "$(echo "$percent < 10" | bc)" = 1 ]
