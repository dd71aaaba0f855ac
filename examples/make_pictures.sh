#!/usr/bin/env bash
# Draws the example's grave pictures into FOLDER with ImageMagick's convert:
# a headstone on grass under a sky, named after graves of the example area
# b as peldra2 names pictures (lower case). bb001 has two extra views, m
# upright and n across; bb002 is upright; b012 was taken upright and is
# stored lying with the Exif orientation that says so, as cameras do;
# chapel.jpg belongs to no grave.
# Usage: bash examples/make_pictures.sh FOLDER
set -euo pipefail
folder=${1:?usage: make_pictures.sh FOLDER}
mkdir -p "$folder"

# picture NAME WIDTH HEIGHT STONE_COLOUR [convert options...]
picture() {
  local name=$1 width=$2 height=$3 stone=$4
  shift 4
  local ground=$((height * 2 / 3))
  local left=$((width * 3 / 8)) right=$((width * 5 / 8))
  local top=$((height / 4))
  convert -size "${width}x${height}" gradient:'#9cc3e6-#e8f1f8' \
    -fill '#5d8a3a' -draw "rectangle 0,$ground $width,$height" \
    -fill "$stone" -stroke '#555555' -strokewidth 2 \
    -draw "roundrectangle $left,$top $right,$((ground + height / 20)) 24,24" \
    -fill none -draw "line $((left + 20)),$((top + 40)) $((right - 20)),$((top + 40))" \
    "$@" -quality 85 "$folder/$name"
}

picture bb001.jpg 640 480 '#b9b4aa'
picture bb001m.jpg 480 640 '#b9b4aa'
picture bb001n.jpg 800 600 '#a9a49a'
picture bb002.jpg 480 640 '#8f969c'
picture bb022.jpg 640 480 '#c7bda8'
# Stored lying, shown upright: turned a quarter clockwise, and an Exif
# block with orientation 6 (turn a quarter clockwise to show) put in
# after the JPEG's first two bytes.
picture b012.jpg 480 640 '#9a8f86' -rotate -90
python3 - "$folder/b012.jpg" <<'PY'
import struct, sys
path = sys.argv[1]
data = open(path, "rb").read()
entry = struct.pack(">HHIHH", 0x0112, 3, 1, 6, 0)
tiff = b"MM\x00\x2a" + struct.pack(">IH", 8, 1) + entry + b"\0" * 4
body = b"Exif\0\0" + tiff
exif = b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body
open(path, "wb").write(data[:2] + exif + data[2:])
PY
picture chapel.jpg 640 480 '#d8d0c0'
