"""Inputs at and past the limits: lines over 32767 bytes, a drawing with
10,000 POINT entities, and an orient.txt of 200,000 base names that have
extra views."""

import unittest

from faultrun import ANSWERS, FaultCase, drawing, group_pairs, lines, \
    scratch

LONG = b"x" * 40000


class LongLines(FaultCase):
    # (what, program, input name, bytes, standard input, the output file
    # after the run: None for none, else its bytes; the long line's number)
    CASES = [
        ("talven name line", "talven", "orient.txt",
         lines(b"abc.jpg", b"%", LONG + b".jpg", b"%"), b"", None, 3),
        ("talven mark line", "talven", "orient.txt",
         lines(b"abc.jpg", LONG), b"", None, 2),
        ("peldra2, after a name line was written", "peldra2", "picdata.txt",
         lines(b"12345abc.jpg", LONG, b"12345def.jpg"), b"",
         lines(b"abc.jpg"), 2),
        ("tovriga value line", "tovriga", "b.dxf",
         group_pairs((0, b"SECTION"), (2, b"ENTITIES"), (0, b"TEXT"),
                     (1, LONG)),
         ANSWERS, None, 8),
        ("tovriga code line", "tovriga", "b.dxf",
         group_pairs((0, b"SECTION")) + b"1" * 40000 + b"\r\nx\r\n", ANSWERS,
         None, 3),
    ]
    OUTPUTS = {"talven": "orientm.txt", "peldra2": "orient.txt",
               "tovriga": "mapb.txt"}

    def test_out_of_string_space(self):
        for what, program, source, data, stdin, written, line in self.CASES:
            with self.subTest(what), scratch() as s:
                s.put(source, data)
                outcome = s.run(program, stdin)
                self.assertReport(program, outcome, b"Out of string space",
                                  b"%s:%d" % (source.encode(), line))
                after = s.files()
                self.assertEqual(data, after.pop(source)[1])
                output = self.OUTPUTS[program]
                if written is None:
                    self.assertNotIn(output, after)
                else:
                    self.assertEqual(written, after[output][1])

    def test_the_longest_line_is_read(self):
        # The view line is 32767 bytes, the longest text: it is read and
        # written whole, and its letter still counts for its base.
        name = b"a" * (32767 - 5) + b".jpg"
        view = b"a" * (32767 - 5) + b"q.jpg"
        with scratch() as s:
            s.put("orient.txt", lines(name, b"%", view, b"%"))
            outcome = s.run("talven")
            self.assertEqual(0, outcome.status, outcome.stdout)
            self.assertEqual(lines(name, b"%5", view, b"%0"),
                             s.files()["orientm.txt"][1])


class ManyEntries(FaultCase):
    def test_ten_thousand_points(self):
        points = [(i, i) for i in range(10000)]
        with scratch() as s:
            s.put("b.dxf", drawing(points))
            before = s.files()
            outcome = s.run("tovriga", ANSWERS)
            self.assertEqual(1, outcome.status, outcome.stderr)
            self.assertTrue(outcome.stdout.endswith(
                b"Area (a-z) ? b\r\nError, more than 2 fiducal points\r\n"),
                outcome.stdout[-200:])
            self.assertFiles(before, s.files())

    def test_two_hundred_thousand_base_names(self):
        # Each base p000000.jpg ... has one extra view, its letter running
        # through m to u; the bases get that letter's digit, the views 0.
        count = 200000
        orient, expected = [], []
        for i in range(count):
            base = b"p%06d" % i
            letter = b"mnopqrstu"[i % 9:i % 9 + 1]
            digit = b"%d" % (i % 9 + 1)
            orient += [base + letter + b".jpg", b"\xa3", base + b".jpg", b"%"]
            expected += [base + letter + b".jpg", b"\xa30", base + b".jpg",
                         b"%" + digit]
        with scratch() as s:
            s.put("orient.txt", lines(*orient))
            outcome = s.run("talven", timeout=120)
            self.assertEqual(0, outcome.status, outcome.stdout[-300:])
            self.assertEqual(lines(*expected), s.files()["orientm.txt"][1])
            # A search through every slot for every line takes hours here.
            self.assertLess(outcome.seconds, 60)


if __name__ == "__main__":
    unittest.main()
