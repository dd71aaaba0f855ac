"""Small real PNG and GIF pictures of a given size, of one flat colour, so
that decoders read them whole (JPEG: tinyjpeg.py)."""

import struct
import zlib


def png(width, height, colour=(255, 255, 255), marks=()):
    """A PNG of one colour, with a black pixel at each (x, y) of `marks`."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))
    rows = [bytearray(bytes(colour) * width) for _ in range(height)]
    for x, y in marks:
        rows[y][3 * x:3 * x + 3] = b"\x00\x00\x00"
    # RGB, 8 bits: each row is a filter byte (0) and its pixels.
    data = zlib.compress(b"".join(b"\x00" + bytes(row) for row in rows), 9)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0,
                                       0)) +
            chunk(b"IDAT", data) + chunk(b"IEND", b""))


def gif(width, height):
    # A two-colour table and every pixel colour 0. The LZW codes are 3 bits
    # wide: a clear code (4) before every two pixels keeps them so, since
    # the table then never grows past code 6; the end code (5) last.
    pixels = width * height
    codes = [4, 0, 0] * (pixels // 2) + [4, 0] * (pixels % 2) + [5]
    data = bytearray()
    held, count = 0, 0  # bits not yet in `data`, first code lowest
    for code in codes:
        held |= code << count
        count += 3
        while count >= 8:
            data.append(held & 0xFF)
            held >>= 8
            count -= 8
    if count:
        data.append(held)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                      for i in range(0, len(data), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) +
            b"\0\0\0\xff\xff\xff" +
            b"," + struct.pack("<HHHHB", 0, 0, width, height, 0) +
            b"\x02" + blocks + b"\0;")
