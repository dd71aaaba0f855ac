"""gravesite on a data folder of drawings and pictures: the maps and the
picture listing it lacks made as the programs make them, stale files made
again only when they are as gravesite made them, and the site of one
command the same as the site of the programs run one by one."""

import os
import shutil
import subprocess
import unittest

from sitedata import (EXAMPLES, Folder, example_data, gravesite, png,
                      program)
from support.tinyjpeg import jpeg
from tovriga.drawings import drawing, point, text

DIGITS = ("--digits", "3")


def area_c(*labels):
    """Drawing c.dxf: fiducials on the corners of a 200 x 100 image."""
    return drawing(point(0, 0), *[text(label, x=10 + 20 * i, y=50)
                                  for i, label in enumerate(labels)],
                   point(200, 100))


def drawing_data(f):
    """A data folder of area c's drawing, its image, two pictures and a
    register, and no map or listing."""
    f.put("data/c.dxf", area_c("1", "2"))
    f.put("data/c.png", png(200, 100))
    f.put("data/c001.jpg", jpeg(640, 480))
    f.put("data/c002.jpg", jpeg(480, 640))
    f.put("data/graves.csv", b"grave,Name\nc001,Ann\nc002,Bo\n")
    return f.path("data")


def older(path, than):
    """Makes the file `path` older than the file `than`."""
    when = os.stat(than).st_mtime_ns - 10**9
    os.utime(path, ns=(when, when))


class MissingFiles(unittest.TestCase):
    def test_maps_and_listing_made_as_the_programs_make_them(self):
        with Folder() as f:
            data = drawing_data(f)
            done = gravesite(*DIGITS, data)
            self.assertEqual(0, done.status, done.stderr)
            self.assertIn(b"made mapc.txt from c.dxf: 2 areas\n"
                          b"made orientm.txt from 2 pictures in " +
                          data.encode() + b"\n", done.stdout)
            self.assertIn(b"no problems found\n", done.stdout)
            # The bytes tovriga writes, answered as gravesite answers it.
            f.put("alone/c.dxf", f.read("data", "c.dxf"))
            f.put("alone/c.png", f.read("data", "c.png"))
            subprocess.run([program("tovriga"), "--image", "c.png"],
                           input=b"\nc\n3\n", cwd=f.path("alone"),
                           stdout=subprocess.DEVNULL, check=True, timeout=60)
            self.assertEqual(f.read("alone", "mapc.txt"),
                             f.read("data", "mapc.txt"))
            self.assertEqual(b"c001.jpg\r\n\xa30\r\nc002.jpg\r\n%0\r\n",
                             f.read("data", "orientm.txt"))
            self.assertFalse([n for n in os.listdir(data)
                              if n.startswith(".") and n != ".site.cache"])
            self.assertTrue(os.path.exists(f.path("data", "site", "c",
                                                  "c002.htm")))

    def test_a_map_to_make_needs_digits(self):
        with Folder() as f:
            data = drawing_data(f)
            done = gravesite(data)
            self.assertEqual(2, done.status)
            self.assertIn(b"gravesite: the map of c.dxf is to be made: name "
                          b"the digits of a grave number with --digits\n",
                          done.stderr)
            self.assertFalse(os.path.exists(f.path("data", "mapc.txt")))

    def test_a_drawing_that_fails_is_named_as_tovriga_names_it(self):
        with Folder() as f:
            data = drawing_data(f)
            self.assertEqual(0, gravesite(*DIGITS, data).status)
            before = f.files("data", "site")
            f.put("data/b.dxf", area_c("B1", "C99999"))
            f.put("data/b.png", png(200, 100))
            done = gravesite(*DIGITS, data)
            self.assertEqual(1, done.status)
            self.assertEqual(b"", done.stdout)
            self.assertRegex(done.stderr, rb"^gravesite: " +
                             data.encode() + rb"/b.dxf:\d+: Overflow: the "
                             rb'grave number 99999 of label "C99999" is '
                             rb"above 32767\n$")
            self.assertEqual(before, f.files("data", "site"))
            self.assertFalse(os.path.exists(f.path("data", "mapb.txt")))
            self.assertFalse([n for n in os.listdir(data)
                              if n.startswith(".") and n != ".site.cache"])


class StaleFiles(unittest.TestCase):
    def test_stale_files_made_again_only_as_gravesite_made_them(self):
        with Folder() as f:
            data = drawing_data(f)
            self.assertEqual(0, gravesite(*DIGITS, data).status)
            # The drawing changed: gravesite's own map is made again.
            f.put("data/c.dxf", area_c("1", "2", "3"))
            older(f.path("data", "mapc.txt"), f.path("data", "c.dxf"))
            done = gravesite(*DIGITS, data)
            self.assertIn(b"made mapc.txt from c.dxf: 3 areas\n", done.stdout)
            # A photo added: the listing is made again.
            f.put("data/c003.jpg", jpeg(640, 480))
            done = gravesite(*DIGITS, data)
            self.assertIn(b"made orientm.txt from 3 pictures", done.stdout)
            self.assertIn(b"c003.jpg", f.read("data", "site", "c",
                                              "c003.htm"))
            # Edited by hand, a stale map is used as it stands.
            edited = f.read("data", "mapc.txt").replace(b"C003", b"C003 edited")
            f.put("data/mapc.txt", edited)
            f.put("data/c.dxf", area_c("1"))
            older(f.path("data", "mapc.txt"), f.path("data", "c.dxf"))
            done = gravesite(*DIGITS, data)
            self.assertEqual(0, done.status, done.stderr)
            self.assertIn(b"mapc.txt: older than c.dxf, and changed since "
                          b"gravesite made it: used as it stands (--remake "
                          b"makes it again)\n", done.stdout)
            self.assertEqual(edited, f.read("data", "mapc.txt"))
            done = gravesite("--remake", *DIGITS, data)
            self.assertIn(b"made mapc.txt from c.dxf: 1 area\n", done.stdout)
            self.assertIn(b"made orientm.txt", done.stdout)


def times(root):
    """The modification time of every file below `root`, by its path."""
    out = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            out[os.path.relpath(path, root)] = os.stat(path).st_mtime_ns
    return out


class OnlyWhatChanged(unittest.TestCase):
    def test_files_whose_bytes_stay_keep_their_times(self):
        with Folder() as f:
            data = drawing_data(f)
            self.assertEqual(0, gravesite(*DIGITS, data).status)
            site = f.path("data", "site")
            first = times(site)
            done = gravesite(*DIGITS, data)
            self.assertIn(b"; 0 files changed\n", done.stdout)
            self.assertEqual(first, times(site))
            f.put("data/graves.csv", b"grave,Name\nc001,Ann\nc002,Bob\n")
            done = gravesite(*DIGITS, data)
            self.assertIn(b"; 3 files changed\n", done.stdout)
            changed = {name for name, time in times(site).items()
                       if first[name] != time}
            self.assertEqual({"c.html", "c/c002.htm", "search.html"}, changed)


class OneCommand(unittest.TestCase):
    def test_the_demo_site_is_the_site_of_the_programs_one_by_one(self):
        with Folder() as f:
            steps = example_data(f, demo=True)
            self.assertEqual(0, gravesite("-o", f.path("by-steps"),
                                          steps).status)
            data = f.path("data")
            os.makedirs(data)
            for name in ("b.dxf", "graves.csv"):
                shutil.copy(os.path.join(EXAMPLES, name), data)
            for name in os.listdir(steps):
                if name.endswith(".jpg"):
                    shutil.copy(os.path.join(steps, name), data)
            done = gravesite(*DIGITS, "--plots", "--width", "600", "-o",
                             f.path("one"), data)
            self.assertEqual(0, done.status, done.stderr)
            self.assertIn(b"made b.png from b.dxf: 600 x 400\n"
                          b"made mapb.txt from b.dxf: 36 areas\n", done.stdout)
            self.assertIn(b'<area shape="poly"', f.read("data", "mapb.txt"))
            one = f.files("one")
            by_steps = f.files("by-steps")
            del one[".gravesite"], by_steps[".gravesite"]
            self.assertEqual(sorted(by_steps), sorted(one))
            for name in by_steps:
                self.assertEqual(by_steps[name], one[name], name)


if __name__ == "__main__":
    unittest.main()
