"""Names that cannot be opened: a folder where a file should be, a folder of
the path missing or a file, names the file system refuses, and no
descriptor left for the output. Each run ends with its failure report and
leaves the folder as it was."""

import contextlib
import errno
import os
import shutil
import subprocess
import unittest

from faultrun import FaultCase, answers, drawing, lines, scratch

ORIENT = lines(b"abc.jpg", b"%", b"abcm.jpg", b"\xa3")
PICDATA = lines(b"12345abc.jpg", b"jpeg image is 640 x 480")


class Folders(FaultCase):
    # (what, program, files, folders, standard input, failure text, the
    # file the diagnostic names)
    CASES = [
        ("talven input is a folder", "talven", {}, ["orient.txt"], b"",
         b"Path/File access error", b"orient.txt"),
        ("talven output is a folder", "talven", {"orient.txt": ORIENT},
         ["orientm.txt"], b"", b"Path/File access error", b"orientm.txt"),
        ("peldra2 input is a folder", "peldra2", {}, ["picdata.txt"], b"",
         b"Path/File access error", b"picdata.txt"),
        ("peldra2 output is a folder", "peldra2", {"picdata.txt": PICDATA},
         ["orient.txt"], b"", b"Path/File access error", b"orient.txt"),
        ("tovriga drawing is a folder", "tovriga", {}, ["b.dxf"], answers(),
         b"Path/File access error", b"b.dxf"),
        ("tovriga map is a folder", "tovriga", {"b.dxf": drawing()},
         ["mapb.txt"], answers(), b"Path/File access error", b"mapb.txt"),
        ("tovriga path folder missing", "tovriga", {"b.dxf": drawing()}, [],
         answers(b"data"), b"Path not found", b"data/b.dxf"),
        ("tovriga path folder missing, backslash", "tovriga", {}, ["data"],
         answers(b"data\\deeper\\"), b"Path not found",
         b"data/deeper/b.dxf"),
        ("tovriga path folder is a file", "tovriga",
         {"data": drawing(), "b.dxf": drawing()}, [], answers(b"data"),
         b"Path not found", b"data/b.dxf"),
        ("tovriga drawing missing", "tovriga", {}, ["data"], answers(b"data"),
         b"File not found", b"data/b.dxf"),
    ]

    def test_cannot_open(self):
        for what, program, files, folders, stdin, text, place in self.CASES:
            with self.subTest(what), scratch() as s:
                for name in folders:
                    s.folder_at(name)
                for name, data in files.items():
                    s.put(name, data)
                before = s.files()
                outcome = s.run(program, stdin)
                self.assertReport(program, outcome, text, place)
                self.assertFiles(before, s.files())


class BadNames(FaultCase):
    """The typed path and area become part of both file names."""

    CASES = [
        ("a star in the path", answers(b"da*ta")),
        ("a question mark in the area", answers(area=b"?")),
        ("a name longer than a folder entry may be", answers(area=b"b" * 252)),
    ]

    def test_bad_file_name(self):
        for what, stdin in self.CASES:
            with self.subTest(what), scratch() as s:
                s.put("b.dxf", drawing())
                before = s.files()
                outcome = s.run("tovriga", stdin)
                self.assertReport("tovriga", outcome, b"Bad file name")
                self.assertFiles(before, s.files())


class NoDescriptorLeft(FaultCase):
    """Standard input, output and error, and the input file: with four
    descriptors allowed the output cannot be created."""

    CASES = [
        ("talven", {"orient.txt": ORIENT}, b""),
        ("peldra2", {"picdata.txt": PICDATA}, b""),
        ("tovriga", {"b.dxf": drawing()}, answers()),
    ]

    def test_too_many_files(self):
        for program, files, stdin in self.CASES:
            with self.subTest(program), scratch() as s:
                for name, data in files.items():
                    s.put(name, data)
                before = s.files()
                outcome = s.run(program, stdin, max_files=4)
                self.assertReport(program, outcome, b"Too many files")
                self.assertFiles(before, s.files())


class BusyOutput(FaultCase):
    """The output name is a program that is running: the system refuses to
    write it (ETXTBSY)."""

    CASES = [
        ("talven", {"orient.txt": ORIENT}, "orientm.txt", b""),
        ("peldra2", {"picdata.txt": PICDATA}, "orient.txt", b""),
        ("tovriga", {"b.dxf": drawing()}, "mapb.txt", answers()),
    ]

    @contextlib.contextmanager
    def running(self, path):
        """A copy of sleep at `path`, running while the block runs."""
        shutil.copy(shutil.which("sleep"), path)
        # Popen returns once the program has been started.
        process = subprocess.Popen([path, "60"])
        try:
            try:
                os.close(os.open(path, os.O_WRONLY))
                self.skipTest("this system lets a running program be written")
            except OSError as e:
                if e.errno != errno.ETXTBSY:
                    raise
            yield
        finally:
            process.kill()
            process.wait()

    def test_permission_denied(self):
        for program, files, output, stdin in self.CASES:
            with self.subTest(program), scratch() as s, \
                    self.running(s.path(output)):
                for name, data in files.items():
                    s.put(name, data)
                before = s.files()
                outcome = s.run(program, stdin)
                self.assertReport(program, outcome, b"Permission denied")
                self.assertFiles(before, s.files())


if __name__ == "__main__":
    unittest.main()
