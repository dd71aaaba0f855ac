"""Makes docs/gravesite-area.png and docs/gravesite-grave.png, the README's
pictures of the demo's site: its area page, and the page of the grave
that a pointer click on its rectangle opens, in headless Chromium, cropped
and saved as RGB PNGs. Run after the demo, with Debian's Python (it has python3-selenium):

    /usr/bin/python3 docs/make_site_screenshots.py build/demo/site docs
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "mapview"))
sys.path.insert(0, HERE)
import browser  # noqa: E402
from make_screenshot import write_png  # noqa: E402

WIDTH = 1000  # the part of the window kept
AREA_HEIGHT, GRAVE_HEIGHT = 580, 890
ALT = "BB001"  # the grave clicked


def crop(shot, height):
    return [b"".join(bytes(shot.pixel(x, y)) for x in range(WIDTH))
            for y in range(height)]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    site, docs = (os.path.abspath(a) for a in sys.argv[1:])
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    driver, profile = browser.start(WIDTH + 16, GRAVE_HEIGHT + 200)
    try:
        driver.get("file://" + os.path.join(site, "b.html"))
        x, y = driver.execute_script(
            "const a = Array.from(document.querySelector('map').areas)"
            ".find(a => a.alt === arguments[0]);"
            "const c = a.coords.split(',').map(Number);"
            "const r = document.querySelector('.stage img')"
            ".getBoundingClientRect();"
            "return [r.left + (c[0] + c[2]) / 2, r.top + (c[1] + c[3]) / 2];",
            ALT)
        actions = ActionBuilder(driver)
        actions.pointer_action.move_to_location(int(x), int(y))
        actions.perform()
        area = browser.Png(driver.get_screenshot_as_png())
        actions = ActionBuilder(driver)
        actions.pointer_action.click()
        actions.perform()
        grave = browser.Png(driver.get_screenshot_as_png())
    finally:
        browser.stop(driver, profile)
    write_png(os.path.join(docs, "gravesite-area.png"), WIDTH, AREA_HEIGHT,
              crop(area, AREA_HEIGHT))
    write_png(os.path.join(docs, "gravesite-grave.png"), WIDTH, GRAVE_HEIGHT,
              crop(grave, GRAVE_HEIGHT))


if __name__ == "__main__":
    main()
