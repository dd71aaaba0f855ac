"""Deterministic input generators for the benchmark harness.

Each generator writes one program's input into a folder, together with the
bytes (or, for tovriga, the line count and bytes) that a correct run must
write, so the harness can tell a fast wrong answer from a fast right one.
The same size and seed always give the same bytes: only Python's own
`random.Random` with a fixed seed is used, and numbers are formatted with
explicit digits, never through the locale.

Run by hand: python3 benchmarks/generate.py CASE SCALE FOLDER
(CASE talven, peldra2, tovriga, mapview, gravesite or gravesite-again (the
same folder, run over its site), or one of the first three with -lf for
its input with LF line ends, tovriga-area for a drawing of one real area,
area-image for the drawing of an area of 1,000 graves, or
gravesite-memory for 300,000 graves with a register row each, or
gravesite-one-grave for one grave with a million register rows; SCALE 1 for
the full size, 0.1 for a tenth).
"""

import json
import os
import random
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "support"))
import tinyjpeg  # noqa: E402 (the pictures the tests use too)

CRLF = b"\r\n"
LANDSCAPE = b"\xa3"  # byte 163
PORTRAIT = b"%"
VIEW_LETTERS = b"mnopqrstu"

FULL_PICTURES = 1_000_000
FULL_GRAVES = 100_000
AREA_GRAVES = 1_000  # a real area of the ground


class Output:
    """A file written through a large buffer."""

    def __init__(self, path):
        self.file = open(path, "wb", buffering=1 << 20)
        self.parts = []
        self.size = 0

    def line(self, data):
        self.parts.append(data)
        self.parts.append(CRLF)
        self.size += 1
        if self.size >= 65536:
            self.flush()

    def flush(self):
        self.file.write(b"".join(self.parts))
        self.parts = []
        self.size = 0

    def close(self):
        self.flush()
        self.file.close()


# ---- talven: orient.txt ---------------------------------------------------


def talven(folder, scale, seed=1):
    """orient.txt of FULL_PICTURES * scale pictures (name line, mark line),
    a third of the base pictures with one to three extra views; and
    expected-orientm.txt."""
    rng = random.Random(seed)
    pictures = int(FULL_PICTURES * scale)
    names = []  # (name, mark) in file order
    number = 0
    while len(names) < pictures:
        number += 1
        # The base name ends in a digit before ".jpg", so that no base name
        # is itself taken for an extra view.
        base = b"b%03d_grave%05d.jpg" % (number % 997, number)
        group = [base]
        if rng.random() < 1 / 3:
            top = rng.randrange(len(VIEW_LETTERS))
            letters = {top} | {rng.randrange(top + 1) for _ in range(2)}
            views = [base[:-4] + VIEW_LETTERS[i:i + 1] + base[-4:]
                     for i in sorted(letters)]
            rng.shuffle(views)
            # Extra views mostly follow their picture, some stand before it.
            group = views + group if rng.random() < 0.2 else group + views
        for name in group:
            names.append((name, LANDSCAPE if rng.random() < 0.6 else PORTRAIT))
    del names[pictures:]
    # The highest view letter of each base name, from the names that made
    # it into the listing.
    highest = {}
    for name, _ in names:
        letter = name[-5:-4]
        if len(letter) == 1 and letter in VIEW_LETTERS:
            base = name[:-5] + name[-4:]
            if highest.get(base, b"") < letter:
                highest[base] = letter
    source = Output(os.path.join(folder, "orient.txt"))
    expected = Output(os.path.join(folder, "expected-orientm.txt"))
    for name, mark in names:
        source.line(name)
        source.line(mark)
        letter = highest.get(name)
        digit = b"0" if letter is None else bytes(
            [letter[0] - ord("m") + ord("1")])
        expected.line(name)
        expected.line(mark + digit)
    source.close()
    expected.close()
    return {
        "input": "orient.txt",
        "reads": 2,
        "output": "orientm.txt",
        "expected": "expected-orientm.txt",
        "pictures": pictures,
        "bases_with_views": len(highest),
    }


# ---- peldra2: picdata.txt -------------------------------------------------

OTHER_LINES = [
    b"Comment: grave stone, north face",
    b"Taken 2003-05-12 10:14",
    b"JFIF standard 1.01, resolution 72 x 72 dpi",
    b"Camera: unknown",
    b"",
    b"Progressive, 3 components",
]


def peldra2(folder, scale, seed=2):
    """picdata.txt of FULL_PICTURES * scale pictures (name line, size line,
    one other line); and expected-orient.txt."""
    rng = random.Random(seed)
    pictures = int(FULL_PICTURES * scale)
    source = Output(os.path.join(folder, "picdata.txt"))
    expected = Output(os.path.join(folder, "expected-orient.txt"))
    for number in range(1, pictures + 1):
        # Five leading characters that the program drops, mixed case, and
        # now and then trailing blanks, which it strips.
        name = b"%04d %s%03d_Grave%05d.%s" % (
            number % 10000, b"AB"[number % 2:number % 2 + 1],
            number % 997, number, b"JPG" if number % 3 == 0 else b"jpg")
        blanks = b" " * (rng.random() < 0.1) * rng.randrange(1, 4)
        source.line(name + blanks)
        expected.line(name[5:].lower())
        # Mostly three and four digits, a few of two and five, so every
        # height position is taken.
        draw = rng.random()
        if draw < 0.02:
            width = rng.randrange(10, 100)
        elif draw < 0.30:
            width = rng.randrange(100, 1000)
        elif draw < 0.97:
            width = rng.randrange(1000, 10000)
        else:
            width = rng.randrange(10000, 20000)
        height = rng.randrange(10, 6000)
        source.line(b"jpeg image is %d x %d" % (width, height))
        expected.line(LANDSCAPE if width > height else PORTRAIT)
        source.line(rng.choice(OTHER_LINES))
    source.close()
    expected.close()
    return {
        "input": "picdata.txt",
        "reads": 1,
        "output": "orient.txt",
        "expected": "expected-orient.txt",
        "pictures": pictures,
    }


# ---- tovriga: b.dxf and its answers --------------------------------------

# The fiducials frame 1000 x 800 drawing units and the image is 4000 x 3200
# pixels, so both scales are exactly 4 and every pixel value below is exact.
FRAME_X, FRAME_Y = 1000, 800
IMAGE_W, IMAGE_H = 4000, 3200
SCALE = 4
DIGITS = 4
AREA = b"b"


def real(text):
    """A drawing value as the program holds it: parsed to a double, then
    rounded to a 4-byte real."""
    return struct.unpack("<f", struct.pack("<f", float(text)))[0]


def floor(value):
    whole = int(value)
    return whole - 1 if whole > value else whole


def store(value):
    """A value rounded to a 4-byte real."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def grave_line(label, first_x, second_x, first_y, height):
    """The expected map line for a centred label (code 72 1) whose number
    starts after its letter prefix (labels here are letters, digits,
    optional letter): code 10 is its start and code 11 its centre, so its
    end lies as far right of the centre as the start lies left of it."""
    left = floor(real(first_x) * SCALE)
    end_x = store(real(second_x) + (real(second_x) - real(first_x)))
    right = floor(end_x * SCALE) + 2
    top_y = store(real(first_y) + real(height))
    top = IMAGE_H - floor(top_y * SCALE) - 2
    bottom = IMAGE_H - floor(real(first_y) * SCALE)
    start = 0
    while not label[start:start + 1].isdigit():
        start += 1
    end = start
    while label[end:end + 1].isdigit():
        end += 1
    number = int(label[start:end])
    suffix = label[-1:].lower()
    if suffix < b"a":
        suffix = b""
    identifier = (AREA + label[:start]).lower() + (
        b"00000000" + b"%d" % number)[-DIGITS:] + suffix
    return b'<area coords="%d,%d,%d,%d" href="%s/%s.htm" alt="%s">' % (
        left, top, right, bottom, AREA, identifier, identifier.upper())


def tovriga(folder, scale, seed=3, full_graves=FULL_GRAVES):
    """b.dxf with full_graves * scale grave labels, their plots' outlines, a
    header, a layer table and two fiducials; answers.txt;
    expected-mapb.txt."""
    rng = random.Random(seed)
    graves = int(full_graves * scale)
    dxf = Output(os.path.join(folder, "b.dxf"))
    expected = Output(os.path.join(folder, "expected-mapb.txt"))

    def pair(code, value):
        dxf.line(b"%3d" % code)
        dxf.line(value)

    def coordinate(limit):
        return b"%d.%03d" % (rng.randrange(limit), rng.randrange(1000))

    pair(0, b"SECTION")
    pair(2, b"HEADER")
    for variable, values in ((b"$ACADVER", [(1, b"AC1009")]),
                             (b"$INSBASE", [(10, b"0.0"), (20, b"0.0"),
                                            (30, b"0.0")]),
                             (b"$EXTMIN", [(10, b"-10.0"), (20, b"-10.0")]),
                             (b"$EXTMAX", [(10, b"1010.0"), (20, b"810.0")]),
                             (b"$TEXTSIZE", [(40, b"0.2")])):
        pair(9, variable)
        for code, value in values:
            pair(code, value)
    pair(0, b"ENDSEC")
    pair(0, b"SECTION")
    pair(2, b"TABLES")
    pair(0, b"TABLE")
    pair(2, b"LAYER")
    pair(70, b"     4")
    for layer, colour in ((b"0", 7), (b"FIDUCIALS", 1), (b"GRAVES", 7),
                          (b"OUTLINES", 3)):
        pair(0, b"LAYER")
        pair(2, layer)
        pair(70, b"     0")
        pair(62, b"%6d" % colour)
        pair(6, b"CONTINUOUS")
    pair(0, b"ENDTAB")
    pair(0, b"ENDSEC")
    pair(0, b"SECTION")
    pair(2, b"ENTITIES")
    for x, y in ((b"0.0", b"0.0"), (b"%d.0" % FRAME_X, b"%d.0" % FRAME_Y)):
        pair(0, b"POINT")
        pair(8, b"FIDUCIALS")
        pair(10, x)
        pair(20, y)
        pair(30, b"0.0")
    lines = 0
    for number in range(1, graves + 1):
        if rng.random() < 0.03:
            label = rng.choice((b"ROAD", b"PATH", b"CHAPEL", b"WELL"))
        else:
            label = b"%s%d%s" % (
                rng.choice((b"", b"B", b"C", b"NB")),
                rng.randrange(1, 10000),
                rng.choice((b"", b"", b"A", b"B", b"C")))
        first_x = coordinate(FRAME_X - 10)
        first_y = coordinate(FRAME_Y - 20)
        height = rng.choice((b"0.5", b"0.75", b"1.2"))
        second_x = b"%d.%03d" % (int(first_x.split(b".")[0]) + 1,
                                 rng.randrange(1000))
        pair(0, b"TEXT")
        pair(8, b"GRAVES")
        pair(10, first_x)
        pair(20, first_y)
        pair(30, b"0.0")
        pair(40, height)
        pair(1, label)
        pair(72, b"     1")
        pair(11, second_x)
        pair(21, first_y)
        pair(31, b"0.0")
        if any(c in b"0123456789" for c in label):
            expected.line(grave_line(label, first_x, second_x, first_y,
                                     height))
            lines += 1
        # The grave's plot: a closed outline around its label, a little
        # beyond its ends, below its baseline and above its top.
        end_x = 2 * float(second_x) - float(first_x)
        left, right = float(first_x) - 0.2, end_x + 0.2
        bottom, top = float(first_y) - 0.2, float(first_y) + float(height) + 0.2
        pair(0, b"LWPOLYLINE")
        pair(8, b"OUTLINES")
        pair(90, b"     4")
        pair(70, b"     1")
        for x, y in ((left, bottom), (right, bottom), (right, top),
                     (left, top)):
            pair(10, b"%.3f" % x)
            pair(20, b"%.3f" % y)
    pair(0, b"ENDSEC")
    pair(0, b"EOF")
    dxf.close()
    expected.close()
    # Data path, area, digits, image width, image height: one per line.
    with open(os.path.join(folder, "answers.txt"), "wb") as answers:
        answers.write(b"\r\n" + AREA + b"\r\n%d\r\n%d\r\n%d\r\n" % (
            DIGITS, IMAGE_W, IMAGE_H))
    return {
        "input": "b.dxf",
        "reads": 2,
        "stdin": "answers.txt",
        "output": "mapb.txt",
        "expected": "expected-mapb.txt",
        "graves": graves,
        "map_lines": lines,
    }


# ---- mapview: a map file and its image ------------------------------------

MAP_W, MAP_H = 4000, 3200
IMAGE_BYTES = 5 * 1000 * 1000


def png_of_size(width, height, size, rng, marks=None):
    """A valid RGB PNG of width x height whose file is about `size` bytes:
    each row starts with random bytes, which do not compress, and ends in
    zeros, which all but vanish; with a white pixel at each x of
    marks[y], a label for each area, so that none lies on blank image."""
    raw_row = 3 * width
    noisy = max(1, min(raw_row, size // height))
    compressor = zlib.compressobj(1)
    parts = []
    for y in range(height):
        row = bytearray(rng.randbytes(noisy) + bytes(raw_row - noisy))
        for x in (marks or {}).get(y, ()):
            row[3 * x:3 * x + 3] = b"\xff\xff\xff"
        parts.append(compressor.compress(b"\x00" + row))
    parts.append(compressor.flush())
    data = b"".join(parts)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0,
                                       0)) +
            chunk(b"IDAT", data) + chunk(b"IEND", b""))


def mapview(folder, scale, seed=4):
    """mapb.txt with FULL_GRAVES * scale area lines as tovriga writes them,
    one per cell of a grid over a 4000 x 3200 image, with 1% of them
    overlapping a neighbour, sharing a link or reaching out of the image;
    b.png of about 5 MB (a tenth at a tenth) with a label pixel in each
    area."""
    rng = random.Random(seed)
    areas = int(FULL_GRAVES * scale)
    columns = 320
    cell_w, cell_h = MAP_W // columns, 10
    rows = (areas + columns - 1) // columns
    cell_h = min(cell_h, MAP_H // rows)
    out = Output(os.path.join(folder, "mapb.txt"))
    overlapping = shared = outside = 0
    marks = {}
    for number in range(areas):
        row, column = divmod(number, columns)
        left, top = column * cell_w + 1, row * cell_h + 1
        right, bottom = left + cell_w - 3, top + cell_h - 3
        link_number = number + 1
        draw = rng.random()
        if draw < 0.003 and column < columns - 1:
            right += cell_w  # into the next cell's area
            overlapping += 2
        elif draw < 0.006 and number > 0:
            link_number = number  # the link of the area before
            shared += 2
        elif draw < 0.01 and column == columns - 1:
            right = MAP_W + 5
            outside += 1
        marks.setdefault(top + 2, []).append(left + 2)
        label = b"B%05d%s" % (link_number, b"A" if link_number % 7 == 0 else b"")
        if number % 1000 == 999:
            label += b"&amp;"  # an escaped label now and then
        out.line(b'<area coords="%d,%d,%d,%d" href="b/%s.htm" alt="%s">' % (
            left, top, right, bottom, label.lower(), label))
    out.close()
    with open(os.path.join(folder, "b.png"), "wb") as image:
        image.write(png_of_size(MAP_W, MAP_H, int(IMAGE_BYTES * scale), rng,
                                marks))
    return {
        "inputs": ["mapb.txt", "b.png"],
        "args": ["mapb.txt", "b.png"],
        "output": "mapb.html",
        "apart": ["decode_image", "b.png"],  # the image's decoding
        "areas": areas,
    }


# ---- gravesite: a data folder of many areas ---------------------------------

SITE_AREAS = 26
SITE_GRAVES = 5000  # per area
SITE_PICTURES = 20_000
FIRST_NAMES = [b"Ann", b"Bo", b"Cy", b"Dora", b"Ezra", b"Fay", b"Gus",
               b"Hana", b"Ida", b"Jon", b"Karl", b"Lena", b"\xc3\x89lise"]
LAST_NAMES = [b"Lee", b"Weber", b"Carrow", b"Abernethy", b"Fournier",
              b"Lowell", b"M\xc3\xbcller", b"Novak", b"O'Hara", b"Park"]


def gravesite(folder, scale, seed=5):
    """A data folder of SITE_AREAS areas of SITE_GRAVES * scale graves
    each: map<a>.txt as tovriga writes it over a 2000 x 1500 image <a>.png,
    graves.csv with one row a grave, none for one in ten and two for
    another one in ten, and
    SITE_PICTURES * scale pictures in orientm.txt and in the folder: a
    picture for one grave in ten, and for two in seven of those one or two
    extra views."""
    rng = random.Random(seed)
    graves = int(SITE_GRAVES * scale)
    columns = 100
    image = png_of_size(2000, 1500, 2000, rng)
    register = Output(os.path.join(folder, "graves.csv"))
    register.line(b"grave,name,born,died,notes")
    listing = Output(os.path.join(folder, "orientm.txt"))
    landscape, portrait = tinyjpeg.jpeg(64, 48), tinyjpeg.jpeg(48, 64)
    pictures = 0
    wanted = int(SITE_PICTURES * scale)
    inputs = ["graves.csv", "orientm.txt"]
    for area in b"abcdefghijklmnopqrstuvwxyz"[:SITE_AREAS]:
        letter = bytes([area])
        name = "map%s.txt" % letter.decode()
        inputs += [name, letter.decode() + ".png"]
        with open(os.path.join(folder, letter.decode() + ".png"), "wb") as f:
            f.write(image)
        out = Output(os.path.join(folder, name))
        for number in range(1, graves + 1):
            row, column = divmod(number - 1, columns)
            left, top = column * 20 + 2, row * 12 + 2
            identifier = letter + b"%05d" % number
            out.line(b'<area coords="%d,%d,%d,%d" href="%s/%s.htm" alt="%s">'
                     % (left, top, left + 15, top + 8, letter, identifier,
                        identifier.upper()))
            for _ in range(rng.choice((0, 1, 1, 1, 1, 1, 1, 1, 1, 2))):
                register.line(b"%s,\"%s, %s\",%d,%d,%s" % (
                    identifier, rng.choice(LAST_NAMES),
                    rng.choice(FIRST_NAMES), rng.randrange(1850, 1950),
                    rng.randrange(1950, 2020),
                    b"" if rng.random() < 0.7 else b"Row %d." % row))
            if number % 10 or pictures >= wanted:
                continue
            views = min(rng.choice((0, 0, 0, 0, 0, 1, 2)), wanted - pictures - 1)
            for letter_number in range(-1, views):
                wide = rng.random() < 0.6
                picture = identifier + (
                    b"" if letter_number < 0 else VIEW_LETTERS[
                        letter_number:letter_number + 1]) + b".jpg"
                listing.line(picture)
                listing.line((LANDSCAPE if wide else PORTRAIT) +
                             (b"%d" % views if letter_number < 0 else b"0"))
                with open(os.path.join(folder, picture.decode()), "wb") as f:
                    f.write(landscape if wide else portrait)
                pictures += 1
        out.close()
    register.close()
    listing.close()
    return {
        "inputs": inputs,
        "args": ["."],
        "output": "site",
        "floor": ["cp", "-r", "site", "copy"],
        "pages": SITE_AREAS * (graves + 1) + 2,
        "pictures": pictures,
    }


MEMORY_AREAS = 12
MEMORY_GRAVES = 300_000  # in all, a register row each


def gravesite_memory(folder, scale, seed=6):
    """A data folder for the site's peak memory: MEMORY_GRAVES * scale
    graves in MEMORY_AREAS areas without images (a blank canvas each),
    graves.csv with one row a grave, no pictures: 32 MB of maps and
    register at full size."""
    rng = random.Random(seed)
    per_area = int(MEMORY_GRAVES * scale) // MEMORY_AREAS
    columns = 200
    register = Output(os.path.join(folder, "graves.csv"))
    register.line(b"grave,name,born,died,notes")
    inputs = ["graves.csv"]
    for area in b"abcdefghijklmnopqrstuvwxyz"[:MEMORY_AREAS]:
        letter = bytes([area])
        name = "map%s.txt" % letter.decode()
        inputs.append(name)
        out = Output(os.path.join(folder, name))
        for number in range(1, per_area + 1):
            row, column = divmod(number - 1, columns)
            left, top = column * 20 + 2, row * 12 + 2
            identifier = letter + b"%06d" % number
            out.line(b'<area coords="%d,%d,%d,%d" href="%s/%s.htm" alt="%s">'
                     % (left, top, left + 15, top + 8, letter, identifier,
                        identifier.upper()))
            register.line(b"%s,\"%s, %s\",%d,%d,%s" % (
                identifier, rng.choice(LAST_NAMES), rng.choice(FIRST_NAMES),
                rng.randrange(1850, 1950), rng.randrange(1950, 2020),
                b"" if rng.random() < 0.7 else b"Row %d." % row))
        out.close()
    register.close()
    return {
        "inputs": inputs,
        "args": ["."],
        "output": "site",
        "floor": ["cp", "-r", "site", "copy"],
        "pages": MEMORY_AREAS * (per_area + 1) + 2,
        "pictures": 0,
    }


ONE_GRAVE_ROWS = 1_000_000


def gravesite_one_grave(folder, scale, seed=8):
    """A data folder of one area with one grave and ONE_GRAVE_ROWS * scale
    register rows for it (some 80 MB at full size): every list that grows
    with the register's rows lies on that grave's page, in its area's
    label and in the search page."""
    rng = random.Random(seed)
    with open(os.path.join(folder, "mapb.txt"), "wb") as f:
        f.write(b'<area coords="2,2,17,10" href="b/bb001.htm" alt="BB001">'
                b"\r\n")
    register = Output(os.path.join(folder, "graves.csv"))
    register.line(b"grave,name,born,died,notes")
    for number in range(int(ONE_GRAVE_ROWS * scale)):
        register.line(b"bb001,\"%s, %s\",%d,%d,Row %d of the plot to the %s." % (
            rng.choice(LAST_NAMES), rng.choice(FIRST_NAMES),
            rng.randrange(1850, 1950), rng.randrange(1950, 2020), number,
            rng.choice((b"north", b"south", b"east", b"west"))))
    register.close()
    return {
        "inputs": ["mapb.txt", "graves.csv"],
        "args": ["."],
        "output": "site",
        "floor": ["cp", "-r", "site", "copy"],
        "pages": 1 + 1 + 2,
        "pictures": 0,
    }


# ---- gravesite's picture copies: camera-sized pictures ----------------------

CAMERA_PICTURES = 1000


def gravesite_pictures(folder, scale, again=False):
    """One area of CAMERA_PICTURES * scale graves, each with a picture of
    4000 x 3000 as a camera takes it (a JPEG of about 4 MB, noise over a
    gradient, made once by ImageMagick's convert and hard-linked under every
    grave's name), a map over a 2000 x 1500 image and a register row each.
    The first-run case removes the cache of copies before each run, so
    every run makes them all; the second-run case (`again`) keeps it, so
    its runs make none."""
    rng = random.Random(7)
    graves = max(1, int(CAMERA_PICTURES * scale))
    camera = os.path.join(folder, "camera.jpeg")
    subprocess.run(["convert", "-size", "4000x3000",
                    "gradient:#8a9a7b-#c9c1b0", "-attenuate", "0.6",
                    "+noise", "Gaussian", "-quality", "90",
                    "-sampling-factor", "2x2", camera], check=True)
    with open(os.path.join(folder, "p.png"), "wb") as f:
        f.write(png_of_size(2000, 1500, 2000, rng))
    out = Output(os.path.join(folder, "mapp.txt"))
    register = Output(os.path.join(folder, "graves.csv"))
    register.line(b"grave,name,born")
    listing = Output(os.path.join(folder, "orientm.txt"))
    for number in range(1, graves + 1):
        row, column = divmod(number - 1, 40)
        left, top = column * 48 + 4, row * 30 + 4
        identifier = b"p%04d" % number
        out.line(b'<area coords="%d,%d,%d,%d" href="p/%s.htm" alt="%s">' % (
            left, top, left + 30, top + 12, identifier, identifier.upper()))
        register.line(b"%s,\"%s, %s\",%d" % (
            identifier, rng.choice(LAST_NAMES), rng.choice(FIRST_NAMES),
            rng.randrange(1850, 1950)))
        listing.line(identifier + b".jpg")
        listing.line(LANDSCAPE + b"0")
        os.link(camera, os.path.join(folder, identifier.decode() + ".jpg"))
    for f in (out, register, listing):
        f.close()
    return {
        "inputs": ["mapp.txt", "p.png", "graves.csv", "orientm.txt"] +
                  ["p%04d.jpg" % n for n in range(1, graves + 1)],
        "args": ["."],
        "output": "site" if again else ".site.cache",
        "site": "site",
        "floor": ["cp", "-r", "site", "copy"],
        "pages": graves + 1 + 2,
        "pictures": graves * 3,  # each with copies at 640 and 1280 wide
    }


def with_lf(generator):
    """The same inputs with every CR LF of the program's input file made LF
    alone, as a Linux program writes them; the expected output stays."""
    def generate_lf(folder, scale):
        info = generator(folder, scale)
        path = os.path.join(folder, info["input"])
        with open(path, "rb") as crlf:
            data = crlf.read()
        with open(path, "wb") as lf:
            lf.write(data.replace(CRLF, b"\n"))
        return info
    return generate_lf


def tovriga_plots(folder, scale):
    """The big drawing, mapped with --plots: each label inside its plot's
    outline gets it, unless plots pile up (the labels lie at random), so
    only the count of the map's lines is known."""
    info = tovriga(folder, scale)
    info["args"] = ["--plots"]
    info["expected_lines"] = info.pop("map_lines")
    del info["expected"]
    return info


def tovriga_area(folder, scale):
    """The drawing of one real area: AREA_GRAVES * scale labels, made as
    the big drawing is."""
    return tovriga(folder, scale, full_graves=AREA_GRAVES)


# The drawing of a burial-ground area of 1,000 graves (from the project's
# corpus; not from a CAD program), drawn 2,000 pixels wide.
CEMETERY = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                        "synthetic-cemetery-1k.dxf")
AREA_IMAGE_WIDTH = 2000


def area_image(folder, scale):
    """CEMETERY with the first `scale` of its grave outlines (LWPOLYLINE)
    and labels (TEXT) in model space, and all the rest: the fiducials,
    paths, trees, tables and blocks. Its image at AREA_IMAGE_WIDTH; the
    yardstick draws the same drawing at the same size through ezdxf."""
    with open(CEMETERY, "rb") as f:
        lines = f.read().split(CRLF)
    pairs = [(lines[i], lines[i + 1]) for i in range(0, len(lines) - 1, 2)]
    kinds = (b"LWPOLYLINE", b"TEXT")
    section = b""
    entities = []  # (section, type, pairs)
    for i, (code, value) in enumerate(pairs):
        if code.strip() == b"0":
            entities.append((section, value, [(code, value)]))
        elif entities:
            entities[-1][2].append((code, value))
        if code.strip() == b"2" and entities and entities[-1][1] == b"SECTION":
            section = value
    graves = sum(1 for s, t, _ in entities if s == b"ENTITIES" and t in kinds)
    keep = round(graves * scale)
    seen = 0
    with open(os.path.join(folder, "area.dxf"), "wb") as out:
        for s, t, entity in entities:
            if s == b"ENTITIES" and t in kinds:
                seen += 1
                if seen > keep:
                    continue
            for code, value in entity:
                out.write(code + CRLF + value + CRLF)
    yardstick = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                             "..", "tests", "area-image", "yardstick.py")
    return {
        "input": "area.dxf",
        "reads": 2,
        "args": ["--width", str(AREA_IMAGE_WIDTH), "area.dxf"],
        "output": "area.png",
        "png": True,
        "entities": len(entities) - graves + keep,
        "yardstick": ["/usr/bin/python3", yardstick, "area.dxf",
                      str(AREA_IMAGE_WIDTH), "ezdxf.png"],
    }


GENERATORS = {"talven": talven, "peldra2": peldra2, "tovriga": tovriga}
GENERATORS.update({f"{name}-lf": with_lf(generator)
                   for name, generator in list(GENERATORS.items())})
GENERATORS["mapview"] = mapview
GENERATORS["gravesite"] = gravesite
GENERATORS["gravesite-memory"] = gravesite_memory
GENERATORS["gravesite-one-grave"] = gravesite_one_grave
GENERATORS["tovriga-area"] = tovriga_area
GENERATORS["tovriga-plots"] = tovriga_plots
GENERATORS["area-image"] = area_image


def gravesite_again(folder, scale):
    """gravesite's folder, run over the site it made: each run after the
    first finds every page and picture as it was."""
    return dict(gravesite(folder, scale), keep_output=True)


GENERATORS["gravesite-again"] = gravesite_again
GENERATORS["gravesite-pictures"] = gravesite_pictures
GENERATORS["gravesite-pictures-again"] = (
    lambda folder, scale: gravesite_pictures(folder, scale, again=True))


def generate(case, scale, folder):
    """Writes the inputs of `case` at `scale` into `folder` unless the folder
    already holds those of the same generator, size and seed; gives the
    description of the inputs (file names, counts)."""
    generator = b""
    for source in (__file__, tinyjpeg.__file__):
        with open(source, "rb") as f:
            generator += f.read()
    stamp = {"case": case, "scale": scale, "generator": hash_bytes(generator)}
    stamp_path = os.path.join(folder, "stamp.json")
    try:
        with open(stamp_path) as old:
            kept = json.load(old)
        if kept["stamp"] == stamp:
            return kept["info"]
    except (OSError, ValueError, KeyError):
        pass
    os.makedirs(folder, exist_ok=True)
    info = GENERATORS[case](folder, scale)
    with open(stamp_path, "w") as new:
        json.dump({"stamp": stamp, "info": info}, new)
    return info


def hash_bytes(data):
    import hashlib
    return hashlib.sha256(data).hexdigest()


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in GENERATORS:
        sys.exit(__doc__)
    print(json.dumps(generate(sys.argv[1], float(sys.argv[2]), sys.argv[3])))
