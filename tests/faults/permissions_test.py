"""Files and folders whose modes refuse the program. As root nothing is
refused, so these runs are made as an unprivileged user ('nobody' when the
tests run as root), and skipped, saying why, where there is none."""

import unittest

from faultrun import FaultCase, answers, drawing, lines, scratch, \
    unprivileged_user

ORIENT = lines(b"abc.jpg", b"%", b"abcm.jpg", b"\xa3")
PICDATA = lines(b"12345abc.jpg", b"jpeg image is 640 x 480")
OLD = lines(b"old", b"%0")


class Refused(FaultCase):
    # (what, program, {name: (bytes, mode)}, {folder: mode}, standard input)
    # Folders are made first, with their mode set after their files.
    CASES = [
        ("talven input unreadable", "talven",
         {"orient.txt": (ORIENT, 0o000)}, {}, b""),
        ("talven output unwritable", "talven",
         {"orient.txt": (ORIENT, 0o644), "orientm.txt": (OLD, 0o444)}, {},
         b""),
        ("talven folder unwritable", "talven",
         {"orient.txt": (ORIENT, 0o644)}, {".": 0o555}, b""),
        ("peldra2 input unreadable", "peldra2",
         {"picdata.txt": (PICDATA, 0o000)}, {}, b""),
        ("peldra2 output unwritable", "peldra2",
         {"picdata.txt": (PICDATA, 0o644), "orient.txt": (OLD, 0o444)}, {},
         b""),
        ("peldra2 folder unwritable", "peldra2",
         {"picdata.txt": (PICDATA, 0o644)}, {".": 0o555}, b""),
        ("tovriga drawing unreadable", "tovriga",
         {"b.dxf": (drawing(), 0o000)}, {}, answers()),
        ("tovriga map unwritable", "tovriga",
         {"b.dxf": (drawing(), 0o644), "mapb.txt": (OLD, 0o444)}, {},
         answers()),
        ("tovriga map folder unwritable", "tovriga",
         {"data/b.dxf": (drawing(), 0o644)}, {"data": 0o555},
         answers(b"data")),
        ("tovriga path folder not searchable", "tovriga",
         {"data/b.dxf": (drawing(), 0o644)}, {"data": 0o600},
         answers(b"data")),
    ]

    def test_access_error(self):
        user = unprivileged_user()
        for what, program, files, folders, stdin in self.CASES:
            with self.subTest(what), scratch(user) as s:
                for name, (data, mode) in files.items():
                    s.put(name, data, mode)
                for name, mode in folders.items():
                    s.folder_at(name, mode)
                before = s.files()
                outcome = s.run(program, stdin)
                self.assertReport(program, outcome, b"Path/File access error")
                self.assertFiles(before, s.files())


if __name__ == "__main__":
    unittest.main()
