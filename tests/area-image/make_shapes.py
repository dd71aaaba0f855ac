"""Writes drawings/shapes-r2000.dxf with ezdxf: one of each kind of entity
area-image draws besides those the corpus drawings hold, for the
yardstick: bulged polylines (closed and open, both turns), a POLYLINE with
VERTEX entities, arcs across 0 degrees, an ellipse and an elliptic arc,
SOLID, HATCH with solid fill (a bulged polyline path and an edge path of
lines, arcs and an elliptic arc each way round) and without (its
boundary), a block inserted scaled, turned and mirrored, nested in
another, and two POINT fiducials. Run with Debian's python3:

    /usr/bin/python3 tests/area-image/make_shapes.py
"""

import os

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    msp.add_point((0, 0))
    msp.add_point((200, 120))
    msp.add_lwpolyline([(10, 10, 0, 0, 1), (30, 10, 0, 0, 0.5),
                        (30, 30, 0, 0, -0.7), (10, 30)], close=True,
                       format="xyseb", dxfattribs={"color": 1})
    msp.add_lwpolyline([(40, 10, 0, 0, -2), (60, 10, 0, 0, 0.3), (60, 30)],
                       format="xyseb", dxfattribs={"color": 3})
    polyline = msp.add_polyline2d([(70, 10), (90, 10), (90, 30)],
                                  dxfattribs={"color": 5})
    polyline.vertices[0].dxf.bulge = 1
    msp.add_arc((115, 20), 10, 300, 60, dxfattribs={"color": 6})
    msp.add_arc((140, 20), 10, 90, 0)
    msp.add_circle((170, 20), 8, dxfattribs={"color": 2})
    msp.add_ellipse((30, 60), major_axis=(15, 5), ratio=0.4)
    msp.add_ellipse((70, 60), major_axis=(0, 12), ratio=0.5, start_param=1,
                    end_param=5, dxfattribs={"color": 4})
    msp.add_solid([(95, 50), (115, 50), (95, 70), (115, 70)],
                  dxfattribs={"color": 8})
    hatch = msp.add_hatch(color=1)
    hatch.paths.add_polyline_path([(130, 50, 0.5), (150, 50, 0),
                                   (150, 70, 0), (130, 70, 0)],
                                  is_closed=True)
    hatch = msp.add_hatch(color=5)
    edges = hatch.paths.add_edge_path()
    edges.add_line((160, 50), (180, 50))
    edges.add_arc((180, 60), 10, 270, 90, ccw=True)
    edges.add_line((180, 70), (170, 70))
    edges.add_ellipse((165, 70), major_axis=(5, 0), ratio=0.5,
                      start_angle=0, end_angle=180, ccw=True)
    edges.add_line((160, 70), (160, 60))
    edges.add_arc((160, 55), 5, 90, 270, ccw=False)
    outline = msp.add_hatch(color=3)
    outline.dxf.solid_fill = 0
    outline.set_pattern_fill("ANSI31", scale=0.5)
    outline.paths.add_polyline_path([(10, 85), (40, 85), (40, 110)],
                                    is_closed=True)
    leaf = doc.blocks.new("LEAF", base_point=(1, 1))
    leaf.add_line((1, 1), (9, 1))
    leaf.add_arc((9, 5), 4, 270, 90)
    leaf.add_lwpolyline([(1, 1), (1, 9), (5, 9)])
    tree = doc.blocks.new("TREE")
    tree.add_blockref("LEAF", (0, 0))
    tree.add_blockref("LEAF", (10, 0), dxfattribs={"rotation": 90,
                                                   "xscale": 0.5})
    msp.add_blockref("TREE", (60, 90), dxfattribs={"xscale": 1.5,
                                                   "yscale": 1.5})
    msp.add_blockref("TREE", (110, 90), dxfattribs={"rotation": 30,
                                                    "xscale": -1})
    msp.add_blockref("TREE", (150, 80), dxfattribs={"yscale": -2})
    doc.saveas(os.path.join(HERE, "drawings", "shapes-r2000.dxf"))


if __name__ == "__main__":
    main()
