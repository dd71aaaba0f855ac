"""make-picdata on a folder of generated JPEG pictures of known sizes, and
its listing through peldra2 and talven."""

import os
import shutil
import tempfile
import unittest

import installed
from installed import run
from support import ggtest, tinyjpeg

LANDSCAPE = b"\xa3"

# (file name, width, height, Exif orientation) of the pictures made.
PICTURES = [
    ("GRAVE001.JPG", 640, 480, None),   # landscape
    ("grave001m.jpg", 480, 640, None),  # portrait
    ("grave002.Jpg", 9, 10000, None),   # the widest and narrowest digits
    ("grave003.jpg", 12345, 999, 1),    # stored upright
    ("grave004.jpg", 640, 480, 6),      # stored lying, shown upright
    ("grave005.jpg", 640, 480, 3),      # upside down: still landscape
    ("square 6.jpg", 500, 500, None),
]


def listing(folder, rows):
    out = b"Picture listing of " + folder.encode() + b":\r\n\r\n"
    for name, width, height in rows:
        out += (b"File " + name.encode() + b"\r\n" +
                f"JPEG image is {width} x {height}\r\n\r\n".encode())
    return out


class MakePicdata(unittest.TestCase):
    def setUp(self):
        self.script = installed.setting("MAKE_PICDATA")
        if not shutil.which("identify"):
            self.skipTest("identify (ImageMagick) is missing; "
                          "run scripts/install-deps.sh")
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def make(self, name, width, height, orientation=None):
        with open(os.path.join(self.folder, name), "wb") as f:
            f.write(tinyjpeg.jpeg(width, height, orientation))

    def test_listing_of_known_sizes_through_the_pipeline(self):
        for picture in PICTURES:
            self.make(*picture)
        os.mkdir(os.path.join(self.folder, "old.jpg"))  # a folder: no picture
        with open(os.path.join(self.folder, "notes.txt"), "wb") as f:
            f.write(b"not a picture\n")
        done = run(self.script, [self.folder])
        self.assertEqual(done.status, 0, done.stderr)
        self.assertEqual(done.stderr, b"")
        self.assertEqual(done.stdout, listing(self.folder, [
            ("GRAVE001.JPG", 640, 480), ("grave001m.jpg", 480, 640),
            ("grave002.Jpg", 9, 10000), ("grave003.jpg", 12345, 999),
            ("grave004.jpg", 480, 640), ("grave005.jpg", 640, 480),
            ("square 6.jpg", 500, 500)]))

        with tempfile.TemporaryDirectory() as work:
            first = ggtest.run("peldra2", {"picdata.txt": done.stdout},
                               folder=work)
            self.assertEqual(first.status, 0, first.stdout)
            self.assertEqual(first.files["orient.txt"], b"\r\n".join([
                b"grave001.jpg", LANDSCAPE, b"grave001m.jpg", b"%",
                b"grave002.jpg", b"%", b"grave003.jpg", LANDSCAPE,
                b"grave004.jpg", b"%", b"grave005.jpg", LANDSCAPE,
                b"square 6.jpg", b"%", b""]))
            second = ggtest.run("talven", folder=work)
            self.assertEqual(second.status, 0, second.stdout)
            self.assertIn(b"grave001.jpg\r\n" + LANDSCAPE + b"1\r\n",
                          second.files["orientm.txt"])

    def test_pictures_left_out(self):
        self.make("a.jpg", 640, 480)
        self.make("b.jpeg", 640, 480)
        self.make("c\nd.jpg", 640, 480)
        with open(os.path.join(self.folder, "e.jpg"), "wb") as f:
            f.write(b"not a JPEG")
        with open(os.path.join(self.folder, "f.jpg"), "wb") as f:
            f.write(tinyjpeg.jpeg(640, 480)[:40])  # cut short in its header
        done = run(self.script, [self.folder])
        self.assertEqual(done.stdout, listing(self.folder, [("a.jpg", 640, 480)]))
        folder = self.folder.encode()
        self.assertEqual(done.stderr, b"".join(
            b"make-picdata: " + folder + b"/" + name + b": " + why + b"\n"
            for name, why in (
                (b"b.jpeg", b"left out, only names ending in .jpg are listed"),
                (b"c\nd.jpg", b"left out, its name holds a line end"),
                (b"e.jpg", b"not a JPEG picture that can be read"),
                (b"f.jpg", b"not a JPEG picture that can be read"))))
        # A picture that cannot be read is a failure; the .jpeg is a warning.
        self.assertEqual(done.status, 1)

    def test_an_empty_folder_gives_a_listing_without_pictures(self):
        done = run(self.script, [self.folder])
        self.assertEqual((done.status, done.stderr), (0, b""))
        self.assertEqual(done.stdout, listing(self.folder, []))

    def test_command_line(self):
        usage = b"usage: make-picdata [--help] [--version] FOLDER\n"
        missing = os.path.join(self.folder, "missing")
        cases = [  # (arguments, status, on standard output, on standard error)
            (["--help"], 0, usage, b""),
            (["--version"],
             0, f"make-picdata (graveground) {installed.version()}\n".encode(),
             b""),
            ([], 2, b"", b"make-picdata: no folder named\n" + usage),
            ([self.folder, self.folder], 2, b"",
             b"make-picdata: one folder only\n" + usage),
            (["--bogus"], 2, b"", b"make-picdata: unknown option '--bogus'\n"
             + usage),
            ([missing], 1, b"", b"make-picdata: " + missing.encode() +
             b": not a folder that can be read\n"),
        ]
        for args, status, out, err in cases:
            with self.subTest(args):
                done = run(self.script, args)
                self.assertEqual(done.status, status)
                if args == ["--help"]:
                    self.assertTrue(done.stdout.startswith(out), done.stdout)
                else:
                    self.assertEqual(done.stdout, out)
                self.assertEqual(done.stderr, err)
        self.make("-x.jpg", 640, 480)  # a name that looks like an option
        done = run(self.script, ["--", self.folder])
        self.assertEqual((done.status, done.stderr), (0, b""))
        self.assertIn(b"File -x.jpg\r\nJPEG image is 640 x 480\r\n", done.stdout)


if __name__ == "__main__":
    unittest.main()
