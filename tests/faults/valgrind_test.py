"""Each program once under valgrind's memcheck on the example data, and
once on a failure: no memory error and no leak, definite or indirect."""

import os
import shutil
import subprocess
import unittest

from faultrun import lines, scratch
from support import ggtest

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                        "examples")
MEMCHECK = ["valgrind", "--tool=memcheck", "--error-exitcode=99",
            "--leak-check=full", "--errors-for-leak-kinds=definite,indirect",
            "--quiet"]


def example(name):
    path = os.path.join(EXAMPLES, name)
    if not os.path.isfile(path):
        raise unittest.SkipTest(f"examples/{name} is not there yet")
    with open(path, "rb") as f:
        return f.read()


class Memcheck(unittest.TestCase):
    def setUp(self):
        if not shutil.which("valgrind"):
            self.skipTest("valgrind is not installed")
        with open(ggtest.program("talven"), "rb") as f:
            if b"__asan_init" in f.read():
                self.skipTest("a sanitized build: valgrind cannot run it")

    def memcheck(self, name, folder, stdin=b""):
        path = ggtest.program(name)
        done = subprocess.run(MEMCHECK + [path], cwd=folder, input=stdin,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=300, start_new_session=True)
        self.assertNotEqual(99, done.returncode,
                            done.stderr.decode(errors="replace"))
        return done

    def test_example_data(self):
        # The picture pipeline, then the image map of area b.
        picdata = example("picdata.txt")
        dxf, answers = example("b.dxf"), example("b-answers.txt")
        with scratch() as s:
            s.put("picdata.txt", picdata)
            s.put("b.dxf", dxf)
            for name, stdin in (("peldra2", b""), ("talven", b""),
                                ("tovriga", answers)):
                with self.subTest(name):
                    self.assertEqual(0, self.memcheck(name, s.folder,
                                                      stdin).returncode)
            after = s.files()
            for output in ("orient.txt", "orientm.txt", "mapb.txt"):
                self.assertIn(output, sorted(after))

    def test_failure_report(self):
        # A failure while a file is being written: the report path closes
        # and frees everything too.
        with scratch() as s:
            s.put("picdata.txt", lines(b"12345abc.jpg", b"x" * 40000))
            self.assertEqual(1, self.memcheck("peldra2", s.folder).returncode)


if __name__ == "__main__":
    unittest.main()
