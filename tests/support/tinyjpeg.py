"""The smallest real JPEG of a given size: one grey channel, every block
flat grey, so decoders read it whole. Optionally with an Exif orientation,
as a camera held upright writes it.

As a script: python3 tinyjpeg.py WIDTH HEIGHT FILE [ORIENTATION]
"""

import struct
import sys


def segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body


def jpeg(width, height, orientation=None):
    """The bytes of a baseline JPEG of `width` x `height` pixels; with
    `orientation` (1 to 8) an Exif block holding that orientation tag."""
    out = b"\xff\xd8"
    if orientation:
        entry = struct.pack(">HHIHH", 0x0112, 3, 1, orientation, 0)
        tiff = b"MM\x00\x2a" + struct.pack(">IH", 8, 1) + entry + b"\0" * 4
        out += segment(0xE1, b"Exif\0\0" + tiff)
    out += segment(0xDB, b"\x00" + b"\x01" * 64)  # quantisation table 0
    out += segment(0xC0, b"\x08" + struct.pack(">HH", height, width) +
                   b"\x01\x01\x11\x00")  # one component, no subsampling
    # One Huffman code each, "0", for DC difference 0 and for end of block:
    # every 8 x 8 block is then the two bits 00.
    for table in (0x00, 0x10):
        out += segment(0xC4, bytes([table, 1]) + b"\0" * 15 + b"\x00")
    out += segment(0xDA, b"\x01\x01\x00\x00\x3f\x00")
    bits = 2 * ((width + 7) // 8) * ((height + 7) // 8)
    data = bytearray((bits + 7) // 8)
    if bits % 8:
        data[-1] = (1 << (8 - bits % 8)) - 1  # padded with one bits
    return out + bytes(data) + b"\xff\xd9"


if __name__ == "__main__":
    width, height, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    orientation = int(sys.argv[4]) if len(sys.argv) > 4 else None
    with open(path, "wb") as f:
        f.write(jpeg(width, height, orientation))
