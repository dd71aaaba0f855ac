#!/usr/bin/env bash
# Checks that the C++ sources keep the repository's format, then builds
# everything and runs every test: the normal build, the same tests
# built with AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz
# target for a few seconds (FUZZ_SECONDS, default 5).
# Usage: [JOBS=N] [FUZZ_SECONDS=N] bash scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# At most JOBS builds and tests at once (default: every CPU).
jobs=${JOBS:-$(nproc)}
step() { printf '\n=== %s\n' "$*"; }

step "format of the C++ sources (.clang-format)"
git ls-files -z '*.cc' '*.h' | xargs -0 clang-format --dry-run -Werror

# Each build is a preset of CMakePresets.json; the test command adds only
# that a warning fails the two g++ builds, and builds the micro-benchmarks
# once.
step "normal build and tests"
cmake --preset default -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DGG_BENCHMARKS=ON >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

step "sanitized build and tests"
cmake --preset asan -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

step "fuzz targets, ${FUZZ_SECONDS:-5} s each"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
bash fuzz/run.sh "${FUZZ_SECONDS:-5}"
