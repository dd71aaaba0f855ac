"""--help, --version and the arguments each program refuses: the stream,
the exit status, and no file or terminal touched."""

import os
import subprocess
import termios
import unittest

import installed
from installed import read, run

# Each program with the files and answers that a run would use, so that a
# run which went ahead would write its output among them.
INPUTS = {
    "tovriga": ({"b.dxf": read(os.path.join(installed.EXAMPLES, "b.dxf"))},
                read(os.path.join(installed.EXAMPLES, "b-answers.txt"))),
    "peldra2": ({"picdata.txt": read(os.path.join(installed.EXAMPLES,
                                                  "picdata.txt"))}, b""),
    "talven": ({"orient.txt": b"abc.jpg\r\n%\r\nabcm.jpg\r\n%\r\n"}, b""),
}


SYNOPSIS = {
    "tovriga": ("[--image FILE] [--layer NAME]... [--plots[=LAYER]] [--help] "
                "[--version]")}


def usage(name):
    synopsis = SYNOPSIS.get(name, "[--help] [--version]")
    return f"usage: {name} {synopsis}\n".encode()


class Arguments(unittest.TestCase):
    def run_with(self, name, args):
        files, answers = INPUTS[name]
        done = run(installed.setting(name.upper()), args, files, answers)
        self.assertEqual(done.files, files, "a file was created or changed")
        return done

    def test_help(self):
        for name in installed.PROGRAMS:
            with self.subTest(name):
                done = self.run_with(name, ["--help"])
                self.assertEqual(done.status, 0)
                self.assertEqual(done.stderr, b"")
                self.assertTrue(done.stdout.startswith(usage(name)),
                                done.stdout)
                self.assertIn(f"Manual: man {name}\n".encode(), done.stdout)
                self.assertNotIn(b"\r", done.stdout)

    def test_version(self):
        for name in installed.PROGRAMS:
            with self.subTest(name):
                done = self.run_with(name, ["--version"])
                self.assertEqual(done.status, 0)
                self.assertEqual(done.stderr, b"")
                self.assertEqual(
                    done.stdout,
                    f"{name} (graveground) {installed.version()}\n".encode())

    def test_refused(self):
        # (arguments, the argument the first line names)
        cases = [
            (["--bogus"], b"unknown option '--bogus'"),
            (["-h"], b"unknown option '-h'"),
            (["--he"], b"unknown option '--he'"),
            (["--help=yes"], b"option '--help' takes no value"),
            (["b.dxf"], b"unexpected argument 'b.dxf'"),
            ([""], b"unexpected argument ''"),
            (["--", "--help"], b"unexpected argument '--help'"),
            (["--bogus", "--help"], b"unknown option '--bogus'"),
        ]
        only_tovriga = [
            (["--layer"], b"option '--layer' needs a value"),
            (["--image"], b"option '--image' needs a value"),
        ]
        for name in installed.PROGRAMS:
            for args, error in cases + (only_tovriga if name == "tovriga"
                                        else []):
                with self.subTest(name=name, args=args):
                    done = self.run_with(name, args)
                    self.assertEqual(done.status, 2)
                    self.assertEqual(done.stdout, b"")
                    self.assertEqual(
                        done.stderr,
                        name.encode() + b": " + error + b"\n" + usage(name))

    def test_help_on_a_terminal_changes_nothing_there(self):
        # On a terminal a run clears the screen and sets a raw mode; --help
        # and --version write their lines and leave the settings alone.
        for name in installed.PROGRAMS:
            for args in (["--help"], ["--version"]):
                with self.subTest(name=name, args=args):
                    master, slave = os.openpty()
                    try:
                        before = termios.tcgetattr(slave)
                        done = subprocess.run(
                            [installed.setting(name.upper()), *args],
                            stdin=slave, stdout=slave, start_new_session=True,
                            stderr=subprocess.PIPE, timeout=30)
                        after = termios.tcgetattr(slave)
                        os.close(slave)
                        slave = -1
                        shown = b""
                        while True:
                            try:
                                chunk = os.read(master, 4096)
                            except OSError:  # the terminal's other end closed
                                break
                            if not chunk:
                                break
                            shown += chunk
                    finally:
                        if slave >= 0:
                            os.close(slave)
                        os.close(master)
                    self.assertEqual(done.returncode, 0)
                    self.assertEqual(before, after)
                    # The terminal turns each LF into CR LF; nothing else
                    # reaches it, no control sequence.
                    plain = run(installed.setting(name.upper()), args).stdout
                    self.assertEqual(shown, plain.replace(b"\n", b"\r\n"))


if __name__ == "__main__":
    unittest.main()
