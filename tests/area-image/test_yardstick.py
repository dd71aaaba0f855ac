"""area-image against a rendering of the same drawing by ezdxf's drawing
add-on: for the example and three drawings of the corpus, at the size the
map is made for, the lines' and arcs' ink of each image lies on the ink of
the other (both widened by 2 pixels) for at least 90 % of it, and every
label's ink lies within its rectangle of tovriga's map widened by 2
pixels."""

import os
import struct
import sys
import unittest

from support import ggtest
import yardstick

# The drawings and their widths: the example at the size tovriga is
# answered for it (examples/b.png), the others at area-image's default.
DRAWINGS = [
    (yardstick.EXAMPLE, 600),
    (os.path.join(yardstick.DRAWINGS, "bricscad-insert-r2013.dxf"), 1200),
    (os.path.join(yardstick.DRAWINGS, "r13-dos850-labels.dxf"), 1200),
    (os.path.join(yardstick.DRAWINGS, "autocad-text-r2018.dxf"), 1200),
]
# Lines and arcs only: the other kinds of entity drawn, made with ezdxf by
# make_shapes.py.
SHAPES = (os.path.join(yardstick.DRAWINGS, "shapes-r2000.dxf"), 1000)

# Entity types that hold text: left out of the drawing whose lines and
# arcs are compared, since the two fonts differ.
TEXT_TYPES = {b"TEXT", b"MTEXT", b"ATTRIB", b"ATTDEF", b"DIMENSION"}


def png_size(path):
    with open(path, "rb") as f:
        return struct.unpack(">II", f.read(24)[16:24])


class LinesAndArcs(unittest.TestCase):
    def test_ink_lies_on_the_ink_of_ezdxf(self):
        for path, width in DRAWINGS + [SHAPES]:
            name = os.path.basename(path)
            with self.subTest(name), ggtest.Folder() as folder:
                kept = [e for e in yardstick.entities(yardstick.read_pairs(path))
                        if e.type not in TEXT_TYPES]
                drawing = folder.path("lines.dxf")
                yardstick.write(drawing, kept)
                ran = yardstick.run(ggtest.program("area_image"), "--width",
                                    str(width), "lines.dxf", cwd=folder.root)
                self.assertEqual(0, ran.returncode, ran.stderr)
                ours = folder.path("lines.png")
                w, h = png_size(ours)
                theirs = folder.path("ezdxf.png")
                yardstick.render_by_ezdxf(drawing, w, h, theirs)
                a, b = yardstick.ink(ours), yardstick.ink(theirs)
                on_theirs = yardstick.share_on(a, b)
                on_ours = yardstick.share_on(b, a)
                print(f"{name} {w}x{h}: {on_theirs:.1%} of area-image's ink "
                      f"on ezdxf's, {on_ours:.1%} of ezdxf's on area-image's",
                      file=sys.stderr)
                self.assertGreaterEqual(on_theirs, 0.9)
                self.assertGreaterEqual(on_ours, 0.9)


class Labels(unittest.TestCase):
    def test_label_ink_lies_in_its_map_rectangle(self):
        for path, width in DRAWINGS:
            name = os.path.basename(path)
            all_entities = yardstick.entities(yardstick.read_pairs(path))
            labels = [i for i, e in enumerate(all_entities)
                      if e.type == b"TEXT" and e.section == b"ENTITIES"
                      and float(e.value(50, b"0")) == 0]
            checked = 0
            with self.subTest(name), ggtest.Folder() as folder:
                ran = yardstick.run(ggtest.program("area_image"), "--width",
                                    str(width), "-o", "size.png",
                                    os.path.abspath(path), cwd=folder.root)
                self.assertEqual(0, ran.returncode, ran.stderr)
                w, h = png_size(folder.path("size.png"))
                for label in labels:
                    kept = [e for i, e in enumerate(all_entities)
                            if i == label or e.type == b"POINT"
                            or (e.section != b"ENTITIES" and e.type != b"TEXT")
                            or e.type in (b"SECTION", b"ENDSEC", b"EOF")]
                    yardstick.write(folder.path("t.dxf"), kept)
                    answers = f"\r\nt\r\n3\r\n{w}\r\n{h}\r\n".encode()
                    mapped = yardstick.run(ggtest.program("tovriga"),
                                           cwd=folder.root, stdin=answers)
                    self.assertEqual(0, mapped.returncode, mapped.stderr)
                    lines = folder.read("mapt.txt").split(b"\r\n")[:-1]
                    if not lines:
                        continue  # no grave number: no rectangle
                    coords = lines[0].split(b'"')[1].decode()
                    left, top, right, bottom = map(int, coords.split(","))
                    drawn = yardstick.run(
                        ggtest.program("area_image"), "--width", str(w),
                        "--height", str(h), "t.dxf", cwd=folder.root)
                    self.assertEqual(0, drawn.returncode, drawn.stderr)
                    ink = yardstick.ink(folder.path("t.png"))
                    rows, columns = ink.nonzero()
                    text = all_entities[label].value(1)
                    inside = ((columns >= left - 2) & (columns < right + 2) &
                              (rows >= top - 2) & (rows < bottom + 2))
                    self.assertTrue(inside.all(),
                                    f"{text!r}: ink beyond {coords}: "
                                    f"columns {columns.min()}-{columns.max()}"
                                    f", rows {rows.min()}-{rows.max()}")
                    checked += 1
                print(f"{name}: {checked} labels within their rectangles",
                      file=sys.stderr)
                self.assertGreater(checked, 0)


if __name__ == "__main__":
    unittest.main()
