"""Runs the built gravesite (its path in GRAVESITE, which CTest sets), makes
the data folders its tests use, and reads the sites it writes."""

import os
import shutil
import struct
import subprocess
import tempfile
import zlib
from dataclasses import dataclass

from support.ggtest import program
from support.tinyjpeg import jpeg

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
EXAMPLES = os.path.join(ROOT, "examples")


@dataclass
class Run:
    status: int
    stdout: bytes
    stderr: bytes


def gravesite(*arguments, cwd=None, timeout=120):
    done = subprocess.run([program("gravesite"), *arguments], cwd=cwd,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=timeout)
    return Run(done.returncode, done.stdout, done.stderr)


def png(width, height, colour=(255, 255, 255)):
    """A PNG of one colour."""
    row = b"\x00" + bytes(colour) * width

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0,
                                       0)) +
            chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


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


class Folder:
    """A scratch folder; put() writes a file, path() names one."""

    def __init__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="gravesite-test-")
        self.root = self._dir.name

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._dir.cleanup()

    def path(self, *names):
        return os.path.join(self.root, *names)

    def put(self, name, data):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, *names):
        with open(self.path(*names), "rb") as f:
            return f.read()

    def files(self, *names):
        """Every file under path(*names), by its path there."""
        top = self.path(*names)
        found = {}
        for root, _, files in os.walk(top):
            for n in files:
                path = os.path.join(root, n)
                with open(path, "rb") as f:
                    found[os.path.relpath(path, top)] = f.read()
        return found


def small_data(folder, register=True):
    """A data folder of one area, c, with three graves and no problem: c1
    with a picture and an extra view, c2 upright, c3 without either."""
    folder.put("data/mapc.txt",
               area(10, 10, 40, 30, b"c/c001.htm", b"C001") +
               area(50, 10, 80, 30, b"c/c002.htm", b"C002") +
               area(90, 10, 120, 30, b"c/c003.htm", b"C003"))
    folder.put("data/c.png", png(200, 100))
    folder.put("data/orientm.txt", listing((b"c001.jpg", True, 1),
                                           (b"c001m.jpg", False, 0),
                                           (b"c002.jpg", False, 0)))
    folder.put("data/c001.jpg", jpeg(640, 480))
    folder.put("data/C001M.JPG", jpeg(300, 400))
    folder.put("data/c002.jpg", jpeg(480, 640))
    if register:
        folder.put("data/graves.csv",
                   b"grave,Name,Born\r\nc001,\"Lee, Ann\",1901\r\n"
                   b"C002,<i>Bo</i> & co,1902\r\nc003,Cy,\r\n")
    return folder.path("data")


def example_data(folder):
    """The example's data folder, made as the demo makes it: tovriga's map
    of examples/b.dxf, the area image, the register, and the generated
    pictures listed by make-picdata, peldra2 and talven. Gives its path."""
    data = folder.path("example")
    os.makedirs(data)
    for name in ("b.dxf", "b.png", "graves.csv"):
        shutil.copy(os.path.join(EXAMPLES, name), data)
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                 timeout=120, start_new_session=True, check=True)
    with open(os.path.join(EXAMPLES, "b-answers.txt"), "rb") as answers:
        subprocess.run([program("tovriga")], cwd=data, stdin=answers, **quiet)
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
