"""tovriga --image FILE: the two size questions answered from the image's
header, shown as if typed; an image that cannot be read refused before
anything else."""

import os
import subprocess
import tempfile
import unittest

from drawings import (EXAMPLE_LINE, FIDUCIALS, Case, answers, drawing, run,
                      text, transcript)
from support import ggtest, tinyimages, tinyjpeg

GRAVE = drawing(FIDUCIALS, text("B12A"))
# The path, area and digits: the questions left when the size is known.
THREE_ANSWERS = answers(width=None)


class SizeFromTheImage(Case):
    def test_each_kind_of_image_answers_both_questions(self):
        for name, picture in (("b.png", tinyimages.png(500, 300)),
                              ("b.jpg", tinyjpeg.jpeg(500, 300)),
                              ("b.gif", tinyimages.gif(500, 300))):
            with self.subTest(name):
                done = run(GRAVE, THREE_ANSWERS, files={name: picture},
                           args=["--image", name])
                # Byte for byte the run with 500 and 300 typed.
                self.assertNormalEnd(done, transcript())
                self.assertEqual(EXAMPLE_LINE, done.files["mapb.txt"])

    def test_a_size_is_never_read_from_the_answers(self):
        # Answers for the size questions are left unread, so a wrong width
        # typed by habit changes nothing.
        done = run(GRAVE, answers(width=1000, height=999),
                   files={"b.png": tinyimages.png(500, 300)},
                   args=["--image=b.png"])
        self.assertNormalEnd(done, transcript())
        self.assertEqual(EXAMPLE_LINE, done.files["mapb.txt"])


class Refused(unittest.TestCase):
    def run_refused(self, files, image):
        """Runs tovriga --image `image` in a folder of `files`; gives the
        status, both streams and the folder's files after the run."""
        with tempfile.TemporaryDirectory() as folder:
            for name, data in files.items():
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(data)
            done = subprocess.run(
                [ggtest.program("tovriga"), "--image", image], cwd=folder,
                input=THREE_ANSWERS, capture_output=True, timeout=60,
                start_new_session=True)
            after = {}
            for name in os.listdir(folder):
                with open(os.path.join(folder, name), "rb") as f:
                    after[name] = f.read()
            return done.returncode, done.stdout, done.stderr, after

    def test_an_unreadable_image_stops_before_anything_else(self):
        cases = [  # (the image's bytes, None for no image; why)
            (b"not a picture", b"not a PNG, JPEG or GIF picture"),
            (tinyimages.png(500, 300)[:20],
             b"truncated: the file ends before the picture does"),
            (None, b"unreadable: No such file or directory"),
        ]
        for data, why in cases:
            with self.subTest(why):
                files = {"b.dxf": GRAVE, "mapb.txt": b"old map\r\n"}
                if data is not None:
                    files["b.png"] = data
                status, out, err, after = self.run_refused(files, "b.png")
                self.assertEqual((status, out, err),
                                 (1, b"", b"tovriga: b.png: " + why + b"\n"))
                self.assertEqual(after, files)

    def test_the_name_is_shown_without_its_control_bytes(self):
        status, out, err, _ = self.run_refused({"b.dxf": GRAVE},
                                               "b\x1b[2J.png")
        self.assertEqual(
            (1, b"", b"tovriga: b\\x1B[2J.png: unreadable: No such file or "
             b"directory\n"), (status, out, err))


if __name__ == "__main__":
    unittest.main()
