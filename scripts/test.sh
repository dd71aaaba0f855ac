#!/usr/bin/env bash
# Checks that the C++ sources keep the repository's format, then builds
# everything and runs every test: the normal build, the same tests
# built with AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz
# target for a few seconds (FUZZ_SECONDS, default 5).
# Usage: bash scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
step() { printf '\n=== %s\n' "$*"; }

step "format of the C++ sources (.clang-format)"
git ls-files -z '*.cc' '*.h' | xargs -0 clang-format --dry-run -Werror

step "normal build and tests"
cmake -S . -B build/default -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DGG_BENCHMARKS=ON >/dev/null
cmake --build build/default -j "$jobs"
ctest --test-dir build/default -j "$jobs" --output-on-failure

step "sanitized build and tests"
cmake -S . -B build/asan -G Ninja -DGG_SANITIZE=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan -j "$jobs" --output-on-failure

step "fuzz targets, ${FUZZ_SECONDS:-5} s each"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DGG_FUZZ=ON \
  -DGG_TESTS=OFF >/dev/null
cmake --build build/fuzz -j "$jobs"
bash fuzz/run.sh "${FUZZ_SECONDS:-5}"
