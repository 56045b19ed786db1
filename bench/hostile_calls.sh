#!/usr/bin/env bash
# Time and peak memory of every call in tests/demo/hostile_calls.tsv.
#
#   bench/hostile_calls.sh [QUERN_DEMO]
#
# Builds a Release quern-demo (or takes the one given, an ASan build for
# instance) and runs each call headless with its keys. Each must end within
# 2 s and 256 MB; the script prints one line a call and fails on any over.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
demo=${1:-}
if [[ -z $demo ]]; then
  build=$top/build-bench
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUERN_TESTS=OFF >/dev/null
  cmake --build "$build" -j6 --target quern-demo >/dev/null
  demo=$build/demo/quern-demo
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

over=0
printf '%-40s %8s %8s %s\n' call seconds MB exit
while IFS=$'\t' read -r name keys expression value; do
  [[ -z $name || $name == \#* ]] && continue
  args=(--headless)
  [[ $keys != - ]] && args+=(--keys "$keys")
  code=0
  /usr/bin/time -f '%e %M' -o "$work/time" timeout 60 "$demo" "${args[@]}" "$expression" >/dev/null 2>&1 || code=$?
  read -r seconds kb <"$work/time" || true
  mb=$(( ${kb:-0} / 1024 ))
  printf '%-40s %8s %8s %s\n' "$name" "$seconds" "$mb" "$code"
  if [[ $code != 0 ]] || awk -v s="$seconds" 'BEGIN { exit !(s >= 2) }' || (( mb >= 256 )); then over=1; fi
done <"$top/tests/demo/hostile_calls.tsv"
exit $over
