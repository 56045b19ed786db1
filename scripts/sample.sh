#!/usr/bin/env bash
# Builds quern-pack, makes a sample database in ./sample and packs it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
quern_need_packages g++ cmake make python3 libncurses-dev
echo "== Configuring build-sample/"
cmake -S . -B build-sample -DCMAKE_BUILD_TYPE=Release -DQUERN_TESTS=OFF
echo "== Building quern-pack"
cmake --build build-sample -j"$(nproc)" --target quern-pack
rm -rf sample
python3 tools/make_sample.py sample
echo "== Sample database made in sample/ (ATRIUM.INI and sample/BASE/); packing it:"
cd sample
../build-sample/packer/quern-pack
