"""What the yardstick tests of area-image share: drawings as lists of group
pairs (filtered and written back), the rendering of a drawing by ezdxf's
drawing add-on with matplotlib between its two fiducials, and the ink of
an image. Needs Debian's python3 with python3-ezdxf and python3-matplotlib.
"""

import logging
import os
import subprocess
import unittest

logging.disable(logging.WARNING)

try:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.image
    import matplotlib.pyplot as plt
    import numpy
    import ezdxf
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    from ezdxf.addons.drawing.properties import LayoutProperties
except ImportError as missing:  # pragma: no cover
    raise unittest.SkipTest(f"needs python3-ezdxf and python3-matplotlib "
                            f"({missing}); run through ctest")

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "..", "examples", "b.dxf")
DRAWINGS = os.path.join(HERE, "drawings")

# Lines differ from white by more than this in some channel to be ink.
INK_LEVEL = 48


class Entity:
    """One entity of a drawing: its section, its type and its pairs, each
    a (code line, value line) of bytes as read."""

    def __init__(self, section, pairs):
        self.section = section
        self.pairs = pairs
        self.type = pairs[0][1]

    def value(self, code, otherwise=None):
        for c, v in self.pairs[1:]:
            if c.strip() == str(code).encode():
                return v
        return otherwise


def read_pairs(path):
    with open(path, "rb") as f:
        lines = f.read().replace(b"\r\n", b"\n").split(b"\n")
    return [(lines[i], lines[i + 1]) for i in range(0, len(lines) - 1, 2)]


def entities(pairs):
    """The drawing as a list of Entity, every pair in one, in order."""
    out = []
    section = b""
    for code, value in pairs:
        if code.strip() == b"0" or not out:
            out.append(Entity(section, [(code, value)]))
        else:
            out[-1].pairs.append((code, value))
        if out[-1].type == b"SECTION" and code.strip() == b"2":
            section = value
    return out


def write(path, kept):
    with open(path, "wb") as f:
        for entity in kept:
            for code, value in entity.pairs:
                f.write(code + b"\r\n" + value + b"\r\n")


def fiducials(path):
    points = [e for e in entities(read_pairs(path)) if e.type == b"POINT"]
    xs = sorted(float(p.value(10, b"0")) for p in points)
    ys = sorted(float(p.value(20, b"0")) for p in points)
    return xs, ys


def render_by_ezdxf(path, width, height, png):
    """ezdxf's picture of the drawing at `path` between its fiducials, on
    white, `width` x `height` pixels, into `png`; POINT entities left out
    as area-image leaves them."""
    xs, ys = fiducials(path)
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    for point in msp.query("POINT"):
        msp.delete_entity(point)
    figure = plt.figure(figsize=(width / 100, height / 100), dpi=100)
    axes = figure.add_axes([0, 0, 1, 1])
    context = RenderContext(doc)
    white = LayoutProperties.from_layout(msp)
    white.set_colors("#ffffff")  # colour 7 then draws black
    Frontend(context, MatplotlibBackend(axes)).draw_layout(
        msp, finalize=True, layout_properties=white)
    axes.set_xlim(xs[0], xs[1])
    axes.set_ylim(ys[0], ys[1])
    axes.set_aspect("auto")
    axes.axis("off")
    figure.set_size_inches(width / 100, height / 100)
    figure.savefig(png, dpi=100, facecolor="#ffffff")
    plt.close(figure)


def ink(png):
    """The pixels of the image `png` that are not white, as booleans."""
    rgb = matplotlib.image.imread(png)[:, :, :3]
    return (1 - rgb).max(axis=2) * 255 > INK_LEVEL


def widened(mask, pixels):
    """`mask` with every pixel within `pixels` (across, down, diagonally)
    of one set."""
    out = mask.copy()
    padded = numpy.pad(mask, pixels)
    h, w = mask.shape
    for dy in range(-pixels, pixels + 1):
        for dx in range(-pixels, pixels + 1):
            out |= padded[pixels + dy:pixels + dy + h,
                          pixels + dx:pixels + dx + w]
    return out


def share_on(a, b):
    """The share of `a`'s ink that lies on the ink of `b` widened by 2
    pixels: each image is widened when it is the one looked on, so a line
    drawn 1 pixel off, or 2 pixels wide instead of 1, still counts."""
    if not a.any():
        return 1.0
    return float((a & widened(b, 2)).sum()) / float(a.sum())


def run(program, *arguments, cwd, stdin=b""):
    return subprocess.run([program, *arguments], cwd=cwd, input=stdin,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=120)


if __name__ == "__main__":
    # The yardstick alone, for the benchmarks: yardstick.py DRAWING WIDTH
    # PNG draws DRAWING through ezdxf as wide as WIDTH, as high as
    # area-image makes it (from the fiducials' aspect).
    import sys
    path, width, png = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    xs, ys = fiducials(path)
    render_by_ezdxf(path, width,
                    max(1, round(width * (ys[1] - ys[0]) / (xs[1] - xs[0]))),
                    png)
