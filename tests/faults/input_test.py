"""Standard input that runs out, a drawing that goes away between the two
passes, and closed standard descriptors."""

import errno
import os
import subprocess
import time
import unittest

from faultrun import ANSWERS, FaultCase, Outcome, drawing, lines, \
    sanitizer_env, scratch
from support import ggtest


class AnswersRunOut(FaultCase):
    # (what, standard input; None: closed)
    CASES = [
        ("closed", None),
        ("empty", b""),
        ("ends inside the path", b"da"),
        ("ends inside the width", b"\r\nb\r\n3\r\n50"),
        ("ends before the height", b"\r\nb\r\n3\r\n500\r\n"),
    ]

    def test_input_past_end(self):
        for what, stdin in self.CASES:
            with self.subTest(what), scratch() as s:
                s.put("b.dxf", drawing())
                before = s.files()
                outcome = s.run("tovriga", stdin, close_stdin=stdin is None)
                self.assertReport("tovriga", outcome,
                                  b"Input past end of file")
                self.assertFiles(before, s.files())


class DrawingGoneBeforePassTwo(FaultCase):
    """The drawing is a FIFO: pass 1 reads what the test writes into it,
    and before the test closes its end the name is removed (or made a
    folder), so the second opening by name must fail as a first would."""

    # (what, what becomes of the name, failure text)
    CASES = [
        ("removed", lambda path: None, b"File not found"),
        ("replaced by a folder", os.mkdir, b"Path/File access error"),
    ]

    def feed(self, process, path, data, then):
        """Writes `data` into the FIFO at `path` once the program opens it,
        applying `then` to the name before closing the writing end."""
        deadline = time.monotonic() + 30
        while True:
            try:
                fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError as e:  # ENXIO: nobody reads it yet
                if e.errno != errno.ENXIO:
                    raise
            if process.poll() is not None or time.monotonic() > deadline:
                self.fail("tovriga never opened its drawing")
            time.sleep(0.005)
        os.set_blocking(fd, True)
        os.unlink(path)
        then(path)
        try:
            os.write(fd, data)
        finally:
            os.close(fd)

    def test_second_opening_fails(self):
        for what, then, text in self.CASES:
            with self.subTest(what), scratch() as s:
                os.mkfifo(s.path("b.dxf"))
                answers = os.path.join(s.base, "answers")
                with open(answers, "wb") as f:
                    f.write(ANSWERS)
                with open(answers, "rb") as stdin:
                    process = subprocess.Popen(
                        [ggtest.program("tovriga")], cwd=s.folder,
                        stdin=stdin, stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE, env=sanitizer_env(),
                        start_new_session=True)
                try:
                    self.feed(process, s.path("b.dxf"), drawing(), then)
                    stdout, stderr = process.communicate(timeout=60)
                finally:
                    if process.poll() is None:
                        process.kill()
                        process.wait()
                outcome = Outcome(
                    process.returncode,
                    ggtest.ADDRESS.sub(ggtest.NORMAL_ADDRESS, stdout), stderr,
                    0)
                self.assertIn(b"Located Fiducals", outcome.stdout)
                self.assertReport("tovriga", outcome, text)
                after = s.files()
                self.assertNotIn("mapb.txt", after)


class ClosedConsole(FaultCase):
    def test_report_never_lands_in_an_output_file(self):
        # With standard input and output closed the files opened get the
        # low descriptors; the report of a failure after some output must
        # not end up in orient.txt.
        with scratch() as s:
            s.put("picdata.txt", lines(b"12345a.jpg", b"x" * 40000,
                                       b"12345b.jpg"))
            outcome = s.run("peldra2", close_stdin=True, close_stdout=True)
            self.assertEqual(1, outcome.status, outcome.stderr)
            self.assertEqual(lines(b"a.jpg"), s.files()["orient.txt"][1])


if __name__ == "__main__":
    unittest.main()
