"""gravesite on a data folder of drawings: with --plots the maps it makes
are tovriga --plots' bytes, and an area with a drawing and no image gets
the image area-image draws of it, before its map; an image of the user's
is used as it stands."""

import os
import re
import shutil
import subprocess
import unittest

from sitedata import EXAMPLES, Folder, gravesite, png, program
from support.tinyjpeg import jpeg
from tovriga.drawings import drawing, pairs, point, text

DIGITS = ("--digits", "3")


def drawing_only(f, dxf=None):
    """A data folder of the example's drawing (or `dxf`), its register and a
    picture, without an image, a map or a listing. Gives its path."""
    data = f.path("data")
    os.makedirs(data)
    if dxf is None:
        shutil.copy(os.path.join(EXAMPLES, "b.dxf"), data)
    else:
        f.put("data/b.dxf", dxf)
    shutil.copy(os.path.join(EXAMPLES, "graves.csv"), data)
    f.put("data/bb001.jpg", jpeg(640, 480))
    return data


def tovriga_map(f, image, *options):
    """The map tovriga writes of the example's drawing for the image
    `image` (its bytes), with `options`."""
    f.put("alone/b.png", image)
    shutil.copy(os.path.join(EXAMPLES, "b.dxf"), f.path("alone"))
    subprocess.run([program("tovriga"), "--image", "b.png", *options],
                   input=b"\nb\n3\n", cwd=f.path("alone"),
                   stdout=subprocess.DEVNULL, check=True, timeout=60)
    return f.read("alone", "mapb.txt")


def area_image(f, *arguments):
    """The PNG area-image writes of the example's drawing."""
    shutil.copy(os.path.join(EXAMPLES, "b.dxf"), f.path("b.dxf"))
    subprocess.run([program("area_image"), *arguments, "-o",
                    f.path("drawn.png"), f.path("b.dxf")],
                   stderr=subprocess.DEVNULL, check=True, timeout=60)
    return f.read("drawn.png")


class Plots(unittest.TestCase):
    def test_maps_made_with_plots_are_tovriga_plots_bytes(self):
        for plots in ("--plots", "--plots=outlines"):
            with self.subTest(plots), Folder() as f:
                data = f.path("data")
                os.makedirs(data)
                for name in ("b.dxf", "b.png", "graves.csv"):
                    shutil.copy(os.path.join(EXAMPLES, name), data)
                done = gravesite(*DIGITS, plots, data)
                self.assertEqual(0, done.status, done.stderr)
                made = f.read("data", "mapb.txt")
                with open(os.path.join(EXAMPLES, "b.png"), "rb") as image:
                    self.assertEqual(tovriga_map(f, image.read(), plots), made)
                self.assertEqual(36, made.count(b'<area shape="poly"'))

    def test_a_plot_note_goes_to_standard_error(self):
        # Two labels in one LINE box: the outline goes to neither.
        box = b"".join(
            pairs((0, "LINE"), (8, "0"), (10, x1), (20, y1), (11, x2),
                  (21, y2))
            for x1, y1, x2, y2 in ((5, 5, 95, 5), (95, 5, 95, 95),
                                   (95, 95, 5, 95), (5, 95, 5, 5)))
        with Folder() as f:
            data = drawing_only(f, drawing(point(0, 0), box,
                                           text("1", x=20, y=50, x2=24),
                                           text("2", x=60, y=50, x2=64),
                                           point(100, 100)))
            done = gravesite(*DIGITS, "--plots", data)
            self.assertEqual(0, done.status, done.stderr)
            self.assertRegex(done.stderr, rb"^gravesite: " + data.encode() +
                             rb"/b.dxf:\d+: note: the outline holds 2 grave "
                             rb'labels, "1" and "2"; each keeps its '
                             rb"rectangle\n$")


class MadeImages(unittest.TestCase):
    def test_an_area_without_an_image_gets_the_one_area_image_draws(self):
        with Folder() as f:
            data = drawing_only(f)
            done = gravesite(*DIGITS, data)
            self.assertEqual(0, done.status, done.stderr)
            self.assertIn(b"made b.png from b.dxf: 1200 x 800\n"
                          b"made mapb.txt from b.dxf: 36 areas\n", done.stdout)
            made = f.read("data", "b.png")
            self.assertEqual(area_image(f, "--width", "1200"), made)
            self.assertEqual(made, f.read("data", "site", "images", "b.png"))
            self.assertFalse([n for n in os.listdir(data)
                              if n.startswith(".")])
            viewed = subprocess.run(
                [program("mapview"), "-o", f.path("view.html"), "mapb.txt",
                 "b.png"], cwd=data, stdout=subprocess.PIPE, check=True,
                timeout=60)
            self.assertIn(b": 36 areas on 36 lines; image b.png, 1200 x 800\n"
                          b"0 outside the image, 0 partly outside, 0 on blank "
                          b"image,", viewed.stdout)
            # Nothing is drawn again while the drawing stays.
            done = gravesite(*DIGITS, data)
            self.assertNotIn(b"made", done.stdout)
            # --remake draws it again, at the width asked for, and makes its
            # map for that size.
            done = gravesite(*DIGITS, "--remake", "--width", "600", data)
            self.assertIn(b"made b.png from b.dxf: 600 x 400\n"
                          b"made mapb.txt from b.dxf: 36 areas\n", done.stdout)
            self.assertEqual(area_image(f, "--width", "600"),
                             f.read("data", "b.png"))

    def test_an_image_of_the_users_is_used_as_it_stands(self):
        with Folder() as f:
            data = drawing_only(f)
            self.assertEqual(0, gravesite(*DIGITS, data).status)
            own = png(300, 200)
            f.put("data/b.png", own)
            # Newer than the drawing, or older, with --remake or not.
            os.utime(f.path("data", "b.dxf"))
            done = gravesite(*DIGITS, "--remake", data)
            self.assertEqual(0, done.status, done.stderr)
            self.assertNotIn(b"made b.png", done.stdout)
            self.assertEqual(own, f.read("data", "b.png"))
            self.assertEqual(tovriga_map(f, own), f.read("data", "mapb.txt"))

    def test_a_map_of_the_users_is_kept_when_its_image_is_drawn(self):
        with Folder() as f:
            data = drawing_only(f)
            own = b'<area coords="1,1,9,9" href="b/bb001.htm" alt="BB001">\r\n'
            f.put("data/mapb.txt", own)
            done = gravesite(*DIGITS, data)
            self.assertEqual(0, done.status, done.stderr)
            self.assertIn(b"made b.png from b.dxf: 1200 x 800\n", done.stdout)
            self.assertIn(b"mapb.txt: older than b.png, drawn now from b.dxf, "
                          b"and not as gravesite made it: used as it stands "
                          b"(--remake makes it again)\n", done.stdout)
            self.assertEqual(own, f.read("data", "mapb.txt"))

    def test_a_drawing_that_cannot_be_drawn_is_named_as_area_image_names_it(
            self):
        one_fiducial = drawing(point(0, 0), text("1", x=10, y=10))
        with open(os.path.join(EXAMPLES, "b.dxf"), "rb") as example:
            cases = ((one_fiducial, ()), (example.read(), ("--width", "32767")))
        for dxf, width in cases:
            with self.subTest(width), Folder() as f:
                # An old site, of a map alone, then the drawing added.
                data = f.path("data")
                f.put("data/mapa.txt", b'<area coords="1,1,9,9" '
                      b'href="a/a001.htm" alt="A001">\r\n')
                f.put("data/a001.jpg", jpeg(640, 480))
                self.assertEqual(0, gravesite(data).status)
                before = f.files("data", "site")
                f.put("data/b.dxf", dxf)
                names = sorted(os.listdir(data))
                done = gravesite(*DIGITS, *width, data)
                self.assertEqual(1, done.status)
                self.assertEqual(b"", done.stdout)
                alone = subprocess.run(
                    [program("area_image"), *width, "-o", f.path("x.png"),
                     os.path.join(data, "b.dxf")], stdout=subprocess.DEVNULL,
                    stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(1, alone.returncode)
                self.assertEqual(
                    re.sub(rb"^area-image: ", b"gravesite: ", alone.stderr,
                           flags=re.M), done.stderr)
                self.assertEqual(before, f.files("data", "site"))
                self.assertEqual(names, sorted(os.listdir(data)))

    def test_an_image_drawn_goes_when_its_map_fails(self):
        # Left, the next run would take it for the user's.
        with Folder() as f:
            data = drawing_only(f, drawing(point(0, 0), text("C99999"),
                                           point(100, 100)))
            done = gravesite(*DIGITS, data)
            self.assertEqual(1, done.status)
            self.assertIn(b"Overflow", done.stderr)
            self.assertEqual(["b.dxf", "bb001.jpg", "graves.csv"],
                             sorted(os.listdir(data)))

    def test_a_width_that_is_no_size_is_a_usage_error(self):
        for width in ("0", "32768", "12x", ""):
            with self.subTest(width), Folder() as f:
                data = drawing_only(f)
                done = gravesite(*DIGITS, "--width=" + width, data)
                self.assertEqual(2, done.status)
                self.assertTrue(done.stderr.startswith(
                    b"gravesite: --width '" + width.encode() + b"' is no "
                    b"whole number of pixels from 1 to 32767\n"),
                    done.stderr)
                self.assertEqual(["b.dxf", "bb001.jpg", "graves.csv"],
                                 sorted(os.listdir(data)))


if __name__ == "__main__":
    unittest.main()
