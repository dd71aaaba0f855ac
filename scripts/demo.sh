#!/usr/bin/env bash
# The main job on the bundled example data: builds the programs, then in a
# scratch folder runs the picture pipeline (peldra2 on picdata.txt, then
# talven) and the image-map generator (tovriga on the drawing b.dxf, its
# questions answered from b-answers.txt), and shows what they wrote; last,
# mapview checks the map against the area's image examples/b.png and writes
# the page build/demo/mapb.html, which stays after the demo.
# Usage: bash scripts/demo.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh
cmake -S . -B build/default -G Ninja >/dev/null
cmake --build build/default --target talven peldra2 tovriga mapview >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp examples/picdata.txt examples/b.dxf examples/b.png "$scratch"/
cd "$scratch"
bin=$root/build/default

show() {  # a file of CR LF lines, with byte 163 shown as M-#
  tr -d '\r' < "$1" | cat -v
}

"$bin/peldra2/peldra2"
"$bin/talven/talven"
printf '\n--- orientm.txt (picture name, then mark and view digit; M-# is the landscape mark, byte 163)\n'
show orientm.txt

"$bin/tovriga/tovriga" < "$root/examples/b-answers.txt"
printf '\n\n--- mapb.txt (the image map of area b)\n'
show mapb.txt

printf '\n--- mapview: the map checked against examples/b.png\n'
mkdir -p "$root/build/demo"
"$bin/mapview/mapview" -o "$root/build/demo/mapb.html" mapb.txt b.png
printf '\nOpen %s in a browser to see the areas over the image.\n' \
  "$root/build/demo/mapb.html"
