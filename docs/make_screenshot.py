"""Makes docs/mapview-example.png, the README's picture of the demo's page:
the page in headless Chromium with the pointer on one area, cropped and
saved as an RGB PNG. Run after the demo, with Debian's Python (it has
python3-selenium):

    /usr/bin/python3 docs/make_screenshot.py build/demo/mapb.html \\
        docs/mapview-example.png
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "mapview"))
import browser  # noqa: E402

WIDTH, HEIGHT = 1060, 540  # the part of the window kept
ALT = "B012A"  # the area the pointer rests on


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" +
                  chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2,
                                             0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    driver, profile = browser.start(WIDTH + 16, HEIGHT + 200)
    try:
        driver.get("file://" + os.path.abspath(sys.argv[1]))
        x, y = driver.execute_script(
            "const a = Array.from(document.getElementById('areas').areas)"
            ".find(a => a.alt === arguments[0]);"
            "const c = a.coords.split(',').map(Number);"
            "const r = document.querySelector('.stage img')"
            ".getBoundingClientRect();"
            "return [r.left + (c[0] + c[2]) / 2, r.top + (c[1] + c[3]) / 2];",
            ALT)
        actions = ActionBuilder(driver)
        actions.pointer_action.move_to_location(int(x), int(y))
        actions.perform()
        shot = browser.Png(driver.get_screenshot_as_png())
    finally:
        browser.stop(driver, profile)
    rows = [b"".join(bytes(shot.pixel(x, y)) for x in range(WIDTH))
            for y in range(HEIGHT)]
    write_png(sys.argv[2], WIDTH, HEIGHT, rows)


if __name__ == "__main__":
    main()
