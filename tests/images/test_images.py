"""Every program that reads pictures, on two that stb_image failed on: a
JPEG whose Huffman table counts 4,080 codes (it wrote past its tables),
and a valid PNG of 20,000 x 20,000 pixels (it called it damaged). The
sanitizer build runs these too."""

import os
import struct
import subprocess
import unittest
import zlib

from support.ggtest import Folder, command, program
from support.tinyimages import png
from support.tinyjpeg import jpeg, segment

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE_DXF = os.path.join(HERE, "..", "..", "examples", "b.dxf")
DAMAGED = b"damaged: its bytes make no picture"


def huffman_counts_over_256():
    """A JPEG of 4 KB: a Huffman table before the frame header counting
    255 codes of each of the 16 lengths, where a table holds 256."""
    table = b"\x00" + b"\xff" * 16 + bytes(i & 0xFF for i in range(16 * 255))
    return b"\xff\xd8" + segment(0xC4, table) + b"\xff\xd9"


def large_png(width=20000, height=20000):
    """A valid RGB PNG of black pixels, some 1.2 MB."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))
    packer = zlib.compressobj(9)
    row = bytes(1 + 3 * width)  # filter 0 and the pixels
    data = b"".join(packer.compress(row) for _ in range(height))
    data += packer.flush()
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0,
                                       0, 0)) +
            chunk(b"IDAT", data) + chunk(b"IEND", b""))


class Pictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.large = large_png()

    def test_tovriga_takes_the_size_or_names_the_damage(self):
        with Folder() as f:
            with open(EXAMPLE_DXF, "rb") as dxf:
                f.put("b.dxf", dxf.read())
            f.put("dht.jpg", huffman_counts_over_256())
            f.put("large.png", self.large)
            answers = b"\nb\n3\n"
            for image, status, out, err in (
                    ("dht.jpg", 1, b"",
                     b"tovriga: dht.jpg: " + DAMAGED + b"\n"),
                    ("large.png", 0, b"Width  of Image in pixels ? 20000", b"")):
                with self.subTest(image):
                    done = subprocess.run(
                        [program("tovriga"), "--image", image], cwd=f.root,
                        input=answers, capture_output=True, timeout=60,
                        start_new_session=True)
                    self.assertEqual(status, done.returncode, done.stderr)
                    self.assertIn(out, done.stdout)
                    self.assertEqual(err, done.stderr)
            self.assertIn(b'alt="BB001"', f.read("mapb.txt"))

    def test_make_picdata_lists_the_size_or_leaves_the_picture_out(self):
        with Folder() as f:
            f.put("pictures/a.jpg", jpeg(16, 8))
            f.put("pictures/dht.jpg", huffman_counts_over_256())
            done = command("make_picdata", f.path("pictures"))
            self.assertEqual(1, done.status)
            self.assertIn(b"File a.jpg\r\nJPEG image is 16 x 8\r\n",
                          done.stdout)
            self.assertNotIn(b"dht.jpg", done.stdout)
            self.assertEqual(
                f.path("pictures", "dht.jpg").encode() + b": left out: " +
                DAMAGED + b"\n", done.stderr.split(b"make-picdata: ", 1)[1])
            # A JPEG header of 20,000 x 20,000 pixels: its size is listed.
            f.put("large/a.jpg", jpeg(20000, 20000))
            done = command("make_picdata", f.path("large"))
            self.assertEqual(0, done.status, done.stderr)
            self.assertIn(b"JPEG image is 20000 x 20000\r\n", done.stdout)

    def test_mapview_refuses_to_draw_or_names_the_damage(self):
        with Folder() as f:
            f.put("mapb.txt", b'<area coords="1,1,9,9" href="b/b001.htm" '
                              b'alt="B001">\r\n')
            f.put("dht.jpg", huffman_counts_over_256())
            f.put("large.png", self.large)
            for image, why in (
                    ("dht.jpg", DAMAGED),
                    ("large.png", b"too large to draw: 20000 x 20000 pixels, "
                                  b"the limit is 100000000 pixels")):
                with self.subTest(image):
                    done = command("mapview", "mapb.txt", image, cwd=f.root)
                    self.assertEqual(1, done.status)
                    self.assertEqual(
                        b"mapview: " + image.encode() + b": " + why + b"\n",
                        done.stderr)
                    self.assertFalse(os.path.exists(f.path("mapb.html")))

    def test_gravesite_takes_the_size_or_shows_no_picture(self):
        with Folder() as f:
            f.put("data/mapc.txt", b'<area coords="10,10,40,30" '
                                   b'href="c/c001.htm" alt="C001">\r\n')
            f.put("data/c.png", self.large)
            f.put("data/orientm.txt", b"c001.jpg\r\n\xa30\r\n")
            f.put("data/c001.jpg", huffman_counts_over_256())
            done = command("gravesite", f.path("data"), timeout=120)
            self.assertEqual(0, done.status, done.stderr)
            self.assertEqual(b"", done.stderr)
            self.assertIn(b"\norientm.txt:1: c001.jpg: " + DAMAGED +
                          b": not shown\n", done.stdout)
            self.assertIn(b" 0 areas without an image,", done.stdout)
            self.assertIn(b'<img src="images/c.png" width="20000" '
                          b'height="20000" usemap="#area-c"',
                          f.read("data", "site", "c.html"))
            self.assertEqual(self.large,
                             f.read("data", "site", "images", "c.png"))


if __name__ == "__main__":
    unittest.main()
