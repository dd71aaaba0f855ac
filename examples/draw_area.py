"""Draws the picture of an area from its drawing: the part between the two
fiducials, at the size the map is made for, with every LINE entity and every
TEXT label where tovriga's map puts its rectangle. Standard library only, so
the picture can be made again anywhere and comes out byte for byte the same.

Usage: python3 examples/draw_area.py DRAWING WIDTH HEIGHT PICTURE
       (the demo's: examples/b.dxf 600 400 examples/b.png)

The pixel mapping is tovriga's: column floor((x - x0) * width / (x1 - x0)),
row height - floor((y - y0) * height / (y1 - y0)), with the scales rounded to
4-byte reals as tovriga holds them. A label fills the pixels of its map
rectangle less the 2-pixel margins tovriga adds on the right and at the top:
from its first alignment point to its second across, from its baseline to
its height up, in a blocky font of 4 x 6 cells that scales to the box.
"""

import math
import struct
import sys
import zlib

BACKGROUND = (250, 247, 238)
LAYER_COLOURS = {b"OUTLINES": (150, 150, 150), b"PATHS": (190, 160, 110)}
OTHER_LINES = (120, 120, 120)
LABEL = (25, 25, 35)

# 4 x 6 glyphs, one string of 4 characters per row, "#" for ink.
FONT = {
    "0": [".##.", "#..#", "#.##", "##.#", "#..#", ".##."],
    "1": [".#..", "##..", ".#..", ".#..", ".#..", "###."],
    "2": [".##.", "#..#", "..#.", ".#..", "#...", "####"],
    "3": ["###.", "...#", ".##.", "...#", "...#", "###."],
    "4": ["..#.", ".##.", "#.#.", "####", "..#.", "..#."],
    "5": ["####", "#...", "###.", "...#", "...#", "###."],
    "6": [".##.", "#...", "###.", "#..#", "#..#", ".##."],
    "7": ["####", "...#", "..#.", ".#..", ".#..", ".#.."],
    "8": [".##.", "#..#", ".##.", "#..#", "#..#", ".##."],
    "9": [".##.", "#..#", "#..#", ".###", "...#", ".##."],
    "A": [".##.", "#..#", "#..#", "####", "#..#", "#..#"],
    "B": ["###.", "#..#", "###.", "#..#", "#..#", "###."],
    "C": [".###", "#...", "#...", "#...", "#...", ".###"],
    "D": ["###.", "#..#", "#..#", "#..#", "#..#", "###."],
    "E": ["####", "#...", "###.", "#...", "#...", "####"],
    "G": [".###", "#...", "#.##", "#..#", "#..#", ".###"],
    "I": ["###.", ".#..", ".#..", ".#..", ".#..", "###."],
    "K": ["#..#", "#.#.", "##..", "#.#.", "#..#", "#..#"],
    "L": ["#...", "#...", "#...", "#...", "#...", "####"],
    "N": ["#..#", "##.#", "#.##", "#..#", "#..#", "#..#"],
    "O": [".##.", "#..#", "#..#", "#..#", "#..#", ".##."],
    "R": ["###.", "#..#", "###.", "#.#.", "#..#", "#..#"],
    "S": [".###", "#...", ".##.", "...#", "...#", "###."],
    "T": ["####", ".#..", ".#..", ".#..", ".#..", ".#.."],
    "W": ["#..#", "#..#", "#..#", "#.##", "##.#", "#..#"],
    "Y": ["#..#", "#..#", ".##.", ".#..", ".#..", ".#.."],
    "a": ["....", ".##.", "...#", ".###", "#..#", ".###"],
    "b": ["#...", "#...", "###.", "#..#", "#..#", "###."],
    " ": ["....", "....", "....", "....", "....", "...."],
}
UNKNOWN = ["####", "#..#", "#..#", "#..#", "#..#", "####"]


def real(value):
    """A value rounded to a 4-byte real, as tovriga stores it."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def read_entities(data):
    """The entities of a drawing: (type, [(code, value)]) in file order."""
    lines = data.replace(b"\r\n", b"\n").split(b"\n")
    entities = []
    for i in range(0, len(lines) - 1, 2):
        code, value = int(lines[i].strip() or b"0"), lines[i + 1]
        if code == 0:
            entities.append((value, []))
        elif entities:
            entities[-1][1].append((code, value))
    return entities


class Picture:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.rows = [bytearray(bytes(BACKGROUND) * width)
                     for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][3 * x:3 * x + 3] = bytes(colour)

    def line(self, x0, y0, x1, y1, colour):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        error = dx + dy
        while True:
            self.put(x0, y0, colour)
            if x0 == x1 and y0 == y1:
                return
            twice = 2 * error
            if twice >= dy:
                error += dy
                x0 += sx
            if twice <= dx:
                error += dx
                y0 += sy

    def text(self, label, left, top, right, bottom, colour):
        """`label` filling columns left..right-1 and rows top..bottom-1."""
        glyphs = [FONT.get(c, UNKNOWN) for c in label]
        units = 5 * len(glyphs) - 1  # a blank column between glyphs
        if units <= 0 or right <= left or bottom <= top:
            return
        for y in range(top, bottom):
            v = (y - top) * 6 // (bottom - top)
            for x in range(left, right):
                u = (x - left) * units // (right - left)
                glyph, column = divmod(u, 5)
                if column < 4 and glyphs[glyph][v][column] == "#":
                    self.put(x, y, colour)

    def png(self):
        raw = b"".join(b"\x00" + bytes(row) for row in self.rows)

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body)))
        return (b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", self.width,
                                           self.height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def draw(data, width, height):
    entities = read_entities(data)
    points = [dict(pairs) for kind, pairs in entities if kind == b"POINT"]
    if len(points) != 2:
        sys.exit(f"the drawing has {len(points)} POINT entities, not 2")
    xs = sorted(real(float(p.get(10, b"0"))) for p in points)
    ys = sorted(real(float(p.get(20, b"0"))) for p in points)
    scale_x = real(width / (xs[1] - xs[0]))
    scale_y = real(height / (ys[1] - ys[0]))

    def column(x):
        return math.floor((real(x) - xs[0]) * scale_x)

    def row(y):
        return height - math.floor((real(y) - ys[0]) * scale_y)

    picture = Picture(width, height)
    for kind, pairs in entities:
        values = dict(pairs)
        if kind == b"LINE":
            colour = LAYER_COLOURS.get(values.get(8), OTHER_LINES)
            picture.line(column(float(values[10])), row(float(values[20])),
                         column(float(values[11])), row(float(values[21])),
                         colour)
        elif kind == b"TEXT":
            label = values.get(1, b"").decode("latin-1")
            x, y = float(values[10]), float(values[20])
            size = float(values.get(40, b"1"))
            top = row(real(real(y) + real(size)))
            bottom = row(y)
            left = column(x)
            if 11 in values:
                right = column(float(values[11]))
            else:  # no second point: the font's own width
                right = left + round((5 * len(label) - 1) *
                                     (bottom - top) / 6)
            picture.text(label, left, top, right, bottom, LABEL)
    return picture.png()


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as source:
        data = source.read()
    png = draw(data, int(sys.argv[2]), int(sys.argv[3]))
    with open(sys.argv[4], "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
