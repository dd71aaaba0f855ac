"""Makes docs/area-image-example.png and docs/area-image-ezdxf.png: the
image area-image draws of the example drawing examples/b.dxf, 600 by 400
pixels (the size tovriga is answered for the example), and the same part
of the same drawing at the same size rendered by ezdxf's drawing add-on
with matplotlib, the yardstick of tests/area-image/. Run with Debian's
Python (it has python3-ezdxf and python3-matplotlib), after the build:

    /usr/bin/python3 docs/make_area_image_pictures.py build/default
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "area-image"))
import yardstick  # noqa: E402

WIDTH, HEIGHT = 600, 400


def main(build):
    drawing = os.path.join(HERE, "..", "examples", "b.dxf")
    subprocess.run([os.path.join(build, "area-image", "area-image"),
                    "--width", str(WIDTH), "--height", str(HEIGHT), "-o",
                    os.path.join(HERE, "area-image-example.png"), drawing],
                   check=True)
    yardstick.render_by_ezdxf(drawing, WIDTH, HEIGHT,
                              os.path.join(HERE, "area-image-ezdxf.png"))


if __name__ == "__main__":
    main(sys.argv[1])
