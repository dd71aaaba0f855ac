"""Whole runs of talven: the view digits, its failures and its console."""

import unittest

from support import ggtest

BANNER = b"\r\nTALVEN  Version 2.0\r\n"
OLD = b"old listing\r\n%3\r\n"


def lines(*texts):
    """The bytes of a file holding `texts`, each ended by CR LF."""
    return b"".join(t + b"\r\n" for t in texts)


def talven(orient=None, orientm=None):
    """Runs talven with orient.txt and orientm.txt as given (None: absent)."""
    files = {}
    if orient is not None:
        files["orient.txt"] = orient
    if orientm is not None:
        files["orientm.txt"] = orientm
    return ggtest.run("talven", files)


class ViewDigits(unittest.TestCase):
    # (what, name and mark pairs of orient.txt, the marks of orientm.txt)
    CASES = [
        ("no extra view", [(b"abc.jpg", b"%")], [b"%0"]),
        ("the highest letter counts, views themselves get 0",
         [(b"abc.jpg", b"%"), (b"abcm.jpg", b"\xa3"), (b"abcn.jpg", b"%")],
         [b"%2", b"\xa30", b"%0"]),
        ("the letter, not the number of views",
         [(b"abc.jpg", b"%"), (b"abcp.jpg", b"%")], [b"%4", b"%0"]),
        ("views before their picture",
         [(b"abcn.jpg", b"%"), (b"abcm.jpg", b"%"), (b"abc.jpg", b"\xa3")],
         [b"%0", b"%0", b"\xa32"]),
        ("a lower letter after a higher one keeps the higher",
         [(b"abcr.jpg", b"%"), (b"abcm.jpg", b"%"), (b"abc.jpg", b"%")],
         [b"%0", b"%0", b"%6"]),
        ("any fifth character from the end",
         [(b"phot.jpg", b"%"), (b"photo.jpg", b"%")], [b"%3", b"%0"]),
        ("an upper-case letter is no view letter",
         [(b"abc.jpg", b"%"), (b"abcM.jpg", b"%")], [b"%0", b"%0"]),
        ("base names are case-sensitive",
         [(b"ABC.JPG", b"%"), (b"abcm.jpg", b"%"), (b"abc.JPG", b"%")],
         [b"%0", b"%0", b"%0"]),
        ("the extension is the last four characters, whatever they are",
         [(b"abc.txt", b"%"), (b"abcq.txt", b"%"), (b"abc.jpg", b"%"),
          (b"abcm.png", b"%")],
         [b"%5", b"%0", b"%0", b"%0"]),
        ("a picture twice gets its digit twice",
         [(b"abc.jpg", b"%"), (b"abcu.jpg", b"%"), (b"abc.jpg", b"\xa3")],
         [b"%9", b"%0", b"\xa39"]),
        ("a view that has views itself",
         [(b"abm.jpg", b"%"), (b"abmn.jpg", b"%"), (b"ab.jpg", b"%")],
         [b"%2", b"%0", b"%1"]),
        ("an empty mark line gets the digit alone",
         [(b"abc.jpg", b""), (b"abcm.jpg", b"")], [b"1", b"0"]),
        ("marks are copied unexamined",
         [(b"abc.jpg", b"any text \xff"), (b"abco.jpg", b"%%")],
         [b"any text \xff3", b"%%0"]),
        ("a name of five characters",
         [(b"m.jpg", b"%"), (b"xm.jpg", b"%"), (b"x.jpg", b"%")],
         [b"%0", b"%0", b"%1"]),
    ]

    def test_cases(self):
        for what, pairs, marks in self.CASES:
            with self.subTest(what):
                done = talven(lines(*(t for pair in pairs for t in pair)))
                expected = lines(
                    *(t for (name, _), mark in zip(pairs, marks)
                      for t in (name, mark)))
                self.assertEqual(done.files["orientm.txt"], expected)
                self.assertEqual(done.stdout, BANNER)
                self.assertEqual(done.stderr, b"")
                self.assertEqual(done.status, 0)

    def test_every_view_letter_and_its_neighbours(self):
        for letter, digit in zip(b"lmnopqrstuv", b"0123456789" + b"0"):
            with self.subTest(chr(letter)):
                name = b"grave012" + bytes([letter]) + b".jpg"
                done = talven(lines(b"grave012.jpg", b"%", name, b"%"))
                self.assertEqual(
                    done.files["orientm.txt"],
                    lines(b"grave012.jpg", b"%" + bytes([digit]), name, b"%0"))

    def test_many_base_names(self):
        # Enough entries to grow the table many times; every picture must
        # still find its own highest view.
        pairs, marks = [], []
        for i in range(20000):
            base = b"p%05d" % i
            views = b"mnopqrstu"[: i % 10]
            pairs.append((base + b".jpg", b"%"))
            marks.append(b"%" + (b"%d" % len(views)))
            for v in views:
                pairs.append((base + bytes([v]) + b".jpg", b"\xa3"))
                marks.append(b"\xa30")
        done = talven(lines(*(t for pair in pairs for t in pair)))
        expected = lines(*(t for (name, _), mark in zip(pairs, marks)
                           for t in (name, mark)))
        self.assertEqual(done.files["orientm.txt"], expected)


class Listings(unittest.TestCase):
    def test_empty_orient_gives_empty_orientm(self):
        for old in (None, OLD):
            with self.subTest(old=old):
                done = talven(b"", old)
                self.assertEqual(done.files["orientm.txt"], b"")
                self.assertEqual(done.stdout, BANNER)
                self.assertEqual(done.status, 0)

    def test_line_bytes(self):
        # (what, orient.txt, orientm.txt)
        cases = [
            ("byte 26 ends the data",
             b"abc.jpg\r\n%\r\nabcm.jpg\r\n%\x1a\r\nabcn.jpg\r\n",
             lines(b"abc.jpg", b"%1", b"abcm.jpg", b"%0")),
            ("NUL bytes are dropped",
             b"ab\x00c.jpg\r\n%\x00\r\nabcm.jpg\r\n\x00\r\n",
             lines(b"abc.jpg", b"%1", b"abcm.jpg", b"0")),
            ("CR alone ends a line", b"abc.jpg\r%\rabcm.jpg\r%",
             lines(b"abc.jpg", b"%1", b"abcm.jpg", b"%0")),
            ("after a first CR LF, an LF alone stays in the line",
             b"abc.jpg\r\n%\r\nabcm.jpg\nx\r\n%\r\n",
             lines(b"abc.jpg", b"%0", b"abcm.jpg\nx", b"%0")),
            ("a listing written on Linux", b"abc.jpg\n%\nabcn.jpg\n%\n",
             lines(b"abc.jpg", b"%2", b"abcn.jpg", b"%0")),
        ]
        for what, orient, orientm in cases:
            with self.subTest(what):
                done = talven(orient)
                self.assertEqual(done.files["orientm.txt"], orientm)
                self.assertEqual(done.status, 0)


SHORT = b" is shorter than 5 bytes"
AFTER = b"Input past end of file: reading the mark line after the name line "


class Failures(unittest.TestCase):
    # (what, orient.txt or None for none, the failure text, the diagnostic
    # lines after "talven: orient.txt")
    CASES = [
        ("no orient.txt", None, b"File not found", [b": File not found"]),
        ("a name line of four characters",
         lines(b"abc.jpg", b"%", b".jpg", b"%"), b"Illegal function call",
         [b':3: Illegal function call: the name line ".jpg"' + SHORT]),
        ("an empty name line", lines(b"", b"%", b"abc.jpg", b"%"),
         b"Illegal function call",
         [b':1: Illegal function call: the name line ""' + SHORT]),
        ("pairs out of step", lines(b"%", b"abc.jpg"),
         b"Illegal function call",
         [b':1: Illegal function call: the name line "%"' + SHORT]),
        # The line that a mark line would have begun.
        ("an odd number of lines", lines(b"abc.jpg", b"%", b"abcm.jpg"),
         b"Input past end of file", [b":4: " + AFTER + b'"abcm.jpg"']),
        # Shown with its control bytes, at most 60 bytes of it.
        ("an odd number of lines, a long name",
         lines(b"\x1b[2J" + b"n" * 70 + b".jpg"), b"Input past end of file",
         [b":2: " + AFTER + b'"\\x1B[2J' + b"n" * 56 + b'"...']),
        ("a first LF CR keeps LFs in lines", b"abc.jpg\n\r%\nabcm.jpg\r\n",
         b"Input past end of file",
         [b":2: " + AFTER + b'"abc.jpg\\x0A\\x0D%\\x0Aabcm.jpg"',
          b":1: note: a lone LF; this file's first line ends in CR LF, so a "
          b"lone LF does not end a line"]),
    ]

    def test_cases(self):
        for what, orient, text, diagnostic in self.CASES:
            for old in (None, OLD):
                with self.subTest(what, old=old):
                    done = talven(orient, old)
                    self.assertEqual(
                        done.stdout,
                        BANNER + ggtest.report(text, b"TALVEN  "))
                    self.assertEqual(
                        b"".join(b"talven: orient.txt" + line + b"\n"
                                 for line in diagnostic), done.stderr)
                    self.assertEqual(done.status, 1)
                    # Both failures come before orientm.txt is opened.
                    self.assertEqual(done.files.get("orientm.txt"), old)


if __name__ == "__main__":
    unittest.main()
