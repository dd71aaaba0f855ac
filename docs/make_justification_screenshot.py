"""Makes docs/tovriga-justification.png: a label in each of the twelve
justifications of a TEXT entity, as a CAD library writes them, rendered
by that library's own drawing add-on, with the rectangles tovriga finds
for them drawn over the picture by mapview, in headless Chromium.

The drawing d.dxf is written with ezdxf: two POINT fiducials at (0, 0) and
(120, 80), and on layer GRAVES the labels B1y to B12y, each placed with
ezdxf's set_placement (codes 72 and 73, both alignment points at the
justification point), at the centre of a small cross. The picture d.png,
600 by 400 pixels, is the part of the drawing between the fiducials,
rendered by ezdxf's drawing add-on with matplotlib: it shows where a CAD
program draws each label, independently of tovriga. Then tovriga makes
mapd.txt (tovriga --layer GRAVES; digits 3, the image size), mapview the
page, and Chromium the screenshot. Run with Debian's Python (it has
python3-ezdxf, python3-matplotlib and python3-selenium), after the build:

    /usr/bin/python3 docs/make_justification_screenshot.py build/default \\
        docs/tovriga-justification.png
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
import browser  # noqa: E402

WIDTH, HEIGHT = 600, 400  # the image, 5 pixels per drawing unit
FIDUCIALS = ((0, 0), (120, 80))
SHOT_WIDTH, SHOT_HEIGHT = 1060, 560  # the part of the window kept
TEXT_HEIGHT = 4

# Each row is a band 20 units high, its note near the band's top; the
# justification point lies where the label has room on every side.
COLUMNS = (("LEFT", 14), ("CENTER", 60), ("RIGHT", 106))
ROWS = (("", "baseline", 60, 66), ("BOTTOM_", "bottom", 40, 46),
        ("MIDDLE_", "middle", 20, 28), ("TOP_", "top", 0, 12))


def alignment(row, column):
    """The ezdxf name of a justification: LEFT, CENTER and RIGHT alone are
    on the baseline."""
    from ezdxf.enums import TextEntityAlignment
    return TextEntityAlignment[row + column]


def write_drawing(path):
    import ezdxf
    doc = ezdxf.new()
    for name, colour in (("GRAVES", 7), ("NOTES", 8), ("GRID", 8),
                         ("FIDUCIALS", 1)):
        doc.layers.add(name, color=colour)
    msp = doc.modelspace()
    for x, y in FIDUCIALS:
        msp.add_point((x, y), dxfattribs={"layer": "FIDUCIALS"})
    number = 0
    for row, row_name, band, y in ROWS:
        msp.add_line((0, band), (120, band), dxfattribs={"layer": "GRID"})
        for column, x in COLUMNS:
            number += 1
            # The justification point, marked by a cross.
            for (dx, dy) in ((1.5, 0), (0, 1.5)):
                msp.add_line((x - dx, y - dy), (x + dx, y + dy),
                             dxfattribs={"layer": "GRID", "color": 1})
            label = msp.add_text(f"B{number}y", dxfattribs={
                "layer": "GRAVES", "height": TEXT_HEIGHT})
            label.set_placement((x, y), align=alignment(row, column))
            note = msp.add_text(f"{row_name} {column.lower()}", dxfattribs={
                "layer": "NOTES", "height": 1.6})
            note.set_placement((x, band + 16.5), align=alignment("", column))
    doc.saveas(path)


def render(dxf_path, png_path):
    """The drawing between the fiducials, WIDTH x HEIGHT pixels, black on
    white."""
    import logging

    import ezdxf
    import matplotlib
    matplotlib.use("Agg")
    # The drawing's text style names the CAD font txt, which the system
    # lacks: the renderer draws the labels in its own default font instead,
    # and would say so for every label.
    logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)
    import matplotlib.pyplot as plt
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    from ezdxf.addons.drawing.properties import LayoutProperties

    doc = ezdxf.readfile(dxf_path)
    msp = doc.modelspace()
    figure = plt.figure(figsize=(WIDTH / 100, HEIGHT / 100), dpi=100)
    axes = figure.add_axes((0, 0, 1, 1))
    properties = LayoutProperties.from_layout(msp)
    properties.set_colors("#ffffff")
    Frontend(RenderContext(doc), MatplotlibBackend(axes, adjust_figure=False)
             ).draw_layout(msp, finalize=True, layout_properties=properties)
    (x0, y0), (x1, y1) = FIDUCIALS
    axes.set_aspect("auto")
    axes.set_xlim(x0, x1)
    axes.set_ylim(y0, y1)
    axes.set_axis_off()
    figure.savefig(png_path, dpi=100, facecolor="#ffffff")
    plt.close(figure)


def screenshot(page, png_path):
    driver, profile = browser.start(SHOT_WIDTH + 16, SHOT_HEIGHT + 200)
    try:
        driver.get("file://" + os.path.abspath(page))
        shot = browser.Png(driver.get_screenshot_as_png())
    finally:
        browser.stop(driver, profile)
    browser.write_png(png_path, shot, SHOT_WIDTH, SHOT_HEIGHT)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build, out = (os.path.abspath(a) for a in sys.argv[1:])
    with tempfile.TemporaryDirectory() as work:
        write_drawing(os.path.join(work, "d.dxf"))
        render(os.path.join(work, "d.dxf"), os.path.join(work, "d.png"))
        answers = f"\nd\n3\n{WIDTH}\n{HEIGHT}\n".encode()
        subprocess.run([os.path.join(build, "tovriga", "tovriga"),
                        "--layer", "GRAVES"], input=answers, cwd=work,
                       stdout=subprocess.DEVNULL, check=True)
        subprocess.run([os.path.join(build, "mapview", "mapview"),
                        "-o", "mapd.html", "mapd.txt", "d.png"], cwd=work,
                       check=True)
        with open(os.path.join(work, "mapd.txt"), "rb") as f:
            sys.stdout.write(f.read().decode("latin-1").replace("\r", ""))
        screenshot(os.path.join(work, "mapd.html"), out)


if __name__ == "__main__":
    main()
