"""Runs the built gravesite (its path in GRAVESITE, which CTest sets), makes
the data folders its tests use, and reads the sites it writes."""

import os
import shutil
import subprocess

from support.ggtest import Folder, command, program  # noqa: F401
from support.tinyimages import png  # noqa: F401 (for the tests)
from support.tinyjpeg import jpeg

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
EXAMPLES = os.path.join(ROOT, "examples")


def gravesite(*arguments, cwd=None, timeout=120):
    return command("gravesite", *arguments, cwd=cwd, timeout=timeout)


def area(left, top, right, bottom, href, alt):
    """A map line as tovriga writes it."""
    return b'<area coords="%d,%d,%d,%d" href="%s" alt="%s">\r\n' % (
        left, top, right, bottom, href, alt)


def listing(*pictures):
    """orientm.txt for (name, landscape, view digit) triples."""
    out = b""
    for name, landscape, views in pictures:
        out += name + b"\r\n" + (b"\xa3" if landscape else b"%") + \
            str(views).encode() + b"\r\n"
    return out


def small_data(folder, register=True):
    """A data folder of one area, c, with three graves and no problem: c1
    with a picture and an extra view, c2 upright, c3 without either."""
    folder.put("data/mapc.txt",
               area(10, 10, 40, 30, b"c/c001.htm", b"C001") +
               area(50, 10, 80, 30, b"c/c002.htm", b"C002") +
               area(90, 10, 120, 30, b"c/c003.htm", b"C003"))
    folder.put("data/c.png", png(200, 100))
    folder.put("data/c001.jpg", jpeg(640, 480))
    folder.put("data/C001M.JPG", jpeg(300, 400))
    folder.put("data/c002.jpg", jpeg(480, 640))
    # After the pictures, as make-picdata, peldra2 and talven write it.
    folder.put("data/orientm.txt", listing((b"c001.jpg", True, 1),
                                           (b"c001m.jpg", False, 0),
                                           (b"c002.jpg", False, 0)))
    if register:
        folder.put("data/graves.csv",
                   b"grave,Name,Born\r\nc001,\"Lee, Ann\",1901\r\n"
                   b"C002,<i>Bo</i> & co,1902\r\nc003,Cy,\r\n")
    return folder.path("data")


def example_data(folder, demo=False):
    """The example's data folder, made as the demo makes it: tovriga's map
    of examples/b.dxf, the area image, the register, and the generated
    pictures listed by make-picdata, peldra2 and talven. With `demo`, the
    image is the one area-image draws 600 pixels wide and the map tovriga
    --plots', as the demo's one command makes them. Gives its path."""
    data = folder.path("example")
    os.makedirs(data)
    for name in ("b.dxf", "graves.csv") + (() if demo else ("b.png",)):
        shutil.copy(os.path.join(EXAMPLES, name), data)
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                 timeout=120, start_new_session=True, check=True)
    if demo:
        subprocess.run([program("area_image"), "--width", "600", "b.dxf"],
                       cwd=data, **quiet)
    with open(os.path.join(EXAMPLES, "b-answers.txt"), "rb") as answers:
        subprocess.run([program("tovriga")] + (["--plots"] if demo else []),
                       cwd=data, stdin=answers, **quiet)
    os.remove(os.path.join(data, "b.dxf"))
    subprocess.run(["bash", os.path.join(EXAMPLES, "make_pictures.sh"), data],
                   **quiet)
    with open(os.path.join(data, "picdata.txt"), "wb") as listed:
        subprocess.run([program("make_picdata"), data], stdout=listed,
                       stderr=subprocess.DEVNULL, timeout=120, check=True)
    for name in ("peldra2", "talven"):
        subprocess.run([program(name)], cwd=data, stdin=subprocess.DEVNULL,
                       **quiet)
    for name in ("picdata.txt", "orient.txt"):
        os.remove(os.path.join(data, name))
    return data
