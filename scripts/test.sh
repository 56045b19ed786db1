#!/usr/bin/env bash
# Builds everything and runs every test: once as built for use, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails the test.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
quern_need_packages g++ cmake make python3 python3-dbfread python3-dbf libgtest-dev libgmock-dev libncurses-dev tmux doxygen \
  strace bindfs acl attr
jobs=$(nproc)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

echo "== Configuring build-test/"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUERN_TESTS=ON -DQUERN_WERROR=ON "${launcher[@]}"
echo "== Building"
cmake --build build-test -j"$jobs"
echo "== Testing"
ctest --test-dir build-test --output-on-failure -j"$jobs"
echo "== The installed library: headers, packages, the examples built against it, the Debian package"
bash scripts/install_test.sh build-test

echo "== Configuring build-asan/ (AddressSanitizer and UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUERN_TESTS=ON -DQUERN_WERROR=ON -DQUERN_SANITIZE=ON "${launcher[@]}"
echo "== Building under the sanitizers"
cmake --build build-asan -j"$jobs"
echo "== Testing under the sanitizers"
# The kill tests preload their own library before the sanitizer's runtime.
ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"
