"""Runs the built mapview (its path in MAPVIEW, which CTest sets) and makes
the small images and maps its tests use."""

import os
import struct
import subprocess
import tempfile
import zlib
from dataclasses import dataclass

from support.ggtest import program
from support.tinyjpeg import jpeg  # noqa: F401 (for the tests)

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


def png(width, height, colour=(255, 255, 255), marks=()):
    """A PNG of one colour, with a black pixel at each (x, y) of `marks`."""
    rows = [bytearray(bytes(colour) * width) for _ in range(height)]
    for x, y in marks:
        rows[y][3 * x:3 * x + 3] = b"\x00\x00\x00"
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0,
                                       0)) +
            chunk(b"IDAT", zlib.compress(b"".join(b"\x00" + bytes(row)
                                                  for row in rows))) +
            chunk(b"IEND", b""))


def gif(width, height):
    """A GIF of one colour, blue: a table of two colours, then an image
    whose LZW codes, 3 bits each from the lowest, are "clear, 1" for each
    pixel, then the end."""
    codes = [4, 1] * (width * height) + [5]
    bits = sum(code << (3 * i) for i, code in enumerate(codes))
    data = bits.to_bytes((3 * len(codes) + 7) // 8, "little")
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                      for i in range(0, len(data), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) +
            b"\0\0\0\0\0\xff" + b"\x2c" +
            struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02" + blocks +
            b"\0;")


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
