#!/usr/bin/env bash
# The dry run against the real run on the same database, round after round.
#
#   bench/dry_run.sh [RECORDS] [ROUNDS]
#
# Makes a database of RECORDS records (default 1000000, about 600 MB; see
# make_large_db.py), then runs ROUNDS (default 5) rounds of: a fresh copy of it,
# flushed to the disk; `quern-pack --dry-run` on the copy; `quern-pack` on the
# same copy. Every round checks that the dry run left the folder's names, sizes
# and modification times as they were and that both runs printed the same report.
# Prints the median times, their ratio and the peak memory of each.
set -euo pipefail
records=${1:-1000000}
rounds=${2:-5}
top=$(cd "$(dirname "$0")/.." && pwd)
work=${BENCH_DIR:-/tmp/quern-bench-dry}
build=$top/build-bench

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUERN_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target quern-pack >/dev/null
pack=$build/packer/quern-pack

rm -rf "$work" && mkdir -p "$work"
echo "making a database of $records records..." >&2
python3 "$top/bench/make_large_db.py" "$work/master" "$records"
size=$(du -sb "$work/master" | cut -f1)

listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }
# Runs the packer in a folder: seconds on stdout; report, errors and peak memory beside.
timed() {
  local name=$1
  shift
  local start end
  start=$(date +%s.%N)
  (cd "$work/run" && /usr/bin/time -f "%M" -o "$work/$name.rss" "$pack" "$@" >"$work/$name.out" 2>"$work/$name.err") || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

dry_times=() real_times=() dry_peak=0 real_peak=0
for ((i = 1; i <= rounds; i++)); do
  rm -rf "$work/run"
  cp -r "$work/master" "$work/run" && sync -f "$work/run"
  before=$(listing "$work/run")
  dry_times+=("$(timed dry --dry-run)")
  if [[ "$(listing "$work/run")" != "$before" ]]; then
    echo "round $i: the dry run changed the folder" >&2
    exit 1
  fi
  real_times+=("$(timed real)")
  if ! cmp -s "$work/dry.out" "$work/real.out" || ! cmp -s "$work/dry.err" "$work/real.err"; then
    echo "round $i: the dry run's report differs from the real run's" >&2
    diff "$work/dry.out" "$work/real.out" >&2 || true
    exit 1
  fi
  rss=$(tail -1 "$work/dry.rss") && ((rss > dry_peak)) && dry_peak=$rss
  rss=$(tail -1 "$work/real.rss") && ((rss > real_peak)) && real_peak=$rss
  echo "round $i: dry run ${dry_times[-1]} s, real run ${real_times[-1]} s" >&2
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
dry=$(median "${dry_times[@]}")
real=$(median "${real_times[@]}")
echo "database: $size bytes ($records records)"
echo "quern-pack --dry-run: $dry s (median of $rounds), peak memory $dry_peak KB"
echo "quern-pack:           $real s (median of $rounds), peak memory $real_peak KB"
echo "dry run / real run: $(echo "scale=2; $dry / $real" | bc)"
echo "report (the same from both):"
cat "$work/real.out"
rm -rf "$work"
