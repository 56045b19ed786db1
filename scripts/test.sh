#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
quern_need_packages g++ cmake make python3 python3-dbfread python3-dbf libgtest-dev libgmock-dev libncurses-dev tmux
echo "== Configuring build-test/"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUERN_TESTS=ON
echo "== Building"
cmake --build build-test -j"$(nproc)"
echo "== Testing"
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
