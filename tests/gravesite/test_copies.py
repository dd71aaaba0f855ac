"""gravesite's copies of the pictures at the sizes shown: made once and
kept in the cache beside the site, so a second run makes none; a picture
changed gets new copies and the old ones go; progress is shown on standard
error only when that is a terminal."""

import os
import pty
import shutil
import subprocess
import unittest

from sitedata import Folder, gravesite, jpeg, program, small_data

CACHE = (".site.cache",)


def cache_files(f):
    folder = f.path("data", *CACHE)
    return {name: os.stat(os.path.join(folder, name))
            for name in sorted(os.listdir(folder))}


class Cache(unittest.TestCase):
    def test_made_once_and_made_again_when_the_picture_changes(self):
        with Folder() as f:
            data = small_data(f)
            self.assertEqual(0, gravesite(data).status)
            first = cache_files(f)
            # c001m.jpg (300 x 400) at 90 x 120 and 180 x 240, c002.jpg
            # (480 x 640) at 360 x 480; c001.jpg is shown at its own size.
            self.assertEqual(3, len(first))
            self.assertEqual(
                {"c001m.jpg": 2, "c002.jpg": 1},
                {name: sum(1 for n in first if n.startswith(name + "."))
                 for name in ("c001m.jpg", "c002.jpg")})
            done = gravesite(data)
            self.assertEqual((0, b""), (done.status, done.stderr))
            again = cache_files(f)
            self.assertEqual(
                {n: (s.st_ino, s.st_mtime_ns) for n, s in first.items()},
                {n: (s.st_ino, s.st_mtime_ns) for n, s in again.items()})
            site_copy = os.stat(f.path("data", "site", "pictures", "360x480",
                                       "c002.jpg"))
            self.assertEqual(
                [s.st_ino for n, s in again.items()
                 if n.startswith("c002.jpg.")], [site_copy.st_ino])
            # A new picture under the same name: new copies, the old gone.
            f.put("data/c002.jpg", jpeg(600, 800))
            self.assertEqual(0, gravesite(data).status)
            changed = cache_files(f)
            self.assertEqual(3, len(changed))
            self.assertEqual(2, len(set(changed) & set(first)))
            self.assertEqual(
                (360, 480), jpeg_size(f.read("data", "site", "pictures",
                                             "360x480", "c002.jpg")))

    def test_progress_on_a_terminal_only(self):
        with Folder() as f:
            data = small_data(f)
            main, other = pty.openpty()
            try:
                done = subprocess.run([program("gravesite"), data],
                                      stdout=subprocess.DEVNULL,
                                      stderr=other, timeout=120)
                os.close(other)
                other = -1
                shown = b""
                while True:
                    try:
                        chunk = os.read(main, 4096)
                    except OSError:
                        break
                    if not chunk:
                        break
                    shown += chunk
            finally:
                os.close(main)
                if other >= 0:
                    os.close(other)
            self.assertEqual(0, done.returncode)
            self.assertIn(b"\rgravesite: picture copies 2/3: c001m.jpg\x1b[K",
                          shown)
            self.assertIn(b"picture copies 3/3: c002.jpg", shown)
            self.assertTrue(shown.endswith(b"\r\x1b[K"), shown)
            # Made again with standard error not a terminal: nothing there.
            shutil.rmtree(f.path("data", *CACHE))
            self.assertEqual(b"", gravesite(data).stderr)
            self.assertEqual(3, len(cache_files(f)))


def jpeg_size(data):
    """The width and height of a baseline or progressive JPEG's frame."""
    at = 2
    while at < len(data):
        marker, length = data[at + 1], int.from_bytes(data[at + 2:at + 4],
                                                      "big")
        if marker in (0xC0, 0xC1, 0xC2):
            return (int.from_bytes(data[at + 7:at + 9], "big"),
                    int.from_bytes(data[at + 5:at + 7], "big"))
        at += 2 + length
    raise ValueError("no frame header")


if __name__ == "__main__":
    unittest.main()
