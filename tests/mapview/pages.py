"""Runs the built mapview (its path in MAPVIEW, which CTest sets) and makes
the small images and maps its tests use."""

import os
import struct
import subprocess
import tempfile
import zlib
from dataclasses import dataclass

from support.ggtest import program

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
EXAMPLES = os.path.join(ROOT, "examples")


@dataclass
class Run:
    status: int
    stdout: bytes
    stderr: bytes


def mapview(*arguments, cwd=None, timeout=60):
    done = subprocess.run([program("mapview"), *arguments], cwd=cwd,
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


def gif_header(width, height):
    """The first bytes of a GIF: signature, screen size, no colour table."""
    return b"GIF89a" + struct.pack("<HHBBB", width, height, 0, 0, 0) + b";"


def jpeg_header(width, height):
    """The start of a JPEG: SOI, an APP0 segment, then a baseline frame
    header of one component, which holds the size."""
    app0 = b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
    return (b"\xff\xd8\xff\xe0" + struct.pack(">H", len(app0) + 2) + app0 +
            b"\xff\xc0" + struct.pack(">HBHHB", 11, 8, height, width, 1) +
            b"\x01\x11\x00")


def area(left, top, right, bottom, href, alt):
    return b'<area coords="%s,%s,%s,%s" href="%s" alt="%s">' % (
        str(left).encode(), str(top).encode(), str(right).encode(),
        str(bottom).encode(), href, alt)


class Folder:
    """A scratch folder; put() writes a file, path() names one."""

    def __init__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="mapview-test-")
        self.root = self._dir.name

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.root, name)

    def put(self, name, data):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def names(self):
        found = []
        for root, dirs, files in os.walk(self.root):
            for n in dirs + files:
                found.append(os.path.relpath(os.path.join(root, n), self.root))
        return sorted(found)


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
