"""make-picdata on folders of generated JPEG pictures of known sizes: the
listing, what it leaves out and why, the exit statuses, and the listing
through peldra2 and talven."""

import os
import shutil
import subprocess
import tempfile
import unittest

from support import ggtest, tinyimages, tinyjpeg

LANDSCAPE = b"\xa3"


def program():
    path = os.environ.get("MAKE_PICDATA")
    if not path:
        raise unittest.SkipTest("MAKE_PICDATA is not set; run through ctest")
    return path


def run(args, stdout=subprocess.PIPE):
    done = subprocess.run([program(), *args], stdout=stdout,
                          stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                          timeout=60)
    return done.returncode, done.stdout, done.stderr


def heading(folder):
    return b"Picture listing of " + folder + b":\r\n\r\n"


def entry(name, width, height):
    return (b"File " + name + b"\r\n" +
            f"JPEG image is {width} x {height}\r\n\r\n".encode())


class Folder(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.folder = tempfile.mkdtemp().encode()
        self.addCleanup(shutil.rmtree, self.folder)

    def path(self, name):
        return os.path.join(self.folder, name)

    def put(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def picture(self, name, width, height, orientation=None):
        self.put(name, tinyjpeg.jpeg(width, height, orientation))


class Listing(Folder):
    # Names a shell or an image tool reads as patterns, formats or options,
    # each at a size of its own, so that a picture listed at another's size
    # shows. (name, width, height)
    PICTURES = [
        (b"a b.jpg", 640, 480),
        (b"it's.jpg", 481, 641),
        (b'say "x".jpg', 642, 482),
        (b"?.jpg", 483, 643),
        (b"*.jpg", 644, 484),
        (b"[ab].jpg", 485, 645),
        (b"a.jpg", 646, 486),
        (b"b.jpg", 647, 487),
        (b"pct%d.jpg", 9, 10000),
        (b"-x.jpg", 12345, 999),
        (b"GRAVE1.JPG", 99, 100),
        (b"grave1m.Jpg", 100, 99),
        (b"gr\xc3\xa4ber.jpg", 1000, 999),
        (b".hidden.jpg", 10, 9),
        (b"x.jpg", 488, 648),
    ]

    def test_every_name_at_its_own_size_through_peldra2_and_talven(self):
        for name, width, height in self.PICTURES:
            self.picture(name, width, height)
        os.mkdir(self.path(b"old.jpg"))  # a folder: no picture, no message
        self.put(b"notes.txt", b"not a picture\n")
        self.put(b"x.jpg.txt", b"not a picture\n")
        # Links are followed: listed under their own name at the size of
        # the picture they lead to.
        os.symlink(b"a b.jpg", self.path(b"link.jpg"))
        os.symlink(b"old.jpg", self.path(b"folder link.jpg"))

        status, out, err = run([self.folder])
        self.assertEqual((status, err), (0, b""))
        rows = sorted(self.PICTURES + [(b"link.jpg", 640, 480)])
        self.assertEqual(out, heading(self.folder) + b"".join(
            entry(*row) for row in rows))

        def marks(digit):
            return b"".join(
                name.lower() + b"\r\n" +
                (LANDSCAPE if width > height else b"%") + digit(name) + b"\r\n"
                for name, width, height in rows)

        with tempfile.TemporaryDirectory() as work:
            first = ggtest.run("peldra2", {"picdata.txt": out}, folder=work)
            self.assertEqual(first.status, 0, first.stdout)
            self.assertEqual(first.files["orient.txt"], marks(lambda _: b""))
            second = ggtest.run("talven", folder=work)
            self.assertEqual(second.status, 0, second.stdout)
            # grave1m.jpg is view m of grave1.jpg.
            self.assertEqual(second.files["orientm.txt"], marks(
                lambda name: b"1" if name == b"GRAVE1.JPG" else b"0"))

    def test_exif_orientation_5_to_8_swaps_width_and_height(self):
        for orientation in range(1, 9):
            self.picture(f"o{orientation}.jpg".encode(), 640, 480,
                         orientation)
        status, out, err = run([self.folder])
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(out, heading(self.folder) + b"".join(
            entry(f"o{o}.jpg".encode(), *((480, 640) if o >= 5 else
                                          (640, 480)))
            for o in range(1, 9)))


class LeftOut(Folder):
    def test_each_refusal_names_the_file_and_why(self):
        jpeg = tinyjpeg.jpeg(640, 480)
        held = b", which the listing cannot hold"
        # (name, its bytes, how a message shows the name, why it is left out)
        cases = [
            (b"c\rr.jpg", jpeg, b"c\\x0Dr.jpg", b"its name holds byte 13" + held),
            (b"l\nf.jpg", jpeg, b"l\\x0Af.jpg", b"its name holds byte 10" + held),
            (b"end\x1a.jpg", jpeg, b"end\\x1A.jpg",
             b"its name holds byte 26" + held),
            (b"tab\t.jpg", jpeg, b"tab\\x09.jpg", b"its name holds byte 9" + held),
            (b"esc\x1b[2J.jpg", jpeg, b"esc\\x1B[2J.jpg",
             b"its name holds byte 27" + held),
            (b"b.jpeg", jpeg, b"b.jpeg",
             b"peldra2 lists only names ending in .jpg; rename it b.jpg"),
            (b"UP.JPEG", jpeg, b"UP.JPEG",
             b"peldra2 lists only names ending in .jpg; rename it UP.jpg"),
            (b"text.jpg", b"not a JPEG picture at all", b"text.jpg",
             b"not a JPEG picture"),
            (b"png.jpg", tinyimages.png(640, 480), b"png.jpg",
             b"not a JPEG picture (a PNG picture)"),
            (b"short.jpg", jpeg[:40], b"short.jpg",
             b"truncated: the file ends before the picture does"),
            # talven would fail on the whole listing for it.
            (b".JPG", jpeg, b".JPG",
             b"the name is the extension alone, which talven cannot take"),
        ]
        for name, data, _, _ in cases:
            self.put(name, data)
        self.picture(b"good.jpg", 640, 480)
        os.symlink(b"missing.jpg", self.path(b"dangling.jpg"))
        # Stat says a regular file, but every read of it is refused.
        os.symlink(b"/proc/self/mem", self.path(b"mem.jpg"))
        os.mkfifo(self.path(b"fifo.jpg"))
        cases += [
            (b"dangling.jpg", None, b"dangling.jpg",
             b"a symbolic link to nothing"),
            (b"mem.jpg", None, b"mem.jpg", b"unreadable: Input/output error"),
            (b"fifo.jpg", None, b"fifo.jpg", b"not a regular file"),
        ]

        status, out, err = run([self.folder])
        self.assertEqual(status, 1)
        self.assertEqual(out, heading(self.folder) +
                         entry(b"good.jpg", 640, 480))
        self.assertEqual(err, b"".join(
            b"make-picdata: " + self.folder + b"/" + shown + b": left out: " +
            why + b"\n" for _, _, shown, why in sorted(cases)))


class ExitStatus(Folder):
    def test_statuses_and_streams(self):
        usage = b"usage: make-picdata [--help] [--version] FOLDER...\n"
        self.picture(b"a.jpg", 800, 600)
        missing = self.path(b"missing")
        odd = self.path(b"odd\x1afolder")
        os.mkdir(odd)
        one = heading(self.folder) + entry(b"a.jpg", 800, 600)
        cases = [  # (arguments, status, standard output, standard error)
            ([self.folder], 0, one, b""),
            # Each folder under a heading of its own; one that a line
            # cannot hold is not named in it.
            ([self.folder, odd], 0, one + b"Picture listing:\r\n\r\n", b""),
            ([missing, self.folder], 1, one,
             b"make-picdata: " + missing +
             b": cannot read the folder: No such file or directory\n"),
            (["--version"], 0,
             b"make-picdata (graveground) " +
             os.environ.get("GG_VERSION", "").encode() + b"\n", b""),
            (["--", "--help"], 1, b"",
             b"make-picdata: --help: cannot read the folder: "
             b"No such file or directory\n"),
            ([], 2, b"", b"make-picdata: no folder named\n" + usage),
            (["--bogus", self.folder], 2, b"",
             b"make-picdata: unknown option '--bogus'\n" + usage),
        ]
        for args, status, out, err in cases:
            with self.subTest(args):
                self.assertEqual(run(args), (status, out, err))
        status, out, err = run(["--help"])
        self.assertEqual((status, err), (0, b""))
        self.assertTrue(out.startswith(usage), out)

    def test_a_full_standard_output_fails(self):
        self.picture(b"a.jpg", 800, 600)
        with open("/dev/full", "wb") as full:
            status, _, err = run([self.folder], stdout=full)
        self.assertEqual((status, err), (
            1, b"make-picdata: standard output: no space left on the device\n"))


if __name__ == "__main__":
    unittest.main()
