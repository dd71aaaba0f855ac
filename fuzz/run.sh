#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each. A target first runs its saved
# regression inputs (fuzz/regressions/TARGET/) once each, then fuzzes from
# its seeds: fuzz/corpus/TARGET/, the fixture files of the program's tests,
# the example data (examples/picdata.txt for peldra2, examples/b.dxf for
# tovriga, the built-in page templates for the templates, the pictures of
# tests/images/ and examples/b.png for the image unit), and for tovriga the drawings of the shared corpus, the folder
# shared/corpus beside the checkout, when that folder is there (as stored,
# and with CR LF line ends). SECONDS 0 runs
# the regressions and the seeds once each and fuzzes nothing.
#
# Fails when a target crashes, hangs, leaks or breaks one of its checks; the
# input that did it is kept as fuzz/corpus-run/artifacts/TARGET-*, and the
# target's log as fuzz/corpus-run/TARGET.log. Save a finding under
# fuzz/regressions/TARGET/ so that every later run replays it.
#
# Usage: fuzz/run.sh SECONDS [BUILD_DIR]
#   BUILD_DIR defaults to build/fuzz; it is configured from the fuzz preset
#   of CMakePresets.json when it has no build yet, and the fuzz targets are
#   built in it.
set -euo pipefail

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [BUILD_DIR]" >&2
  exit 2
fi
seconds=$1
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${2:-$root/build/fuzz}")

targets=(fuzz_read_line fuzz_number_parse fuzz_number_field fuzz_answers
         fuzz_talven fuzz_peldra2 fuzz_tovriga fuzz_map_line fuzz_register
         fuzz_image fuzz_area_image fuzz_plots fuzz_templates)

if [ ! -f "$build/build.ninja" ]; then
  (cd "$root" && cmake --preset fuzz -B "$build" >/dev/null)
fi
cmake --build "$build" --target "${targets[@]}"

work=$root/fuzz/corpus-run
mkdir -p "$work/artifacts"

# The longest input each target is given: the answer and number texts are
# short by nature; the files need room for lines over 32767 bytes, and the
# drawings for whole real-world files.
max_len() {
  case $1 in
    fuzz_number_parse | fuzz_answers) echo 1024 ;;
    fuzz_tovriga | fuzz_area_image) echo 262144 ;;
    *) echo 70000 ;;
  esac
}

# Copies the seeds of target $1 into folder $2.
gather_seeds() {
  local target=$1 into=$2 program="" file
  cp "$root/fuzz/corpus/$target"/* "$into"/ 2>/dev/null || true
  case $target in
    fuzz_talven) program=talven ;;
    fuzz_peldra2) program=peldra2 ;;
    fuzz_tovriga) program=tovriga ;;
    fuzz_area_image) program=area-image ;;
  esac
  if [ "$target" = fuzz_register ]; then
    cp "$root/examples/graves.csv" "$into/example" 2>/dev/null || true
  fi
  if [ "$target" = fuzz_templates ]; then
    for file in "$root"/gravesite/templates/*.html; do
      cp "$file" "$into/builtin-$(basename "$file")"
    done
  fi
  if [ "$target" = fuzz_image ]; then
    for file in "$root"/tests/images/*.png "$root"/tests/images/*.jpg \
                "$root"/tests/images/*.gif "$root/examples/b.png"; do
      cp "$file" "$into/picture-$(basename "$file")"
    done
  fi
  [ -n "$program" ] || return 0
  if [ -d "$root/tests/$program" ]; then
    find "$root/tests/$program" -type f -size -300k \
      ! -name '*.py' ! -name 'CMakeLists.txt' ! -name '.gitattributes' \
      ! -name '*.md' -print0 |
      while IFS= read -r -d '' file; do
        cp "$file" "$into/fixture-$(echo "$file" | md5sum | cut -c1-12)"
      done
  fi
  case $program in
    peldra2) cp "$root/examples/picdata.txt" "$into/example" ;;
    tovriga | area-image)
      cp "$root/examples/b.dxf" "$into/example"
      local shared=$root/../shared/corpus
      if [ -d "$shared" ]; then
        for file in "$shared"/*.dxf; do
          [ -f "$file" ] || continue
          cp "$file" "$into/shared-$(basename "$file")"
          sed 's/\r*$/\r/' "$file" >"$into/shared-crlf-$(basename "$file")"
        done
      fi
      ;;
  esac
}

failed=()
for target in "${targets[@]}"; do
  binary=$build/fuzz/$target
  log=$work/$target.log
  : >"$log"
  options=(-timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$target")"
           -artifact_prefix="$work/artifacts/$target-" -print_final_stats=1)
  [ -f "$root/fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")

  regressions=()
  if [ -d "$root/fuzz/regressions/$target" ]; then
    mapfile -t regressions < <(find "$root/fuzz/regressions/$target" -type f | sort)
  fi
  if [ ${#regressions[@]} -gt 0 ] &&
     ! "$binary" "${options[@]}" "${regressions[@]}" >>"$log" 2>&1; then
    echo "$target: a saved regression input fails again (see $log)"
    failed+=("$target")
    continue
  fi

  seeds=$work/seeds-$target
  rm -rf "$seeds"
  mkdir -p "$seeds" "$work/$target"
  gather_seeds "$target" "$seeds"
  if [ "$seconds" -eq 0 ]; then
    run=(-runs=0)
  else
    run=(-max_total_time="$seconds")
  fi
  # New inputs go to the first folder, which is kept between runs.
  if "$binary" "${options[@]}" "${run[@]}" "$work/$target" "$seeds" >>"$log" 2>&1; then
    echo "$target: no finding ($(find "$work/$target" -type f | wc -l) inputs kept)"
  else
    echo "$target: FINDING"
    grep -E 'ERROR|SUMMARY|check failed|runtime error|Test unit written' "$log" | head -n 8 | sed 's/^/  /'
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets with findings: ${failed[*]}"
  exit 1
fi
if [ "$seconds" -eq 0 ]; then
  echo "all ${#targets[@]} fuzz targets ran their regressions and seeds once, with no finding"
else
  echo "all ${#targets[@]} fuzz targets ran ${seconds} s each with no finding"
fi
