"""Output into a full file system: the output file is a symbolic link to
/dev/full. The run ends with "Disk full", and the link and the input stay as
they were."""

import unittest

from faultrun import ANSWERS, FaultCase, drawing, lines, scratch

# Many pairs: the output is held back in a buffer, and this much fills it
# before the end, so the write itself fails and the closing fails again.
MANY = 40000


class DiskFull(FaultCase):
    # (what, program, input name and bytes, output name, standard input)
    CASES = [
        ("talven, at the closing", "talven", "orient.txt",
         lines(b"abc.jpg", b"%", b"abcm.jpg", b"\xa3"), "orientm.txt", b""),
        ("talven, while writing", "talven", "orient.txt",
         lines(*[b"p%06d.jpg\r\n%%" % i for i in range(MANY)]), "orientm.txt",
         b""),
        ("peldra2, at the closing", "peldra2", "picdata.txt",
         lines(b"12345abc.jpg", b"jpeg image is 640 x 480"), "orient.txt",
         b""),
        ("peldra2, while writing", "peldra2", "picdata.txt",
         lines(*[b"12345p%06d.jpg" % i for i in range(MANY)]), "orient.txt",
         b""),
        ("tovriga, at the closing", "tovriga", "b.dxf", drawing(), "mapb.txt",
         ANSWERS),
        ("tovriga, while writing", "tovriga", "b.dxf",
         drawing(labels=[b"B%d" % (i % 999 + 1) for i in range(MANY // 4)]),
         "mapb.txt", ANSWERS),
    ]

    def test_disk_full(self):
        for what, program, source, data, target, stdin in self.CASES:
            with self.subTest(what), scratch() as s:
                s.put(source, data)
                s.link(target, "/dev/full")
                before = s.files()
                outcome = s.run(program, stdin)
                self.assertReport(program, outcome, b"Disk full",
                                  target.encode())
                self.assertFiles(before, s.files())


if __name__ == "__main__":
    unittest.main()
