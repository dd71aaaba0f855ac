#!/usr/bin/env bash
# The benchmark harness: builds a release set of the programs and the
# micro-benchmarks in its own folder, generates large inputs (seeded, so the
# same every time) in a scratch folder, times each program against `cat` of
# its input (as many times as the program reads it), once at the full size
# and once at a tenth, and prints a table; then runs the micro-benchmarks
# briefly and prints their summary.
#
# Usage: bash benchmarks/run.sh [options]
#   -n RUNS     timed runs per case, median reported (default 5; one warm-up
#               run comes first)
#   -q          quick: every input a tenth of its size
#   -c CASES    comma-separated subset of talven,peldra2,tovriga,mapview,
#               gravesite, the first three with -lf (their inputs with LF
#               line ends), tovriga-area (a drawing of one real area),
#               tovriga-plots (tovriga --plots on the drawing of tovriga),
#               area-image (the image of an area of 1,000 graves),
#               gravesite-memory (300,000 graves, a register row each),
#               gravesite-one-grave (one grave, a million register rows),
#               gravesite-pictures (1,000 camera pictures, their copies
#               made) and gravesite-pictures-again (the same, the copies
#               kept from the run before)
#   -s FOLDER   scratch folder for inputs and outputs (default
#               ${TMPDIR:-/tmp}/gg-bench; inputs are kept there and made
#               again only when the generator changes)
#   -b FOLDER   build folder (default build-bench-release in the checkout)
#   -t SECONDS  longest one program run may take (default 300)
#   -M          skip the micro-benchmarks
# Needs about 500 MB of disk in the scratch folder, and about 0.5 GB more
# for the copies of the two picture cases. Exits non-zero when a program
# fails or writes other bytes than expected.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

runs=5
quick=()
cases=talven,peldra2,tovriga,mapview,talven-lf,peldra2-lf,tovriga-lf,tovriga-area,tovriga-plots,gravesite,area-image,gravesite-memory,gravesite-one-grave,gravesite-pictures,gravesite-pictures-again
scratch=${TMPDIR:-/tmp}/gg-bench
build=$root/build-bench-release
timeout=300
micro=1
while getopts "n:qc:s:b:t:Mh" option; do
  case $option in
    n) runs=$OPTARG ;;
    q) quick=(--quick) ;;
    c) cases=$OPTARG ;;
    s) scratch=$OPTARG ;;
    b) build=$OPTARG ;;
    t) timeout=$OPTARG ;;
    M) micro=0 ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;;
  esac
done

if [ -f "$root/scripts/install-deps.sh" ]; then
  bash "$root/scripts/install-deps.sh"
fi

echo "Building the release set in $build" >&2
mkdir -p "$build"
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
         -DGG_TESTS=OFF -DGG_BENCHMARKS=ON &&
       cmake --build "$build" --target talven peldra2 tovriga mapview \
         gravesite area-image decode_image; } \
    >"$build/build.log" 2>&1; then
  tail -n 30 "$build/build.log" >&2
  echo "The release build failed; all of it is in $build/build.log" >&2
  exit 1
fi

micro_args=()
if [ "$micro" = 1 ]; then
  # The programs can be timed even while the micro-benchmarks do not build.
  if cmake --build "$build" --target micro_benchmarks >"$build/micro-build.log" 2>&1; then
    micro_args=(--micro "$build/benchmarks/micro_benchmarks")
    [ ${#quick[@]} -gt 0 ] && micro_args+=(--micro-time 0.02)
  else
    echo "The micro-benchmarks did not build; see $build/micro-build.log" >&2
  fi
fi

mkdir -p "$scratch"
echo "Commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)," \
  "$("${CXX:-c++}" --version | head -n 1)"
exec python3 "$root/benchmarks/bench.py" --bin "$build" --scratch "$scratch" \
  --runs "$runs" --timeout "$timeout" --cases "$cases" \
  "${quick[@]}" "${micro_args[@]}"
