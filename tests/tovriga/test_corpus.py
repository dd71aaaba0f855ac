"""Real drawings from CAD programs, each made runnable (CR LF line ends, its
own POINT entities taken out, two fiducials put at opposite corners of its
extents) and run end to end. The lines expected come from a model of the
grave-number search written here from the rules, independent of the
program; and each map is held byte for byte, rectangles included, as
corpus-maps/ keeps it."""

import decimal
import hashlib
import os
import re
import unittest

from drawings import Case, answers, map_lines, pairs, read_area, report, run

HERE = os.path.dirname(os.path.abspath(__file__))
COPIES = os.path.join(HERE, "corpus")
MAPS = os.path.join(HERE, "corpus-maps")
# Beside the repository; not part of it (its source states no licence).
SHARED = os.path.normpath(os.path.join(HERE, "..", "..", "..", "shared",
                                       "corpus"))

WIDTH, HEIGHT = 800, 600


class Failure(Exception):
    """A failure the program reports, by its text."""


def _is_digit(byte):
    return 48 <= byte <= 57


def parse_number(data):
    """The value of the number at the start of `data`, or Failure."""
    at, end = 0, len(data)
    while at < end and data[at] in b" \t\n":
        at += 1
    if at < end and data[at] == ord("&"):
        at += 1
        base, digits = 8, "01234567"
        if at < end and data[at] in b"Hh":
            base, digits, at = 16, "0123456789abcdef", at + 1
        elif at < end and data[at] in b"Oo":
            at += 1
        start, value = at, 0
        while (at < end and at - start < 255 and
               chr(data[at]).lower() in digits):
            value = value * base + int(chr(data[at]), 16)
            at += 1
        if value <= 0xFFFF:
            return float(value - 0x10000 if value >= 0x8000 else value)
        value &= 0xFFFFFFFF
        return float(value - (1 << 32) if value >= (1 << 31) else value)

    end = min(end, at + 255)

    def skip(i):
        while i < end and data[i] in b" \t\n\r":
            i += 1
        return i

    first = at
    at = skip(at)
    negative = False
    if at < end and data[at] in b"+-":
        negative = data[at] == ord("-")
        at = skip(at + 1)
    mantissa, scale, point, plain = "", 0, False, True
    while at < end:
        if _is_digit(data[at]):
            mantissa += chr(data[at])
            scale -= 1 if point else 0
        elif data[at] == ord(".") and not point:
            point, plain = True, False
        else:
            break
        at = skip(at + 1)
    exponent = 0
    if (mantissa or point) and at < end and data[at] in b"EeDd":
        after = skip(at + 1)
        if after < end and (data[after] in b"+-" or _is_digit(data[after])):
            plain = False
            sign = 1
            if data[after] in b"+-":
                sign = -1 if data[after] == ord("-") else 1
                after = skip(after + 1)
            digits = ""
            while after < end and _is_digit(data[after]):
                digits += chr(data[after])
                after = skip(after + 1)
            exponent = sign * int(digits or "0")
            at = after
    value = decimal.Decimal(int(mantissa or "0")).scaleb(scale + exponent)
    if value > decimal.Decimal("1.7976931348623157e308"):
        raise Failure(b"Overflow")
    result = float(value) if mantissa else 0.0
    # The type mark stands where the number ends, or first for a text
    # without a number.
    where = at if mantissa else first
    mark = data[where] if where < end else None
    whole = int(mantissa or "0") * (-1 if negative else 1)
    if mark == ord("%") and not (plain and mantissa and
                                 -32768 <= whole <= 32767):
        raise Failure(b"Type mismatch")
    if mark == ord("&") and not (plain and mantissa and
                                 -(1 << 31) <= whole < (1 << 31)):
        raise Failure(b"Type mismatch")
    if result == 0:
        return 0.0
    return -result if negative else result


def to_whole(value):
    rounded = round(value)  # ties to even
    if not -32768 <= rounded <= 32767:
        raise Failure(b"Overflow")
    return rounded


def identifier(label, area=b"b", digits=3):
    """The identifier the label gives, or None when it holds no number."""
    for k in range(len(label)):
        number = to_whole(parse_number(label[k:]))
        if number > 0:
            suffix = label[-1:].lower()
            if suffix < b"a":
                suffix = b""
            padded = (b"00000000" + str(number).encode())
            padded = padded[-digits:] if digits else b""
            return (area + label[:k]).lower() + padded + suffix
    return None


def attribute(value, link):
    out = b""
    for byte in value:
        char = bytes([byte])
        named = {b"&": b"&amp;", b"<": b"&lt;", b">": b"&gt;",
                 b'"': b"&quot;"}
        if char in named:
            out += named[char]
        elif link and (byte < 32 or byte == 127 or char in b"#%?\\"):
            out += b"%%%02X" % byte
        elif byte < 32 or byte == 127:
            out += b"&#%d;" % byte
        else:
            out += char
    return out


def read_pairs(data):
    """The group pairs of a drawing whose lines end in LF or CR LF."""
    lines = data.replace(b"\r\n", b"\n").split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return [(lines[i], lines[i + 1]) for i in range(0, len(lines) - 1, 2)]


def code_of(line):
    return float(line.split()[0]) if line.strip() else 0.0


def extents(found):
    """The frame for the fiducials: $EXTMIN and $EXTMAX, or the span of the
    TEXT insertion points where those are missing or meaningless."""
    header = {}
    texts = []
    in_text = False
    for i, (code, value) in enumerate(found):
        if code_of(code) == 9 and value in (b"$EXTMIN", b"$EXTMAX"):
            header[value] = tuple(float(found[i + n][1]) for n in (1, 2))
        if code_of(code) == 0:
            in_text = value == b"TEXT"
            if in_text:
                texts.append([0.0, 0.0])
        elif in_text and code_of(code) in (10, 20):
            texts[-1][code_of(code) == 20] = float(value)
    low, high = header.get(b"$EXTMIN"), header.get(b"$EXTMAX")
    if (low is None or high is None or
            any(abs(v) >= 1e19 for v in low + high) or
            not (low[0] < high[0] and low[1] < high[1])):
        xs = [t[0] for t in texts]
        ys = [t[1] for t in texts]
        low, high = (min(xs), min(ys)), (max(xs) + 1, max(ys) + 1)
    return low, high


def stored_line_end(data):
    """The line end the drawing is stored with: LF or CR LF."""
    return b"\r\n" if data.find(b"\n") > 0 and \
        data[data.find(b"\n") - 1] == ord("\r") else b"\n"


def runnable(data, line_end=b"\r\n"):
    """The drawing with `line_end` line ends, no POINT entities of its own,
    and two fiducials at opposite corners of its extents placed at the start
    of its first ENTITIES section."""
    found = read_pairs(data)
    low, high = extents(found)
    kept = []
    skipping = False
    for code, value in found:
        if code_of(code) == 0:
            skipping = value == b"POINT"
        if not skipping:
            kept.append((code, value))
    out = b""
    placed = False
    for code, value in kept:
        out += code + line_end + value + line_end
        if code_of(code) == 2 and value == b"ENTITIES" and not placed:
            placed = True
            for x, y in (low, high):
                out += pairs((0, "POINT"), (8, "FIDUCIALS"), (10, repr(x)),
                             (20, repr(y)), (30, 0)).replace(b"\r\n",
                                                             line_end)
    return out


def expected_links(dxf):
    """The (href, alt) of every map line pass 2 writes, and the failure that
    ends it, if any. Pass 2 as the program walks it: every TEXT entity up to
    the next code 0, the end marker EOF ending the pass."""
    found = read_pairs(dxf)
    links = []
    label = b""
    i = 0
    while i < len(found):
        code, value = found[i]
        # The end marker, or the file's last pair, ends the pass unexamined.
        if value == b"EOF" or i == len(found) - 1:
            break
        i += 1
        if code_of(code) != 0 or value != b"TEXT":
            continue
        while i < len(found) and code_of(found[i][0]) != 0:
            if code_of(found[i][0]) == 1:
                label = found[i][1]
            i += 1
        try:
            name = identifier(label)
        except Failure as failure:
            return links, failure.args[0]
        if name is not None:
            links.append((attribute(b"b/" + name + b".htm", True),
                          attribute(name.upper(), False)))
    return links, None


class ModelCheck(unittest.TestCase):
    """The model agrees with the rules on the cases the corpus leans on."""

    def test_model(self):
        cases = [
            (b"ROTOSYSTEM P.O. 50X90", b"brotosystem p.o.050"),
            (b"Dorset  DT11 0RQ", b"bdorset  dt110q"),
            (b"OB 07/01/2022 320886", b"bob007"),
            (b"GROUP IMAGES 1 & 2", b"bgroup images001"),
            (b"0.99056", b"b001"),
            (b"Xpba text", None),
        ]
        for label, name in cases:
            self.assertEqual(name, identifier(label), label)
        with self.assertRaises(Failure):
            identifier(b"100701")


class Corpus(Case):
    FILES = [
        "leica-disto-s910-r12.dxf",
        "autocad-text-r2018.dxf",
        "autocad-images-r2000.dxf",
        "bricscad-insert-r2013.dxf",
        "bricscad-points-in-blocks-r2013.dxf",
        "r13-dos850-labels.dxf",
        "entities-only-padded.dxf",
    ]

    def check(self, path, same_map):
        """Runs the drawing at `path`; `same_map` checks its map's bytes."""
        with open(path, "rb") as f:
            dxf = runnable(f.read())
        links, failure = expected_links(dxf)
        done = run(dxf, answers(width=WIDTH, height=HEIGHT))
        same_map(done.files["mapb.txt"])
        lines = map_lines(done)
        self.assertEqual(links, [read_area(line)[1:] for line in lines])
        # Every rectangle covers its label however it is justified: none
        # is empty or inverted.
        for line in lines:
            left, top, right, bottom = (
                float(v) for v in read_area(line)[0].split(","))
            self.assertLess(left, right, line)
            self.assertLess(top, bottom, line)
        if failure:
            self.assertTrue(done.stdout.endswith(report(failure)),
                            done.stdout[-200:])
            # Pass 2 fails at a line of the drawing, which is named.
            self.assertRegex(done.stderr, rb"^tovriga: b\.dxf:[1-9][0-9]*: " +
                             re.escape(failure) + rb"(: [^\n]+)?\n$")
            self.assertEqual(1, done.status)
        else:
            self.assertEqual(0, done.status, done.stdout[-200:])
            self.assertEqual(b"", done.stderr)
        return links, failure

    def test_stored_line_ends_give_the_same_map(self):
        # Five of the drawings were written with LF alone: read as stored,
        # each gives the map of its CR LF copy, failure report included.
        stored_lf = []
        for name in self.FILES:
            with self.subTest(name):
                with open(os.path.join(COPIES, name), "rb") as f:
                    data = f.read()
                line_end = stored_line_end(data)
                if line_end == b"\n":
                    stored_lf.append(name)
                as_stored = run(runnable(data, line_end),
                                answers(width=WIDTH, height=HEIGHT))
                crlf = run(runnable(data), answers(width=WIDTH, height=HEIGHT))
                self.assertEqual(crlf.files["mapb.txt"],
                                 as_stored.files["mapb.txt"])
                self.assertEqual(crlf.stdout, as_stored.stdout)
                self.assertEqual(crlf.status, as_stored.status)
        self.assertEqual(5, len(stored_lf), stored_lf)

    def test_copied_files(self):
        for name in self.FILES:
            with self.subTest(name):
                stem = os.path.splitext(name)[0]
                with open(os.path.join(MAPS, stem + ".txt"), "rb") as f:
                    kept = f.read()
                links, failure = self.check(
                    os.path.join(COPIES, name),
                    lambda got: self.assertEqual(kept, got))
                # The one file with a number too large for 16 bits.
                self.assertEqual(name == "entities-only-padded.dxf",
                                 failure == b"Overflow")

    def test_file_beside_the_repository(self):
        path = os.path.join(SHARED, "librecad-ct-polarity.dxf")
        if not os.path.exists(path):
            self.skipTest(f"{SHARED} is missing: the shared corpus lies "
                          "beside the repository, not in it")
        # Its map is not kept here, with the drawing: its digest is.
        links, failure = self.check(path, lambda got: self.assertEqual(
            "aad84ce0ad2cf6d55565255abf0acc9f9d4ec967fe7e369480c23f84c81d41ef",
            hashlib.sha256(got).hexdigest()))
        self.assertIsNone(failure)
        self.assertIn((b"b/bp001.htm", b"BP001"), links)


if __name__ == "__main__":
    unittest.main()
