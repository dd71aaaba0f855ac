"""The questions, the file names they give, and how a run ends: whole
standard-output transcripts with redirected input."""

import unittest

from drawings import (AREA_PROMPT, BANNER, DIGITS_PROMPT, EXAMPLE_LINE,
                      FIDUCIALS, HEIGHT_PROMPT, LESS, MORE, NEEDS_TWO,
                      PATH_PROMPT, WIDTH_PROMPT, Case, answers, asked, drawing,
                      opening, pairs, point, run, said, text, transcript)

GRAVE = drawing(FIDUCIALS, text("B12A"))
LOCATED = b"Located Fiducals\r\n\r\n"


def example_line(area):
    """The map line of the label B12A in `area` (lower case)."""
    return (b'<area coords="10,268,32,280" href="' + area + b"/" + area +
            b'b012a.htm" alt="' + area.upper() + b'B012A">\r\n')


class NormalRun(Case):
    def test_whole_transcript_and_map(self):
        done = run(GRAVE)
        # The cleared screen writes nothing to a redirected standard output.
        self.assertNormalEnd(done, transcript())
        self.assertEqual(EXAMPLE_LINE, done.files["mapb.txt"])

    def test_file_names_from_path_and_area(self):
        cases = [
            # path answer, area answer, drawing as stored, map written
            ("", "B", "b.dxf", "mapb.txt"),
            ("data", "b", "data/b.dxf", "data/mapb.txt"),
            ("data\\", "b", "data/b.dxf", "data/mapb.txt"),
            ("data/", "North", "data/north.dxf", "data/mapnorth.txt"),
            ("", "", ".dxf", "map.txt"),
        ]
        for path, area, stored, written in cases:
            with self.subTest(path=path, area=area):
                done = run(GRAVE, answers(path, area), name=stored)
                self.assertNormalEnd(done, transcript(path, area))
                self.assertEqual(example_line(area.lower().encode()),
                                 done.files[written])


class FiducialCount(Case):
    def test_wrong_count_ends_before_the_questions(self):
        block = pairs((0, "SECTION"), (2, "BLOCKS"), (0, "BLOCK"),
                      (2, "MARKS")) + point(5, 5) + pairs((0, "ENDBLK"),
                                                          (0, "ENDSEC"))
        # Standard error says how many there are, and where the first
        # three stand (the line of each type name POINT).
        cases = [
            ("none", drawing(text("B12A")), LESS, b"no POINT entity"),
            ("one", drawing(point(0, 50), text("B12A")), LESS,
             b"1 POINT entity (line 6)"),
            # A POINT in a block definition counts like any other.
            ("three", block + drawing(FIDUCIALS, text("B12A")), MORE,
             b"3 POINT entities (lines 10, 28 and 38)"),
            # Past the eleven slots a POINT is only counted.
            ("twelve", drawing(*[point(i, i) for i in range(12)]), MORE,
             b"12 POINT entities (the first three on lines 6, 16 and 26)"),
        ]
        for name, dxf, error, found in cases:
            with self.subTest(name):
                done = run(dxf, answers(digits=None))
                self.assertEqual(opening() + error, done.stdout)
                self.assertEqual(said(b"b.dxf: " + found + NEEDS_TWO),
                                 done.stderr)
                self.assertEqual(1, done.status)
                self.assertNotIn("mapb.txt", done.files)


class BadAnswers(Case):
    def test_bad_number_is_asked_again(self):
        cases = [
            # A bad answer, an empty row, "Redo from start", the question
            # again; a failure of the conversion is shown before it.
            (answers(width="12x\r\n500"),
             LOCATED + asked(DIGITS_PROMPT, 3) + asked(WIDTH_PROMPT, "12x") +
             b"\r\nRedo from start\r\n" + asked(WIDTH_PROMPT, 500) +
             asked(HEIGHT_PROMPT, 300)),
            (answers(digits="32768\r\n3"),
             LOCATED + asked(DIGITS_PROMPT, 32768) +
             b"\r\nOverflow\r\nRedo from start\r\n" + asked(DIGITS_PROMPT, 3) +
             asked(WIDTH_PROMPT, 500) + asked(HEIGHT_PROMPT, 300)),
        ]
        for stdin, after_opening in cases:
            with self.subTest(stdin=stdin):
                done = run(GRAVE, stdin)
                self.assertNormalEnd(done, opening() + after_opening)
                self.assertEqual(EXAMPLE_LINE, done.files["mapb.txt"])


class FailedRuns(Case):
    def test_missing_drawing(self):
        # The diagnostic names the file as the host opened it, without a
        # line.
        cases = [
            (answers(area="c"), b"File not found", opening(area="c"),
             b"c.dxf: File not found"),
            (answers(path="nowhere\\deeper"), b"Path not found",
             opening(path="nowhere\\deeper"),
             b"nowhere/deeper/b.dxf: Path not found"),
        ]
        for stdin, failure, before, diagnostic in cases:
            with self.subTest(failure):
                done = run(GRAVE, stdin)
                self.assertFailed(done, failure, before, [diagnostic])
                self.assertEqual(["b.dxf"], list(done.files))

    def test_input_ends_mid_dialogue(self):
        cases = [
            (answers(area=None),
             BANNER + asked(PATH_PROMPT, "") + b"\r\nArea (a-z) ? ",
             b'"Area (a-z)"'),
            (answers(width=None),
             opening() + LOCATED + asked(DIGITS_PROMPT, 3) + WIDTH_PROMPT +
             b"? ", b'"Width  of Image in pixels"'),
        ]
        for stdin, before, question in cases:
            with self.subTest(stdin=stdin):
                done = run(GRAVE, stdin)
                self.assertFailed(
                    done, b"Input past end of file", before,
                    [b"standard input: Input past end of file: the answer "
                     b"to " + question])
                self.assertNotIn("mapb.txt", done.files)

    def test_break_while_answering(self):
        # Byte 3 (Ctrl+C) in the answers, as on a terminal.
        done = run(GRAVE, b"\r\nb\x03")
        self.assertEqual(BANNER + asked(PATH_PROMPT, "") + b"\r\n" +
                         AREA_PROMPT + b"? *Break*", done.stdout)
        self.assertEqual(said(b"interrupted"), done.stderr)
        self.assertEqual(1, done.status)
        self.assertNotIn("mapb.txt", done.files)


if __name__ == "__main__":
    unittest.main()
