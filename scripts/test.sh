#!/usr/bin/env bash
# Sets up and builds, runs every test, then builds the core tests again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs them; any report
# fails. That build leaves out the AVX2 scans, so the SSE2 ones that older
# processors run are tested under the sanitizers; a last build leaves out
# every vector scan and runs the core tests on the plain byte loops.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 300)

QM_BUILD_DIR=build-asan bash scripts/setup.sh -DQM_SANITIZE=ON -DQM_BUILD_GUI=OFF -DQM_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DQM_VECTOR_SCANS=sse2
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
(cd build-asan && ctest --output-on-failure -j"$(nproc)" --timeout 600)

unset ASAN_OPTIONS UBSAN_OPTIONS
QM_BUILD_DIR=build-plain bash scripts/setup.sh -DQM_BUILD_GUI=OFF -DQM_BUILD_BENCH=OFF -DQM_VECTOR_SCANS=none
(cd build-plain && ctest --output-on-failure -j"$(nproc)" --timeout 300)
