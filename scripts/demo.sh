#!/usr/bin/env bash
# The main job on the bundled example data: builds the programs, then in a
# scratch folder runs the picture pipeline (peldra2 on picdata.txt, then
# talven), draws the area's image b.png from the drawing b.dxf with
# area-image (600 x 400 pixels) and runs the image-map generator (tovriga
# on the drawing, its size questions answered from that image and the
# others from b-image-answers.txt), and shows what they wrote; then draws
# pictures of a few of the area's graves, makes their listing with
# make-picdata and runs the picture pipeline on it; then mapview checks the
# map against the area's image and writes the page build/demo/mapb.html;
# last, gravesite makes the area's web site in one command from a folder
# holding only the drawing, the register examples/graves.csv and the
# pictures: it draws the area's image (as area-image above), makes the map
# with each grave's plot as its area (as tovriga --plots) and the picture
# listing itself, and writes the site to build/demo/site. Both stay after
# the demo.
# Usage: bash scripts/demo.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh
cmake -S . -B build/default -G Ninja >/dev/null
cmake --build build/default --target talven peldra2 tovriga mapview \
  make-picdata gravesite area-image >/dev/null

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

# The area's image, drawn from its drawing at the size its map is made for.
"$bin/area-image/area-image" --width 600 -o b.png b.dxf
printf '\n--- b.png drawn by area-image from b.dxf, 600 x 400\n'

"$bin/tovriga/tovriga" --image b.png < "$root/examples/b-image-answers.txt"
printf '\n\n--- mapb.txt (the image map of area b)\n'
show mapb.txt

# Pictures of a few of the area's graves as a camera leaves them, named
# as peldra2 names pictures (lower case): with extra views, upright and
# across, and one stored lying whose Exif orientation shows it upright.
mkdir data
bash "$root/examples/make_pictures.sh" data
cd data
"$bin/make-picdata/make-picdata" . > picdata.txt
printf '\n\n--- picdata.txt made by make-picdata from those pictures\n'
show picdata.txt
"$bin/peldra2/peldra2"
"$bin/talven/talven"
printf '\n--- orientm.txt of those pictures\n'
show orientm.txt
rm picdata.txt orient.txt

cd "$scratch"
printf '\n--- mapview: the map checked against the image area-image drew\n'
mkdir -p "$root/build/demo"
"$bin/mapview/mapview" -o "$root/build/demo/mapb.html" mapb.txt b.png
printf '\nOpen %s in a browser to see the areas over the image.\n' \
  "$root/build/demo/mapb.html"

# Last, the whole web site in one command: a folder holding only the
# drawing, the register and the pictures. gravesite draws b.png (through
# area-image's code, 600 pixels wide as above), makes mapb.txt (through
# tovriga's code, the digits given with --digits, the size read from the
# image drawn, each grave label inside its plot's outline given that
# outline) and the picture listing (through make-picdata's, peldra2's and
# talven's) into it, then the site in build/demo/site, which stays after
# the demo.
mkdir one
cp b.dxf "$root/examples/graves.csv" data/*.jpg one/
printf '\n--- gravesite: the site of the example, in one command\n'
"$bin/gravesite/gravesite" --title "Example burial ground" --digits 3 \
  --plots --width 600 -o "$root/build/demo/site" one
printf '\nOpen %s in a browser to see the site.\n' \
  "$root/build/demo/site/index.html"
