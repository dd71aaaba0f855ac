#!/usr/bin/env bash
# The main job on the bundled example data: builds the programs, then in a
# scratch folder runs the picture pipeline (peldra2 on picdata.txt, then
# talven) and the image-map generator (tovriga on the drawing b.dxf, its
# questions answered from b-answers.txt), and shows what they wrote.
# Usage: bash scripts/demo.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh
cmake -S . -B build/default -G Ninja >/dev/null
cmake --build build/default --target talven peldra2 tovriga >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp examples/picdata.txt examples/b.dxf "$scratch"/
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
