#!/usr/bin/env bash
# Sets up and builds, runs every test, then builds the core tests again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs them; any report
# fails. They run twice under the sanitizers: as built for this processor,
# and built without the AVX2 scans, so that the SSE2 scans older processors
# take are tested too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 300)

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for scans in avx2 sse2; do
  dir=build-asan
  [ "$scans" = avx2 ] || dir=build-asan-$scans
  QM_BUILD_DIR=$dir bash scripts/setup.sh -DQM_SANITIZE=ON -DQM_BUILD_GUI=OFF -DQM_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug -DQM_VECTOR_SCANS="$scans"
  (cd "$dir" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
done
