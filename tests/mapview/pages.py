"""Runs the built mapview (its path in MAPVIEW, which CTest sets) and makes
the small images and maps its tests use."""

import os
import subprocess

from support.ggtest import Folder, command, program  # noqa: F401
from support.tinyimages import gif, png  # noqa: F401 (for the tests)
from support.tinyjpeg import jpeg  # noqa: F401 (for the tests)

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
EXAMPLES = os.path.join(ROOT, "examples")


def mapview(*arguments, cwd=None, timeout=60):
    return command("mapview", *arguments, cwd=cwd, timeout=timeout)


def area(left, top, right, bottom, href, alt):
    return b'<area coords="%s,%s,%s,%s" href="%s" alt="%s">' % (
        str(left).encode(), str(top).encode(), str(right).encode(),
        str(bottom).encode(), href, alt)


def example_map(folder):
    """Runs tovriga on the example drawing with the example answers, in
    `folder`; gives the path of the map file it writes."""
    with open(os.path.join(EXAMPLES, "b.dxf"), "rb") as f:
        folder.put("b.dxf", f.read())
    with open(os.path.join(EXAMPLES, "b-answers.txt"), "rb") as answers:
        done = subprocess.run([program("tovriga")], cwd=folder.root,
                              stdin=answers, stdout=subprocess.DEVNULL,
                              timeout=60, start_new_session=True)
    if done.returncode != 0:
        raise AssertionError(f"tovriga ended with {done.returncode}")
    return folder.path("mapb.txt")
