"""The questions, the file names they give, and how a run ends: whole
standard-output transcripts with redirected input."""

import unittest

from drawings import (BANNER, DIGITS_PROMPT, EXAMPLE_LINE, FIDUCIALS,
                      HEIGHT_PROMPT, LESS, MORE, PATH_PROMPT, WIDTH_PROMPT,
                      Case, answers, asked, drawing, opening, pairs, point,
                      run, text, transcript)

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
        cases = [
            ("none", drawing(text("B12A")), LESS),
            ("one", drawing(point(0, 50), text("B12A")), LESS),
            # A POINT in a block definition counts like any other.
            ("three", block + drawing(FIDUCIALS, text("B12A")), MORE),
            # Past the eleven slots a POINT is only counted.
            ("twelve", drawing(*[point(i, i) for i in range(12)]), MORE),
        ]
        for name, dxf, error in cases:
            with self.subTest(name):
                done = run(dxf, answers(digits=None))
                self.assertEqual(opening() + error, done.stdout)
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
        cases = [
            (answers(area="c"), b"File not found", opening(area="c")),
            (answers(path="nowhere"), b"Path not found",
             opening(path="nowhere")),
        ]
        for stdin, failure, before in cases:
            with self.subTest(failure):
                done = run(GRAVE, stdin)
                self.assertFailed(done, failure, before)
                self.assertEqual(["b.dxf"], list(done.files))

    def test_input_ends_mid_dialogue(self):
        cases = [
            (answers(area=None),
             BANNER + asked(PATH_PROMPT, "") + b"\r\nArea (a-z) ? "),
            (answers(width=None),
             opening() + LOCATED + asked(DIGITS_PROMPT, 3) + WIDTH_PROMPT +
             b"? "),
        ]
        for stdin, before in cases:
            with self.subTest(stdin=stdin):
                done = run(GRAVE, stdin)
                self.assertFailed(done, b"Input past end of file", before)
                self.assertNotIn("mapb.txt", done.files)


if __name__ == "__main__":
    unittest.main()
