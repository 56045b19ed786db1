#!/usr/bin/env bash
# Packing against copying the same database folder, side by side in one run.
#
#   bench/pack_vs_copy.sh [RECORDS] [PAIRS]
#
# Makes a database of RECORDS records (default 1000000, about 600 MB), then runs
# PAIRS (default 3) pairs of: `cp -r` of the folder plus `sync -f` of the copy, and
# a whole quern-pack run on a fresh copy. Prints the median times, their ratio,
# the database size and the packer's peak memory.
set -euo pipefail
records=${1:-1000000}
pairs=${2:-3}
top=$(cd "$(dirname "$0")/.." && pwd)
work=${BENCH_DIR:-/tmp/quern-bench}
build=$top/build-bench

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUERN_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target quern-pack >/dev/null
pack=$build/packer/quern-pack

rm -rf "$work" && mkdir -p "$work"
echo "making a database of $records records..." >&2
python3 "$top/bench/make_large_db.py" "$work/master" "$records"
size=$(du -sb "$work/master" | cut -f1)

copy_times=() pack_times=() peak=0
for ((i = 1; i <= pairs; i++)); do
  rm -rf "$work/copy" "$work/run"
  cp -r "$work/master" "$work/run" && sync -f "$work/run"
  start=$(date +%s.%N)
  cp -r "$work/master" "$work/copy" && sync -f "$work/copy"
  end=$(date +%s.%N)
  copy_times+=("$(echo "$end - $start" | bc)")

  start=$(date +%s.%N)
  (cd "$work/run" && /usr/bin/time -f "%M" -o "$work/rss" "$pack" >/dev/null)
  end=$(date +%s.%N)
  pack_times+=("$(echo "$end - $start" | bc)")
  rss=$(cat "$work/rss")
  ((rss > peak)) && peak=$rss
  echo "pair $i: copy ${copy_times[-1]} s, pack ${pack_times[-1]} s, peak ${rss} KB" >&2
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
copy=$(median "${copy_times[@]}")
packed=$(median "${pack_times[@]}")
echo "database: $size bytes ($records records)"
echo "copy + sync: $copy s (median of $pairs)"
echo "quern-pack:  $packed s (median of $pairs)"
echo "ratio: $(echo "scale=2; $packed / $copy" | bc)"
echo "peak memory of quern-pack: $peak KB"
rm -rf "$work"
