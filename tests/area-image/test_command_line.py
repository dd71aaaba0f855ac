"""area-image's command line, its failures and its limits: what it says
and writes when it cannot make the image, and that the image is written
whole or not at all."""

import os
import re
import struct
import unittest

from support import browser, ggtest

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "..", "..", "examples", "b.dxf"), "rb") as f:
    EXAMPLE = f.read()

PNG = b"\x89PNG\r\n\x1a\n"
OLD = b"the image before the run"


def pairs(*items):
    return b"".join(str(c).rjust(3).encode() + b"\r\n" + str(v).encode() +
                    b"\r\n" for c, v in items)


def point(x, y):
    return pairs((0, "POINT"), (8, "0"), (10, x), (20, y))


def line(x1, y1, x2, y2, layer="0", colour=256):
    return pairs((0, "LINE"), (8, layer), (62, colour), (10, x1), (20, y1),
                 (11, x2), (21, y2))


def block(name, *entities):
    return (pairs((0, "BLOCK"), (2, name), (10, 0), (20, 0)) +
            b"".join(entities) + pairs((0, "ENDBLK")))


def insert(name, x=0, y=0):
    return pairs((0, "INSERT"), (8, "0"), (2, name), (10, x), (20, y))


def drawing(*entities, blocks=b"", layers=b""):
    return (pairs((0, "SECTION"), (2, "TABLES")) + layers +
            pairs((0, "ENDSEC"), (0, "SECTION"), (2, "BLOCKS")) + blocks +
            pairs((0, "ENDSEC"), (0, "SECTION"), (2, "ENTITIES")) +
            b"".join(entities) + pairs((0, "ENDSEC"), (0, "EOF")))


def layer(name, colour, flags=0):
    return pairs((0, "LAYER"), (2, name), (62, colour), (70, flags))


def png_size(data):
    return struct.unpack(">II", data[16:24])


def run(files, *arguments):
    """Runs area-image in a folder of `files`; gives the run and the
    folder's files after it."""
    with ggtest.Folder() as folder:
        for name, data in files.items():
            folder.put(name, data)
        ran = ggtest.command("area_image", *arguments, cwd=folder.root)
        after = folder.files()
    return ran, after


class CommandLine(unittest.TestCase):
    def test_help_and_version(self):
        ran = ggtest.command("area_image", "--help")
        self.assertEqual(0, ran.status)
        self.assertTrue(ran.stdout.startswith(
            b"usage: area-image [OPTION]... DRAWING\n"))
        self.assertIn(b"--width W", ran.stdout)
        ran = ggtest.command("area_image", "--version")
        self.assertEqual(0, ran.status)
        self.assertRegex(ran.stdout, rb"^area-image \(graveground\) [0-9.]+\n$")

    def test_usage_errors(self):
        cases = [
            ((), b"missing DRAWING operand"),
            (("--width", "0", "b.dxf"), b"--width '0' is no whole number"),
            (("--width", "12x", "b.dxf"), b"--width '12x' is no whole"),
            (("--height", "32768", "b.dxf"), b"--height '32768' is no whole"),
            (("-o", "b.dxf", "b.dxf"), b"the image would replace 'b.dxf'"),
            (("b.dxf", "c.dxf"), b""),
            (("--frame", "b.dxf"), b"--frame"),
        ]
        for arguments, error in cases:
            with self.subTest(arguments):
                ran, after = run({"b.dxf": EXAMPLE}, *arguments)
                self.assertEqual(2, ran.status)
                self.assertIn(error, ran.stderr)
                self.assertIn(b"usage: area-image", ran.stderr)
                self.assertEqual(b"", ran.stdout)
                self.assertEqual(["b.dxf"], sorted(after))


class Images(unittest.TestCase):
    def test_default_size_and_place(self):
        # Beside the drawing, 1200 wide, the height from the fiducials'
        # aspect (60 by 40 drawing units).
        ran, after = run({"data/b.dxf": EXAMPLE}, "data/b.dxf")
        self.assertEqual((0, b"", b""), (ran.status, ran.stdout, ran.stderr))
        self.assertTrue(after["data/b.png"].startswith(PNG))
        self.assertEqual((1200, 800), png_size(after["data/b.png"]))

    def test_given_size_and_output(self):
        ran, after = run({"b.dxf": EXAMPLE, "b.png": OLD}, "--width", "600",
                         "--height", "300", "-o", "out/area.png", "b.dxf")
        self.assertEqual(1, ran.status)  # no folder out/
        self.assertIn(b"cannot write out/area.png", ran.stderr)
        self.assertEqual(["b.dxf", "b.png"], sorted(after))
        ran, after = run({"b.dxf": EXAMPLE, "out/x": b""}, "--width", "600",
                         "--height", "300", "-o", "out/area.png", "b.dxf")
        self.assertEqual(0, ran.status, ran.stderr)
        self.assertEqual((600, 300), png_size(after["out/area.png"]))
        self.assertEqual(["b.dxf", "out/area.png", "out/x"], sorted(after))

    def test_points_on_the_pixels_of_tovriga_and_their_colours(self):
        # 100 x 100 drawing units at 200 x 200 pixels: x goes to column
        # floor(2 x), y to row 200 - floor(2 y), as tovriga's calibration
        # puts them.
        solid = pairs((0, "SOLID"), (8, "0"), (62, 1), (10, 10), (20, 10),
                      (11, 20), (21, 10), (12, 10), (22, 20), (13, 20),
                      (23, 20))
        by_block = block("MARK", pairs((0, "SOLID"), (8, "0"), (62, 0),
                                       (10, 0), (20, 0), (11, 5), (21, 0),
                                       (12, 0), (22, 5), (13, 5), (23, 5)))
        mark = pairs((0, "INSERT"), (8, "0"), (62, 5), (2, "MARK"),
                     (10, 60), (20, 60))
        data = drawing(point(0, 0), point(100, 100), solid,
                       line(50, 49.75, 90, 49.75, "GREEN"),
                       line(50, 29.75, 90, 29.75, "GREEN", colour=7), mark,
                       blocks=by_block, layers=layer("GREEN", 3))
        ran, after = run({"b.dxf": data}, "--width", "200", "b.dxf")
        self.assertEqual(0, ran.status, ran.stderr)
        image = browser.Png(after["b.png"])
        self.assertEqual((200, 200), (image.width, image.height))
        ink = {(x, y) for x in range(200) for y in range(200)
               if image.pixel(x, y) != (255, 255, 255)}
        solid_ink = {(x, y) for x, y in ink if x < 45 and y > 150}
        self.assertEqual((19, 40), (min(x for x, _ in solid_ink),
                                    max(x for x, _ in solid_ink)))
        self.assertEqual((159, 180), (min(y for _, y in solid_ink),
                                      max(y for _, y in solid_ink)))
        self.assertEqual((255, 0, 0), image.pixel(30, 170))  # its own colour
        # Lines 1.5 pixels wide about the middle of a row (y 49.75 is
        # 100.5 pixels from the top): that row in the line's colour.
        self.assertEqual((0, 255, 0), image.pixel(140, 100))  # its layer's
        self.assertEqual({99, 100, 101},
                         {y for x, y in ink if x == 140 and y < 130})
        self.assertEqual((0, 0, 0), image.pixel(140, 140))  # white as black
        self.assertEqual((0, 0, 255), image.pixel(125, 75))  # its INSERT's

    def test_layers_and_colours(self):
        # An off layer (negative colour) and a frozen one (flag 1) draw
        # nothing; --layer draws only what it names, in any case.
        layers = layer("SHOWN", 1) + layer("OFF", -2) + layer("FROZEN", 3, 1)
        base = [point(0, 0), point(100, 100)]
        blank = run({"b.dxf": drawing(*base, layers=layers)}, "b.dxf")[1]
        shown = run({"b.dxf": drawing(*base, line(10, 10, 90, 90, "SHOWN"),
                                      layers=layers)}, "b.dxf")[1]
        hidden = run({"b.dxf": drawing(*base, line(10, 10, 90, 90, "OFF"),
                                       line(10, 90, 90, 10, "FROZEN"),
                                       layers=layers)}, "b.dxf")[1]
        chosen = run({"b.dxf": drawing(*base, line(10, 10, 90, 90, "SHOWN"),
                                       line(10, 90, 90, 10, "OTHER"),
                                       layers=layers)},
                     "--layer", "shown", "b.dxf")[1]
        self.assertNotEqual(blank["b.png"], shown["b.png"])
        self.assertEqual(blank["b.png"], hidden["b.png"])
        self.assertEqual(shown["b.png"], chosen["b.png"])


class Failures(unittest.TestCase):
    def test_fiducials_as_tovriga_finds_them(self):
        # The same lines as tovriga's, on the same streams, exit status 1,
        # and the image left as it was.
        cases = [
            drawing(line(0, 0, 1, 1)),
            drawing(point(0, 0)),
            drawing(point(0, 0), point(1, 1), point(2, 2), point(3, 3)),
            drawing(point(5, 0), point(5, 10)),
            drawing(point(0, 0), pairs((0, "POINT"), (10, "1E39"))),
            # ends inside the groups of an entity
            pairs((0, "SECTION"), (2, "ENTITIES")) + point(0, 0) + point(9, 9),
            drawing(point(0, 0)).replace(b"\r\n", b"\n", 3),
        ]
        for data in cases:
            with self.subTest(data[-60:]):
                ran, after = run({"b.dxf": data, "b.png": OLD}, "b.dxf")
                with ggtest.Folder() as folder:
                    folder.put("b.dxf", data)
                    done = ggtest.subprocess.run(
                        [ggtest.program("tovriga")], cwd=folder.root,
                        input=b"\r\nb\r\n3\r\n1200\r\n800\r\n",
                        stdout=ggtest.subprocess.PIPE,
                        stderr=ggtest.subprocess.PIPE)
                self.assertEqual(1, ran.status)
                self.assertEqual(OLD, after["b.png"])
                ours = re.sub(rb"at address \S+", b"", ran.stdout)
                theirs = re.sub(rb"at address \S+", b"", done.stdout)
                self.assertTrue(theirs.endswith(
                    ours.replace(b"AREAIMG ", b"TOVRIGA3")), (ours, theirs))
                self.assertEqual(
                    done.stderr.replace(b"tovriga: ", b"area-image: "),
                    ran.stderr)

    def test_missing_drawing(self):
        ran, _ = run({}, "a.dxf")
        self.assertEqual(1, ran.status)
        self.assertIn(b"File not found", ran.stdout)
        self.assertEqual(b"area-image: a.dxf: File not found\n", ran.stderr)

    def test_too_many_pixels_refused_before_drawing(self):
        ran, after = run({"b.dxf": EXAMPLE}, "--width", "12300", "b.dxf")
        self.assertEqual(1, ran.status)
        self.assertEqual(b"area-image: b.dxf: an image of 12300 x 8200 pixels "
                         b"(100860000) is beyond the limit of 100000000 "
                         b"pixels and 32767 a side; give a smaller --width "
                         b"or --height\n", ran.stderr)
        self.assertEqual(["b.dxf"], sorted(after))
        # A tall drawing's height beyond a side, at a small width.
        ran, after = run({"b.dxf": drawing(point(0, 0), point(1, 1000))},
                         "--width", "40", "b.dxf")
        self.assertEqual(1, ran.status)
        self.assertIn(b"40 x 40000 pixels", ran.stderr)

    def test_blocks_that_cannot_be_drawn_are_problem_lines(self):
        self_insert = block("LOOP", line(0, 0, 5, 5), insert("LOOP", 1, 1))
        deep = b"".join(block(f"D{k}", insert(f"D{k + 1}")) for k in range(20))
        deep += block("D20", line(0, 0, 5, 5))
        # Each level inserts the one below ten times: 10^10 lines.
        wide = block("W0", line(0, 0, 1, 1)) + b"".join(
            block(f"W{k}", *[insert(f"W{k - 1}", i) for i in range(10)])
            for k in range(1, 11))
        cases = [
            (self_insert, "LOOP", b'block "LOOP" inserts itself; drawn once'),
            (deep, "D0", b'block "D12" stands more than 12 blocks deep'),
            (wide, "W10", b"more than 2000000 entities to draw"),
            (b"", "NONE", b'block "NONE" is not defined; INSERT not drawn'),
        ]
        for blocks, name, problem in cases:
            with self.subTest(name):
                ran, after = run({"b.dxf": drawing(
                    point(0, 0), point(100, 100), insert(name, 50, 50),
                    blocks=blocks)}, "b.dxf")
                self.assertEqual(0, ran.status, ran.stderr)
                self.assertIn(b"area-image: b.dxf: " + problem, ran.stderr)
                self.assertEqual(1, ran.stderr.count(b"\n"), ran.stderr)
                self.assertTrue(after["b.png"].startswith(PNG))

    def test_types_not_drawn_in_one_line(self):
        data = drawing(point(0, 0), point(100, 100),
                       pairs((0, "IMAGE"), (8, "0")),
                       pairs((0, "3DSOLID"), (8, "0")),
                       pairs((0, "IMAGE"), (8, "0")), line(0, 0, 9, 9))
        ran, after = run({"b.dxf": data}, "b.dxf")
        self.assertEqual(0, ran.status)
        self.assertEqual(b"area-image: b.dxf: not drawn: 1 3DSOLID, 2 IMAGE\n",
                         ran.stderr)
        self.assertTrue(after["b.png"].startswith(PNG))


if __name__ == "__main__":
    unittest.main()
