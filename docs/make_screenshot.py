"""Makes docs/mapview-example.png, the README's picture of the demo's page:
the page in headless Chromium with the pointer on one area, cropped and
saved as an RGB PNG. Run after the demo, with Debian's Python (it has
python3-selenium):

    /usr/bin/python3 docs/make_screenshot.py build/demo/mapb.html \\
        docs/mapview-example.png

docs/mapview-plots.png is the same picture of the page of the map that
`tovriga --image b.png --plots` makes of examples/b.dxf, over the image
`area-image --width 600 --height 400` draws of it.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
import browser  # noqa: E402

WIDTH, HEIGHT = 1060, 540  # the part of the window kept
ALT = "B012A"  # the area the pointer rests on


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    driver, profile = browser.start(WIDTH + 16, HEIGHT + 200)
    try:
        driver.get("file://" + os.path.abspath(sys.argv[1]))
        browser.point_at_area(driver, "#areas", ALT)
        shot = browser.Png(driver.get_screenshot_as_png())
    finally:
        browser.stop(driver, profile)
    browser.write_png(sys.argv[2], shot, WIDTH, HEIGHT)


if __name__ == "__main__":
    main()
