#!/usr/bin/env bash
# Builds one fuzz target with clang (-fsanitize=fuzzer,address,undefined) and
# runs it for a number of seconds:  fuzz/run.sh TARGET SECONDS [libFuzzer options...]
# TARGET is the name given to quern_fuzzer() in fuzz/CMakeLists.txt, in any
# case (DBF, FPT, CONFIG, FREADLN, BROWSE, ...). Starting inputs come from fuzz/corpus/TARGET/ and
# tests/.../data/fuzz/TARGET/ (the regression inputs that the tests replay), when
# present, and from the target's starting-input routine below; new inputs are kept
# in build-fuzz/corpus/TARGET/, crashes in build-fuzz/artifacts/TARGET/.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
TARGET=$(echo "$1" | tr '[:upper:]' '[:lower:]')
UPPER=$(echo "$1" | tr '[:lower:]' '[:upper:]')
SECONDS_TO_RUN=$2
shift 2

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${QUERN_FUZZ_BUILD:-$ROOT/build-fuzz}
FIXTURES=$ROOT/tests/data/real
FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"

cmake -S "$ROOT" -B "$BUILD" -DQUERN_FUZZ=ON -DQUERN_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$FLAGS" -DCMAKE_C_FLAGS="$FLAGS" >/dev/null
cmake --build "$BUILD" --target "fuzz_$TARGET" -j"$(nproc)" >/dev/null

CORPUS=$BUILD/corpus/$UPPER
ARTIFACTS=$BUILD/artifacts/$UPPER
mkdir -p "$CORPUS" "$ARTIFACTS"
STARTING=()
for d in "$ROOT/fuzz/corpus/$UPPER" "$ROOT"/tests/*/data/fuzz/"$UPPER" "$ROOT"/tests/platform/*/data/fuzz/"$UPPER"; do
  [ -d "$d" ] && STARTING+=("$d")
done

# Starting inputs built from the real tables, for the table targets.
start_dir=$BUILD/starting-inputs/$UPPER
case $UPPER in
  DBF)
    mkdir -p "$start_dir"
    for f in "$FIXTURES"/*.dbf "$FIXTURES"/*.DBF; do
      [ -f "$f" ] && [ "$(stat -c %s "$f")" -le 65536 ] && cp "$f" "$start_dir/"
    done
    STARTING+=("$start_dir")
    ;;
  FPT)
    mkdir -p "$start_dir"
    i=0
    for f in "$FIXTURES"/*.fpt "$FIXTURES"/*.FPT; do
      [ -f "$f" ] || continue
      # options byte, six references (blocks 8..13, little-endian), then the memo file
      { printf '\x00'; for b in 8 9 10 11 12 13; do printf "\\x$(printf %02x $b)\\x00\\x00\\x00"; done; cat "$f"; } \
        >"$start_dir/start$i"
      i=$((i + 1))
    done
    STARTING+=("$start_dir")
    ;;
  READER)
    # A table beside the sample memo file (first byte 0).
    mkdir -p "$start_dir"
    for f in "$FIXTURES"/*.dbf "$FIXTURES"/*.DBF; do
      [ -f "$f" ] && [ "$(stat -c %s "$f")" -le 65535 ] && { printf '\x00'; cat "$f"; } >"$start_dir/$(basename "$f")"
    done
    STARTING+=("$start_dir")
    ;;
  BROWSE)
    # Each table with its memo file: the form byte 0, the table's length (two
    # bytes, little-endian), the table, the memo file.
    mkdir -p "$start_dir"
    for f in "$FIXTURES"/*.dbf "$FIXTURES"/*.DBF; do
      [ -f "$f" ] || continue
      memo=/dev/null
      for m in "${f%.*}.fpt" "${f%.*}.FPT"; do [ -f "$m" ] && memo=$m; done
      size=$(stat -c %s "$f")
      [ $((size + $(stat -c %s "$memo"))) -le 65000 ] || continue
      { printf "\\x00\\x$(printf %02x $((size & 255)))\\x$(printf %02x $((size >> 8)))"; cat "$f" "$memo"; } \
        >"$start_dir/$(basename "$f")"
    done
    STARTING+=("$start_dir")
    ;;
  DEFERRED)
    # The call bytes (M P M as the packing run calls them; M P M16 M512 P M),
    # the raw form, the DBF's length, the DBF and its memo file when it has one.
    mkdir -p "$start_dir"
    i=0
    for f in "$FIXTURES"/*.dbf "$FIXTURES"/*.DBF; do
      [ -f "$f" ] || continue
      memo=
      for m in "${f%.*}.fpt" "${f%.*}.FPT"; do [ -f "$m" ] && memo=$m; done
      size=$(stat -c %s "$f")
      msize=0
      [ -n "$memo" ] && msize=$(stat -c %s "$memo")
      [ $((size + msize)) -le 65000 ] || continue
      len=$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((size & 255)) $((size >> 8 & 255)) $((size >> 16 & 255)) $((size >> 24)))
      for calls in '\x02\x00\x01\x00\x00\x00\x00' '\x05\x00\x01\x02\x06\x01\x00'; do
        { printf "$calls\\x00$len"; cat "$f"; if [ -n "$memo" ]; then cat "$memo"; fi; } >"$start_dir/start$i"
        i=$((i + 1))
      done
    done
    STARTING+=("$start_dir")
    ;;
esac

cd "$ARTIFACTS"
exec "$BUILD/fuzz/fuzz_$TARGET" -max_total_time="$SECONDS_TO_RUN" -max_len=65536 -timeout=20 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$ARTIFACTS/" "$@" "$CORPUS" "${STARTING[@]}"
