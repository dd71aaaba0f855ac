"""The console as a person sees it: the probe, talven and tovriga run in
tmux.

Each test starts its own tmux server (a private socket) with one 80 x 24
pane, types with send-keys and reads the screen with capture-pane. A small
shell script around the program records the terminal settings before and
after (stty -g), the exit status, and the raw bytes the pane received.
"""

import itertools
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

ADDRESS = re.compile(r" at address [0-9A-F]{4}:[0-9A-F]{4}$")


def program(name):
    path = os.environ.get(name)
    if not path:
        raise unittest.SkipTest(f"{name} is not set; run through ctest")
    return path


def normal(row):
    return ADDRESS.sub(" at address XXXX:XXXX", row)


class Pane:
    """A program running in a fresh tmux pane of 80 x 24."""

    _count = itertools.count()

    def __init__(self, argv, setup="", redirect="", files=None):
        self.dir = tempfile.mkdtemp(prefix="ggterm-")
        for name, data in (files or {}).items():
            with open(self.path(name), "wb") as f:
                f.write(data)
        self.socket = f"ggterm-{os.getpid()}-{next(Pane._count)}"
        self.config = self.path("tmux.conf")
        with open(self.config, "w") as f:
            f.write("set -g status off\n")
        # The program starts only once the pane's bytes are being recorded.
        with open(self.path("run.sh"), "w") as f:
            f.write(
                f"cd {shlex.quote(self.dir)}\n"
                "while [ ! -e go ]; do sleep 0.02; done\n"
                "stty -g > before\n"
                f"printf '{setup}'\n"
                f"{shlex.join(argv)} {redirect}\n"
                "echo $? > status.new; mv status.new status\n"
                "stty -g > after.new; mv after.new after\n"
                "exec sleep 600\n")
        self.tmux("new-session", "-d", "-x", "80", "-y", "24",
                  "sh " + shlex.quote(self.path("run.sh")))
        self.tmux("pipe-pane", "-o",
                  "cat >> " + shlex.quote(self.path("raw")))
        open(self.path("go"), "w").close()

    def path(self, name):
        return os.path.join(self.dir, name)

    def tmux(self, *args):
        return subprocess.run(
            ["tmux", "-L", self.socket, "-f", self.config, *args],
            check=True, capture_output=True).stdout

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "0", *keys)

    def type(self, text):
        self.tmux("send-keys", "-t", "0", "-l", text)

    def rows(self, joined=False):
        out = self.tmux("capture-pane", "-p", *(["-J"] if joined else []),
                        "-t", "0")
        return [normal(r.rstrip(" "))
                for r in out.decode("latin-1").split("\n")[:-1]]

    def wait(self, check, what, timeout=15):
        end = time.monotonic() + timeout
        while True:
            if check():
                return
            if time.monotonic() > end:
                raise AssertionError(f"timed out waiting for {what}; screen:\n"
                                     + "\n".join(self.rows()))
            time.sleep(0.05)

    def wait_text(self, text, joined=False):
        text = text.rstrip(" ")  # capture-pane drops trailing blanks
        self.wait(lambda: any(text in r for r in self.rows(joined)), repr(text))

    def status(self):
        self.wait(lambda: os.path.exists(self.path("status")), "the end")
        with open(self.path("status")) as f:
            return int(f.read())

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"],
                       capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class TerminalTest(unittest.TestCase):

    def start(self, *args, setup="", redirect="", files=None, name="PROBE"):
        pane = Pane([program(name), *args], setup, redirect, files)
        self.addCleanup(pane.close)
        if args == ("ask",) and not redirect:
            # Keys sent before the run's raw mode would be echoed by the tty.
            pane.wait_text("Text ? ")
        return pane

    def top(self, pane, count, joined=False):
        return pane.rows(joined)[:count]

    def assert_restored(self, pane):
        pane.wait(lambda: os.path.exists(pane.path("after")), "stty after")
        self.assertEqual(pane.read("before"), pane.read("after"))

    def finish_key_wait(self, pane):
        """The key wait holds the run until a key comes; the key isn't shown."""
        pane.wait_text("Hit any key to return to system")
        time.sleep(0.6)
        self.assertFalse(os.path.exists(pane.path("status")),
                         "ended without waiting for a key")
        pane.type("x")
        self.assertEqual(1, pane.status())
        self.assertFalse(any("systemx" in r for r in pane.rows()))
        self.assert_restored(pane)

    def test_failure_report_and_key_wait(self):
        # The diagnostic line follows the key, below the report.
        for name, rows, diagnostic in [
            ("PROBE", ["", "PROBE  Version 1.0", "",
                       "File not found in module PROBE    at address XXXX:XXXX"],
             "probe: missing.txt: File not found"),
            ("TALVEN", ["", "TALVEN  Version 2.0", "",
                        "File not found in module TALVEN   at address XXXX:XXXX"],
             "talven: orient.txt: File not found"),
        ]:
            with self.subTest(name):
                pane = self.start(*(["fail"] if name == "PROBE" else []),
                                  name=name)
                pane.wait_text("Hit any key")
                self.assertEqual(
                    rows + ["", "Hit any key to return to system", ""],
                    self.top(pane, 7))
                self.finish_key_wait(pane)
                self.assertEqual(
                    rows + ["", "Hit any key to return to system", diagnostic,
                            ""], self.top(pane, 8))

    def test_bottom_row_is_never_written(self):
        # A mark on the bottom row stays while the output scrolls; a cursor
        # that starts on the bottom row is moved up before the first output.
        for setup, bottom in [(r"\033[24;1HBOTTOM\033[1;1H", "BOTTOM"),
                              (r"\033[24;1Hstart", "")]:
            with self.subTest(setup):
                pane = self.start("scroll", setup=setup)
                pane.wait_text("Hit any key")
                rows = pane.rows()
                self.assertEqual(bottom, rows[23])
                self.assertEqual(
                    ["line 40", "",
                     "File not found in module PROBE    at address XXXX:XXXX",
                     "", "Hit any key to return to system"], rows[18:23])
                self.finish_key_wait(pane)

    def test_long_answer_edited_after_the_text_area_scrolled(self):
        pane = self.start("ask", setup=r"\033[24;1HBOTTOM\033[23;1H")
        pane.type("0123456789" * 10)
        pane.keys("Home", "DC", "End")
        pane.type("!")
        text = "123456789" + "0123456789" * 9 + "!"
        pane.wait_text(text[-10:])
        rows = pane.rows()
        self.assertEqual(["Text ? " + text[:73], text[73:], "BOTTOM"],
                         rows[21:24])
        pane.keys("Enter", "Enter", "Enter")
        self.assertEqual(0, pane.status())
        self.assertEqual("BOTTOM", pane.rows()[23])

    def test_fit_rule_and_wrapping(self):
        pane = self.start("fill")
        self.assertEqual(0, pane.status())
        self.assertEqual(
            ["abc" + "x" * 77, "qqq", "abc", "y" * 78, "w" * 80, "z" * 80,
             "z" * 20, "end", ""], self.top(pane, 9))
        self.assert_restored(pane)

    def test_bad_answers_are_asked_again(self):
        pane = self.start("ask")
        for answer, prompt in [("  hello, world", "Text ? "),
                               ('"a,b"', "Whole ? "), ("12x", "Whole ? "),
                               ("32768", "Whole ? "), ("2.5", "Real ? "),
                               ("1E400", "Real ? "), ("  -1.5  ", "real")]:
            pane.type(answer)
            pane.keys("Enter")
            pane.wait_text(prompt)
        self.assertEqual(0, pane.status())
        self.assertEqual(
            ["Text ?   hello, world", "", "Redo from start", 'Text ? "a,b"',
             "Whole ? 12x", "", "Redo from start", "Whole ? 32768", "",
             "Overflow", "Redo from start", "Whole ? 2.5", "Real ? 1E400", "",
             "Overflow", "Redo from start", "Real ?   -1.5", "text [a,b]",
             "whole 2", "real-1.5", ""], self.top(pane, 21))
        self.assert_restored(pane)

    def test_editing_keys(self):
        # Text: 100 characters over two rows, edited across the row end.
        line = list("0123456789" * 10)
        pane = self.start("ask")
        pane.type("".join(line))
        pane.keys("Home", "DC", "DC", "End", "BSpace")
        del line[0:2]
        line.pop()
        pane.type("!")
        line.append("!")
        pane.keys(*["Left"] * 30)
        pane.type("#")
        line[len(line) - 30] = "#"
        text = "".join(line)
        pane.wait_text("Text ? " + text, joined=True)
        self.assertEqual("Text ? " + text, pane.rows(joined=True)[0])
        pane.keys("Enter")
        # Whole: Backspace in the middle, then a typed digit replaces one.
        pane.wait_text("Whole ? ")
        pane.type("1234")
        pane.keys("Left", "Left", "BSpace")
        pane.type("9")
        pane.keys("Enter")
        # Real: Home, a replaced character, End.
        pane.wait_text("Real ? ")
        pane.type("2.5")
        pane.keys("Home")
        pane.type("3")
        pane.keys("End")
        pane.type("7")
        pane.keys("Enter")
        self.assertEqual(0, pane.status())
        self.assertEqual(
            ["Text ? " + text, "Whole ? 194", "Real ? 3.57", f"text [{text}]",
             "whole 194", "real 3.57"], pane.rows(joined=True)[:6])
        self.assert_restored(pane)

    def test_answer_that_fills_its_row_exactly(self):
        # "Text ? " and 73 characters end in column 80: the next prompt
        # follows on the next row, with no empty row between.
        pane = self.start("ask")
        pane.type("a" * 73)
        pane.keys("BSpace")
        pane.type("b")
        pane.wait_text("a" * 72 + "b")
        pane.keys("Left", "Right", "Enter")
        pane.wait_text("Whole ? ")
        self.assertEqual(["Text ? " + "a" * 72 + "b", "Whole ?"],
                         self.top(pane, 2))
        pane.keys("Enter", "Enter")
        self.assertEqual(0, pane.status())
        self.assertEqual("text [" + "a" * 72 + "b]",
                         pane.rows(joined=True)[3])

    def test_the_256th_character_rings_the_bell(self):
        pane = self.start("ask")
        pane.type("a" * 254 + "bc")
        pane.wait_text("a" * 20 + "b", joined=True)
        pane.keys("Enter", "Enter", "Enter")
        self.assertEqual(0, pane.status())
        self.assertIn("text [" + "a" * 254 + "b]", pane.rows(joined=True))
        self.assertEqual(1, pane.read("raw").count(b"\a"))

    def test_break_while_typing(self):
        pane = self.start("ask")
        pane.type("abc")
        pane.keys("Left", "Left", "C-c")
        pane.wait_text("Hit any key")
        self.assertEqual(["Text ? abc*Break*", "Hit any key to return to system"],
                         self.top(pane, 2))
        self.finish_key_wait(pane)

    def test_keys_typed_before_the_question_count(self):
        pane = self.start("slow")
        pane.wait_text("working")
        pane.type("hello")
        pane.keys("Enter")
        self.assertEqual(0, pane.status())
        # Not echoed while the program worked: shown once, by the editor.
        self.assertEqual(["working", "Text ? hello", "text [hello]"],
                         self.top(pane, 3))

    def test_terminate_signal_restores_the_terminal(self):
        pane = self.start("ask")
        pane.type("ab")
        pane.wait_text("Text ? ab")
        shell = pane.tmux("display-message", "-p", "-t", "0", "#{pane_pid}")
        with open(f"/proc/{int(shell)}/task/{int(shell)}/children") as f:
            child = int(f.read().split()[0])
        os.kill(child, 15)
        self.assertEqual(128 + 15, pane.status())
        self.assert_restored(pane)
        # The shell's "Terminated" may follow.
        pane.wait(lambda: pane.read("raw").split(b"ab")[-1].startswith(
            b"\x1b7\x1b[r\x1b8"), "the scroll region reset")

    def test_redirected_output_shows_typing_on_the_terminal(self):
        pane = self.start("ask", redirect="> out.txt")
        pane.wait(lambda: os.path.exists(pane.path("out.txt"))
                  and pane.read("out.txt") == b"Text ? ", "the first prompt")
        pane.type("abcd")
        pane.keys("BSpace", "Enter")
        for answer in ["x7", "12", "1.25"]:
            pane.type(answer)
            pane.keys("Enter")
        self.assertEqual(0, pane.status())
        self.assertEqual(["abc", "x7", "12", "1.25", ""], self.top(pane, 5))
        self.assertEqual(
            b"Text ? abc\r\nWhole ? x7\r\n\r\nRedo from start\r\n"
            b"Whole ? 12\r\nReal ? 1.25\r\n"
            b"text [abc]\r\nwhole 12\r\nreal 1.25\r\n", pane.read("out.txt"))
        self.assert_restored(pane)

    def test_redirected_input_is_shown_and_its_end_fails(self):
        pane = self.start("ask", redirect="< in.txt",
                          files={"in.txt": b"a b \r\n1 2\n"})
        self.assertEqual(1, pane.status())
        self.assertEqual(
            ["Text ? a b", "Whole ? 1 2", "Real ?",
             "Input past end of file in module PROBE    at address XXXX:XXXX",
             'probe: standard input: Input past end of file: the answer to '
             '"Real"', ""], self.top(pane, 6))

    def test_tovriga_break_and_its_diagnostic(self):
        pane = self.start(name="TOVRIGA")
        pane.wait_text("Path for Data Files")
        pane.type("da")
        pane.keys("C-c")
        self.finish_key_wait(pane)
        self.assertEqual(
            ["TOVRIGA   (DXF file to HTML Image Map Generator)",
             "Version 3.03", "", "",
             "Path for Data Files (Blank to use current directory) ? "
             "da*Break*", "Hit any key to return to system",
             "tovriga: interrupted", ""], self.top(pane, 8))

    def test_tovriga_shows_the_image_size_as_typed_answers(self):
        examples = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "examples")
        files = {}
        for name in ("b.dxf", "b.png"):
            with open(os.path.join(examples, name), "rb") as f:
                files[name] = f.read()
        pane = self.start("--image", "b.png", files=files, name="TOVRIGA")
        for prompt, answer in [("Path for Data Files", ""),
                               ("Area (a-z) ? ", "b"),
                               ("Number of digits in grave number ? ", "3")]:
            pane.wait_text(prompt)
            if answer:
                pane.type(answer)
            pane.keys("Enter")
        self.assertEqual(0, pane.status())
        self.assertEqual(
            ["TOVRIGA   (DXF file to HTML Image Map Generator)",
             "Version 3.03", "", "",
             "Path for Data Files (Blank to use current directory) ?", "",
             "Area (a-z) ? b", "Located Fiducals", "",
             "Number of digits in grave number ? 3",
             "Width  of Image in pixels ? 600",
             "Height of Image in pixels ? 400", ""], self.top(pane, 13))
        self.assertEqual(36, pane.read("mapb.txt").count(b"\r\n"))
        self.assert_restored(pane)


if __name__ == "__main__":
    unittest.main()
