"""How the two passes walk the group pairs of a drawing: where an entity
starts and ends, and what ends a pass."""

import unittest

from drawings import (EXAMPLE_LINE, FIDUCIALS, LESS, NEEDS_TWO, Case, answers,
                      drawing, opening, pairs, point, run, said, text,
                      transcript)

SECOND_LINE = (b'<area coords="35,268,57,280" href="b/b007.htm" '
               b'alt="B007">\r\n')
SECTION = pairs((0, "SECTION"), (2, "ENTITIES"))


class EndsNormally(Case):
    def test_entities_found(self):
        cases = [
            # Entities that follow one another, the last ended by 0/EOF.
            ("consecutive, ended by EOF",
             SECTION + FIDUCIALS + text("B12A") + text("7", x=7, x2=11) +
             pairs((0, "EOF")),
             EXAMPLE_LINE + SECOND_LINE),
            # A POINT with no groups is counted at once, its slot left at
            # (0, 0): origin (0, 0), scale y 1.5.
            ("an entity with no groups",
             drawing(pairs((0, "POINT")), point(100, 200), text("B12A")),
             b'<area coords="10,201,32,210" href="b/bb012a.htm" '
             b'alt="BB012A">\r\n'),
            # A label EOF within a TEXT being collected ends nothing.
            ("text EOF in pass 2",
             drawing(FIDUCIALS, text("EOF"), text("B12A")), EXAMPLE_LINE),
            # EOF under another code outside a wanted entity ends the pass:
            # after the fiducials, so only pass 2 is cut short.
            ("layer EOF between the labels",
             drawing(FIDUCIALS, text("B12A"), pairs((0, "LAYER"), (2, "EOF")),
                     text("7", x=7, x2=11)),
             EXAMPLE_LINE),
            ("code lines 0.0, blank 0 and unpadded",
             drawing(b"0.0\r\nPOINT\r\n10\r\n0\r\n20\r\n50\r\n" +
                     b" 0\r\nPOINT\r\n10.0\r\n100\r\n 20\r\n200\r\n",
                     text("B12A")),
             EXAMPLE_LINE),
            # Without an end marker: a complete last pair outside an entity
            # being collected ends the pass; so does byte 26, and the POINT
            # after it is never read.
            ("no end marker", drawing(FIDUCIALS, text("B12A"), end=False),
             EXAMPLE_LINE),
            ("byte 26",
             drawing(FIDUCIALS, text("B12A"), end=False) + b"\x1a" +
             point(1, 1),
             EXAMPLE_LINE),
            # LF alone as the first line end: every LF ends a line.
            ("a drawing written on Linux",
             drawing(FIDUCIALS, text("B12A"),
                     text("7", x=7, x2=11)).replace(b"\r\n", b"\n"),
             EXAMPLE_LINE + SECOND_LINE),
            ("last pair starts a TEXT",
             SECTION + FIDUCIALS + text("B12A") + pairs((0, "TEXT")),
             EXAMPLE_LINE),
        ]
        for name, dxf, lines in cases:
            with self.subTest(name):
                done = run(dxf)
                self.assertNormalEnd(done, transcript())
                self.assertEqual(lines, done.files["mapb.txt"])

    def test_too_few_fiducials_found(self):
        cases = [
            # A label EOF is outside a POINT being collected: pass 1 ends
            # there and the second fiducial is never seen.
            ("text EOF in pass 1",
             drawing(point(0, 50), text("EOF"), point(100, 200)),
             [b"b.dxf: 1 POINT entity (line 6)" + NEEDS_TWO]),
            # The first line end is CR LF, so a later line feed alone ends
            # no line: from there on the file is one long line, and the
            # note says why.
            ("LF line ends after a first CR LF",
             b"999\r\nnote\r\n" +
             drawing(FIDUCIALS, text("B12A")).replace(b"\r\n", b"\n"),
             [b"b.dxf: no POINT entity" + NEEDS_TWO,
              b"b.dxf:3: note: a lone LF; this file's first line ends in "
              b"CR LF, so a lone LF does not end a line"]),
            # Entity names match exactly.
            ("names in other forms",
             drawing(pairs((0, "point"), (10, 0), (20, 50)),
                     pairs((0, "POINT "), (10, 100), (20, 200)),
                     point(0, 0)),
             [b"b.dxf: 1 POINT entity (line 18)" + NEEDS_TWO]),
        ]
        for name, dxf, diagnostic in cases:
            with self.subTest(name):
                done = run(dxf, answers(digits=None))
                self.assertEqual(opening() + LESS, done.stdout)
                self.assertEqual(said(*diagnostic), done.stderr)
                self.assertEqual(1, done.status)
                self.assertNotIn("mapb.txt", done.files)


class ReadsPastTheEnd(Case):
    # The diagnostic names the line that a read past the end would begin.
    def test_empty_file(self):
        done = run(b"", answers(digits=None))
        self.assertFailed(done, b"Input past end of file", opening(),
                          [b"b.dxf:1: Input past end of file"])
        self.assertNotIn("mapb.txt", done.files)

    def test_file_ends_inside_a_text(self):
        # Pass 1 ends on the last pair; pass 2 is collecting the last TEXT,
        # reads on and fails. The line written before stays in the map.
        dxf = SECTION + FIDUCIALS + text("B12A") + text("7")
        done = run(dxf)
        self.assertFailed(
            done, b"Input past end of file", transcript(),
            [b"b.dxf:65: Input past end of file: reading a TEXT entity"])
        self.assertEqual(EXAMPLE_LINE, done.files["mapb.txt"])

    def test_file_ends_inside_a_pair(self):
        done = run(drawing(FIDUCIALS, end=False) + b"  0\r\n",
                   answers(digits=None))
        self.assertFailed(done, b"Input past end of file", opening(),
                          [b"b.dxf:28: Input past end of file"])


if __name__ == "__main__":
    unittest.main()
