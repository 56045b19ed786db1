#!/usr/bin/env bash
# Whether packing time grows linearly with the size of the tables.
#
#   bench/pack_linearity.sh [RECORDS] [PAIRS]
#
# Runs bench/pack_vs_copy.sh for RECORDS (default 500000) and for twice as many
# records, and prints both results and the ratio of the packing times (at most
# 2.2 for linear cost), with the ratio of the copy times beside it.
set -euo pipefail
records=${1:-500000}
pairs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)

small=$(bash "$here/pack_vs_copy.sh" "$records" "$pairs")
echo "$small"
large=$(bash "$here/pack_vs_copy.sh" $((2 * records)) "$pairs")
echo "$large"

seconds() { sed -n "s/^$1 *\([0-9.]*\) s.*/\1/p"; }
pack_small=$(seconds "quern-pack:" <<<"$small")
pack_large=$(seconds "quern-pack:" <<<"$large")
copy_small=$(seconds "copy + sync:" <<<"$small")
copy_large=$(seconds "copy + sync:" <<<"$large")
echo "quern-pack: $pack_small s for $records records, $pack_large s for $((2 * records))"
echo "time ratio for twice the records: $(echo "scale=2; $pack_large / $pack_small" | bc) (at most 2.2)"
echo "copy + sync, for comparison: $(echo "scale=2; $copy_large / $copy_small" | bc)"
