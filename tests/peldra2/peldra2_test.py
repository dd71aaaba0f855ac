"""Whole runs of peldra2: name lines, size lines, its failures and console."""

import unittest

from support import ggtest

BANNER = b"\r\nPELDRA2  Version 1.1\r\n"
OLD = b"old.jpg\r\n%\r\n"
LANDSCAPE = b"\xa3"


def lines(*texts):
    """The bytes of a file holding `texts`, each ended by CR LF."""
    return b"".join(t + b"\r\n" for t in texts)


def peldra2(picdata=None, orient=None):
    """Runs peldra2 with picdata.txt and orient.txt as given (None: absent)."""
    files = {}
    if picdata is not None:
        files["picdata.txt"] = picdata
    if orient is not None:
        files["orient.txt"] = orient
    return ggtest.run("peldra2", files)


class Lines(unittest.TestCase):
    # (what, lines of picdata.txt, lines of orient.txt)
    CASES = [
        ("a name line loses five characters and its case",
         [b"File GRAVE012M.JPG"], [b"grave012m.jpg"]),
        ("any case of the extension", [b"File a.Jpg", b"File B.jPG"],
         [b"a.jpg", b"b.jpg"]),
        ("trailing blanks are stripped",
         [b"File a.jpg   ", b"jpeg image is  "], [b"a.jpg", b"%"]),
        ("a tab is not stripped", [b"File a.jpg\t", b"File b.jpg \t "], []),
        ("leading blanks stay", [b"  File a.jpg"], [b"e a.jpg"]),
        ("five characters or fewer give an empty name",
         [b".jpg", b"a.JPG", b"ab.jpg"], [b"", b"", b"g"]),
        (".jpeg is no name line", [b"File a.jpeg"], []),
        ("a name line is not also a size line",
         [b"JPEG image is 640 x 480 a.jpg"], [b"image is 640 x 480 a.jpg"]),
        ("a size line with nothing after it", [b"JPEG image is"], [b"%"]),
        ("landscape", [b"JPEG image is 640 x 480"], [LANDSCAPE]),
        ("portrait", [b"jpeg image is 480 x 640"], [b"%"]),
        ("equal sides", [b"jpeg image is 500 x 500"], [b"%"]),
        ("what follows the height is ignored",
         [b"JPEG image is 1024 x 768, 24-bit colour"], [LANDSCAPE]),
        ("other lines write nothing",
         [b"", b"   ", b"jpeg image", b"Size 48213 bytes", b"jpeg image i"],
         []),
        ("no pairing is made",
         [b"jpeg image is 2 x 1", b"File a.jpg", b"File b.jpg"],
         [LANDSCAPE, b"a.jpg", b"b.jpg"]),
    ]

    def test_cases(self):
        for what, picdata, orient in self.CASES:
            with self.subTest(what):
                done = peldra2(lines(*picdata))
                self.assertEqual(done.files["orient.txt"], lines(*orient))
                self.assertEqual(done.stdout, BANNER)
                self.assertEqual(done.stderr, b"")
                self.assertEqual(done.status, 0)

    def test_height_position_follows_the_width(self):
        # The height is read from 19 to 23 by the width's value. A slash
        # just before the height reads as 0 (landscape), and a height read
        # one place late loses its first digit (landscape too), so only the
        # right place gives the portrait mark.
        for width, place in [(9, 19), (10, 20), (99, 20), (100, 21),
                             (999, 21), (1000, 22), (9999, 22), (10000, 23)]:
            with self.subTest(width=width):
                line = b"jpeg image is %d x/%d" % (width, width + 1)
                self.assertEqual(line.index(b"/") + 2, place)
                done = peldra2(lines(line))
                self.assertEqual(done.files["orient.txt"], lines(b"%"))

    def test_height_position_is_from_the_value_not_the_digits(self):
        # "09" and "9.5" are not one digit, but the value reads the height
        # from 19 all the same; one place later it would read 0.
        done = peldra2(lines(b"jpeg image is 09 x10", b"jpeg image is 9.5x10"))
        self.assertEqual(done.files["orient.txt"], lines(b"%", b"%"))

    def test_empty_listing_gives_empty_orient(self):
        for old in (None, OLD):
            with self.subTest(old=old):
                done = peldra2(b"", old)
                self.assertEqual(done.files["orient.txt"], b"")
                self.assertEqual(done.stdout, BANNER)
                self.assertEqual(done.status, 0)

    def test_line_bytes(self):
        # (what, picdata.txt, orient.txt)
        cases = [
            ("a listing written on Linux",
             b"File a.jpg\njpeg image is 640 x 480\nFile B.JPG\n",
             lines(b"a.jpg", LANDSCAPE, b"b.jpg")),
            ("after a first CR LF, an LF alone stays in the line",
             b"File a.jpg\r\nFile b.jpg\nFile c.jpg\r\n",
             lines(b"a.jpg", b"b.jpg\nfile c.jpg")),
            ("CR alone ends a line, byte 26 ends the data",
             b"File a.jpg\rjpeg image is 4 x 3\x1aFile b.jpg\r\n",
             lines(b"a.jpg", LANDSCAPE)),
            ("NUL bytes are dropped",
             b"File a.jpg\x00\r\njpeg\x00 image is 40\x00 x 3\r\n",
             lines(b"a.jpg", LANDSCAPE)),
        ]
        for what, picdata, orient in cases:
            with self.subTest(what):
                done = peldra2(picdata)
                self.assertEqual(done.files["orient.txt"], orient)
                self.assertEqual(done.status, 0)


class Failures(unittest.TestCase):
    def test_missing_listing_leaves_orient_as_it_was(self):
        for old in (None, OLD):
            with self.subTest(old=old):
                done = peldra2(None, old)
                self.assertEqual(
                    done.stdout,
                    BANNER + ggtest.report(b"File not found", b"PELDRA2 "))
                self.assertEqual(done.stderr,
                                 b"peldra2: picdata.txt: File not found\n")
                self.assertEqual(done.status, 1)
                self.assertEqual(done.files.get("orient.txt"), old)

    def test_a_size_that_fails_the_parse_keeps_the_lines_before(self):
        # (what, the failing size line, the failure text, the line as the
        # diagnostic shows it)
        long_line = b"JPEG image is 1E39 x 10\t" + b"y" * 50
        cases = [
            ("a point before a % mark", b"jpeg image is 12.5% x 10",
             b"Type mismatch", None),
            ("a height with a bad % mark", b"jpeg image is 640 x 1E2%",
             b"Type mismatch", None),
            ("a width a real cannot hold", b"jpeg image is 1E39 x 10",
             b"Overflow", None),
            ("a width a double cannot hold", b"jpeg image is 1E400 x 10  ",
             b"Overflow", None),
            # As read: its case, its control bytes shown, at most 60 bytes.
            ("a long line", long_line, b"Overflow",
             b'"JPEG image is 1E39 x 10\\x09' + b"y" * 36 + b'"...'),
        ]
        for what, line, text, shown in cases:
            with self.subTest(what):
                done = peldra2(lines(b"File a.jpg", b"jpeg image is 4 x 3",
                                     b"File b.jpg", line, b"File c.jpg"),
                               OLD)
                self.assertEqual(
                    done.stdout, BANNER + ggtest.report(text, b"PELDRA2 "))
                self.assertEqual(
                    done.stderr, b"peldra2: picdata.txt:4: " + text +
                    b": the size line " + (shown or b'"' + line + b'"') +
                    b"\n")
                self.assertEqual(done.status, 1)
                self.assertEqual(done.files["orient.txt"],
                                 lines(b"a.jpg", LANDSCAPE, b"b.jpg"))


if __name__ == "__main__":
    unittest.main()
