"""Makes docs/gravesite-area.png and docs/gravesite-grave.png, the README's
pictures of the demo's site: its area page, and the page of the grave
that a pointer click on its rectangle opens, in headless Chromium, cropped
and saved as RGB PNGs. Run after the demo, with Debian's Python (it has python3-selenium):

    /usr/bin/python3 docs/make_site_screenshots.py build/demo/site docs
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
import browser  # noqa: E402

WIDTH = 1000  # the part of the window kept
AREA_HEIGHT, GRAVE_HEIGHT = 580, 890
ALT = "BB001"  # the grave clicked


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    site, docs = (os.path.abspath(a) for a in sys.argv[1:])
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    driver, profile = browser.start(WIDTH + 16, GRAVE_HEIGHT + 200)
    try:
        driver.get("file://" + os.path.join(site, "b.html"))
        browser.point_at_area(driver, "map", ALT)
        area = browser.Png(driver.get_screenshot_as_png())
        actions = ActionBuilder(driver)
        actions.pointer_action.click()
        actions.perform()
        grave = browser.Png(driver.get_screenshot_as_png())
    finally:
        browser.stop(driver, profile)
    browser.write_png(os.path.join(docs, "gravesite-area.png"), area, WIDTH,
                      AREA_HEIGHT)
    browser.write_png(os.path.join(docs, "gravesite-grave.png"), grave, WIDTH,
                      GRAVE_HEIGHT)


if __name__ == "__main__":
    main()
