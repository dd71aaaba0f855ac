"""tovriga --plots: each grave label inside a plot's closed outline gets the
outline as a polygon area. A small drawing with plots of both kinds
(LWPOLYLINE and four LINEs), the lines expected worked out here; the
synthetic cemetery of the corpus, whose every label inside a plot must
get that plot, checked against outlines computed here from its
LWPOLYLINEs; and the bundled example, whose plot boxes are LINEs."""

import os
import re
import struct
import unittest

from drawings import (FIDUCIALS, Case, answers, drawing, map_lines, pairs, run,
                      said, text, transcript)

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")
CEMETERY = os.path.join(HERE, "..", "..", "benchmarks",
                        "synthetic-cemetery-1k.dxf")


def lwpolyline(points, layer="PLOTS", closed=True, bad_y=None):
    items = [(0, "LWPOLYLINE"), (8, layer), (90, len(points)),
             (70, 1 if closed else 0)]
    for k, (x, y) in enumerate(points):
        items += [(10, x), (20, bad_y if k == 1 and bad_y else y)]
    return pairs(*items)


def line(x1, y1, x2, y2, layer="PLOTS"):
    return pairs((0, "LINE"), (8, layer), (10, x1), (20, y1), (30, 0),
                 (11, x2), (21, y2), (31, 0))


def box(x, y, w, h, kind):
    corners = [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
    if kind == "lines":
        return b"".join(line(*corners[k], *corners[(k + 1) % 4])
                        for k in range(4))
    return lwpolyline(corners)


def line_of(data, entity):
    """The line of `entity`'s type name in `data`, counted from 1."""
    return data[:data.index(entity)].count(b"\r\n") + 2


def poly(coords, href, alt):
    return (b'<area shape="poly" coords="' + coords + b'" href="' + href +
            b'" alt="' + alt + b'">')


def rect(coords, href, alt):
    return b'<area coords="' + coords + b'" href="' + href + b'" alt="' + \
        alt + b'">'


def vertices(area_line):
    """The vertices of a polygon map line, as (x, y) pairs of numbers."""
    coords = re.search(rb'coords="([^"]*)"', area_line).group(1)
    values = [float(v) for v in coords.split(b",")]
    return list(zip(values[0::2], values[1::2]))


def rotated(points):
    """The cycle `points` from its least vertex on, for comparing loops
    whatever vertex they start at."""
    k = points.index(min(points))
    return points[k:] + points[:k]


def rectangle_centre(area_line):
    coords = re.search(rb'coords="([^"]*)"', area_line).group(1)
    left, top, right, bottom = (float(v) for v in coords.split(b","))
    return (left + right) / 2, (top + bottom) / 2


def inside(point, polygon):
    """Even-odd point in polygon, the edges counted inside."""
    x, y = point
    result = False
    for (ax, ay), (bx, by) in zip(polygon, polygon[-1:] + polygon[:-1]):
        cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
        if cross == 0 and min(ax, bx) <= x <= max(ax, bx) and \
                min(ay, by) <= y <= max(ay, by):
            return True
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            result = not result
    return result


def area_of(polygon):
    return abs(sum((bx - ax) * (by + ay) for (ax, ay), (bx, by)
                   in zip(polygon, polygon[1:] + polygon[:1]))) / 2


# With FIDUCIALS and the default answers (500 x 300): a column is
# floor(5 x), a row 300 - floor(2 (y - 50)). Labels 5 high at y 60 have
# rows 268 to 280; plots from y 55 to 70 rows 260 to 290.
PLOT_12 = box(0, 55, 10, 15, "lwpolyline")
PLOT_13 = box(20, 55, 10, 15, "lines")
PLOT_15_16 = box(40, 55, 20, 15, "lwpolyline")
BAD = lwpolyline([(70, 55), (80, 55), (80, 70), (70, 70)], bad_y="1E39")
BOUNDARY = lwpolyline([(-1, 51), (99, 51), (99, 99), (-1, 99)],
                      layer="BOUNDARY")
SMALL = drawing(
    FIDUCIALS, BOUNDARY, PLOT_12, PLOT_13, PLOT_15_16, BAD,
    text("12", x=2, x2=6), text("13", x=22, x2=26),
    text("ROAD", x=4, x2=8),  # inside plot 12, no grave: no line, no count
    text("15", x=42, x2=46), text("16", x=52, x2=56),
    text("17", x=82, x2=86), text("18", x=72, x2=76))


class SmallDrawing(Case):
    def test_plots_of_both_kinds_and_the_labels_that_keep_rectangles(self):
        bad_note = (b"b.dxf:" + str(line_of(SMALL, BAD) + 14).encode() +
                    b': note: the code 20 value "1E39" of a LWPOLYLINE is no '
                    b"number; the outline is passed over")
        two = (b"b.dxf:" + str(line_of(SMALL, PLOT_15_16)).encode() +
               b': note: the outline holds 2 grave labels, "15" and "16"; '
               b"each keeps its rectangle")
        boundary = (b"b.dxf:" + str(line_of(SMALL, BOUNDARY)).encode() +
                    b': note: the outline holds 2 grave labels, "17" and '
                    b'"18"; each keeps its rectangle')
        rows = [
            # the drawing, the option, the notes on standard error; with LF
            # line ends, as a Linux program writes it, the same
            (SMALL, [b"--plots"], [boundary, two, bad_note]),
            (SMALL, [b"--plots=plots"], [two, bad_note]),
            (SMALL.replace(b"\r\n", b"\n"), [b"--plots"],
             [boundary, two, bad_note]),
        ]
        for dxf, args, notes in rows:
            with self.subTest(args=args, lf=b"\r" not in dxf):
                done = run(dxf, args=args)
                self.assertEqual(transcript(), done.stdout)
                self.assertEqual(said(*notes), done.stderr)
                self.assertEqual(0, done.status)
                lines = done.files["mapb.txt"].split(b"\r\n")[:-1]
                self.assertEqual(poly(b"0,290,50,290,50,260,0,260",
                                      b"b/b012.htm", b"B012"), lines[0])
                self.assertEqual(
                    rotated([(100, 260), (100, 290), (150, 290), (150, 260)]),
                    rotated(vertices(lines[1])))
                self.assertTrue(lines[1].startswith(b'<area shape="poly" '))
                self.assertEqual(
                    [rect(b"210,268,232,280", b"b/b015.htm", b"B015"),
                     rect(b"260,268,282,280", b"b/b016.htm", b"B016"),
                     rect(b"410,268,432,280", b"b/b017.htm", b"B017"),
                     rect(b"360,268,382,280", b"b/b018.htm", b"B018")],
                    lines[2:])

    def test_without_plots_every_label_keeps_its_rectangle(self):
        done = run(SMALL)
        self.assertNormalEnd(done)
        self.assertEqual(7 - 1, len(map_lines(done)))
        self.assertNotIn(b"poly", done.files["mapb.txt"])


class Cemetery(Case):
    def test_every_label_inside_a_plot_gets_that_plot(self):
        with open(CEMETERY, "rb") as f:
            data = f.read()
        args = [b"--layer", b"LABELS", b"--plots=GRAVES"]
        given = answers(area="c", width=2000, height=1500)
        plain = run(data, stdin=given, name="c.dxf", args=args[:2])
        plots = run(data, stdin=given, name="c.dxf", args=args)
        self.assertEqual(b"", plots.stderr)
        self.assertEqual(0, plots.status)
        rects = plain.files["mapc.txt"].split(b"\r\n")[:-1]
        lines = plots.files["mapc.txt"].split(b"\r\n")[:-1]
        self.assertEqual(len(rects), len(lines))

        outlines = [self.pixels(p, calibration(data, 2000, 1500))
                    for p in graves_outlines(data)]
        self.assertEqual(1000, len(outlines))
        held = {}
        for k, r in enumerate(rects):
            centre = rectangle_centre(r)
            around = [i for i, o in enumerate(outlines) if inside(centre, o)]
            if around:
                held.setdefault(min(around, key=lambda i: area_of(
                    outlines[i])), []).append(k)
        given_plots = 0
        for k, (r, got) in enumerate(zip(rects, lines)):
            with self.subTest(line=k + 1):
                mine = [i for i, ks in held.items() if k in ks]
                if mine and len(held[mine[0]]) == 1:
                    given_plots += 1
                    self.assertEqual(outlines[mine[0]], vertices(got))
                    self.assertEqual(r[r.index(b'" href'):],
                                     got[got.index(b'" href'):])
                else:
                    self.assertEqual(r, got)
        self.assertGreaterEqual(given_plots, 990)

    @staticmethod
    def pixels(points, cal):
        ox, oy, sx, sy, height = cal
        out = []
        for x, y in points:
            p = (float(int((f32(x) - ox) * sx // 1)),
                 height - float(int((f32(y) - oy) * sy // 1)))
            if not out or out[-1] != p:
                out.append(p)
        while len(out) > 1 and out[-1] == out[0]:
            out.pop()
        return out


def f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def entities(data, kind):
    """The group pairs of each entity of type `kind`, as (code, value)."""
    rows = data.replace(b"\r\n", b"\n").split(b"\n")
    found, current = [], None
    for k in range(0, len(rows) - 1, 2):
        code, value = int(rows[k]), rows[k + 1]
        if code == 0:
            current = [] if value == kind else None
            if current is not None:
                found.append(current)
        elif current is not None:
            current.append((code, value))
    return found


def graves_outlines(data):
    out = []
    for entity in entities(data, b"LWPOLYLINE"):
        if (8, b"GRAVES") not in entity:
            continue
        xs = [float(v) for c, v in entity if c == 10]
        ys = [float(v) for c, v in entity if c == 20]
        assert not any(c == 42 for c, _ in entity)
        points = list(zip(xs, ys))
        if points[-1] == points[0]:
            points.pop()
        out.append(points)
    return out


def calibration(data, width, height):
    points = [(float(dict(e)[10]), float(dict(e)[20]))
              for e in entities(data, b"POINT")]
    (x0, x1), (y0, y1) = (sorted(f32(p[0]) for p in points),
                          sorted(f32(p[1]) for p in points))
    return x0, y0, f32(width / (x1 - x0)), f32(height / (y1 - y0)), height


class Example(Case):
    def test_every_grave_box_is_its_labels_area(self):
        with open(os.path.join(EXAMPLES, "b.dxf"), "rb") as f:
            data = f.read()
        with open(os.path.join(EXAMPLES, "b-answers.txt"), "rb") as f:
            given = f.read()
        plain = run(data, stdin=given)
        plots = run(data, stdin=given, args=[b"--plots"])
        self.assertEqual(plain.stdout, plots.stdout)
        self.assertEqual(b"", plots.stderr)
        rects = map_lines(plain)
        lines = plots.files["mapb.txt"].split(b"\r\n")[:-1]
        self.assertEqual(36, len(lines))
        seen = set()
        for r, got in zip(rects, lines):
            with self.subTest(r):
                self.assertTrue(got.startswith(b'<area shape="poly" '))
                polygon = vertices(got)
                self.assertEqual(4, len(polygon))
                self.assertTrue(inside(rectangle_centre(r), polygon))
                seen.add(tuple(rotated(polygon)))
        self.assertEqual(36, len(seen))


if __name__ == "__main__":
    unittest.main()
