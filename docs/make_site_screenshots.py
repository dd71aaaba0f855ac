"""Makes the README's pictures of the demo's site in headless Chromium:
its index, area, grave and search pages at a phone's size (390 x 844) and
at a desktop's (1280 x 800), as docs/gravesite-PAGE-WIDTH.png. The grave
page is the one a click on grave BB001's outline opens; the search page
has searched "abernethy". Run after the demo, with Debian's Python (it has
python3-selenium):

    /usr/bin/python3 docs/make_site_screenshots.py build/demo/site docs
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
import browser  # noqa: E402

SIZES = ((390, 844), (1280, 800))
PAGES = (("index", "index.html"), ("area", "b.html"),
         ("grave", None), ("search", "search.html?q=abernethy"))
ALT = "BB001"  # the grave clicked


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    site, docs = (os.path.abspath(a) for a in sys.argv[1:])
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    driver, profile = browser.start(1280, 800)
    try:
        for width, height in SIZES:
            # Chromium's window is at least 500 wide: a phone is emulated.
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": 1,
                "mobile": width < 500})
            for name, page in PAGES:
                if page is None:
                    driver.get("file://" + os.path.join(site, "b.html"))
                    x, y = driver.execute_script(
                        "const a = Array.from(document.querySelectorAll("
                        "'.links a')).find(a => a.getAttribute('href')"
                        ".endsWith('/' + arguments[0].toLowerCase() + "
                        "'.htm'));"
                        "const r = a.getBoundingClientRect();"
                        "return [r.left + r.width / 2, r.top + r.height / 2];",
                        ALT)
                    actions = ActionBuilder(driver)
                    actions.pointer_action.move_to_location(int(x), int(y))
                    actions.pointer_action.click()
                    actions.perform()
                else:
                    driver.get("file://" + os.path.join(site, page))
                shot = browser.Png(driver.get_screenshot_as_png())
                browser.write_png(
                    os.path.join(docs, f"gravesite-{name}-{width}.png"), shot,
                    width, height)
    finally:
        browser.stop(driver, profile)


if __name__ == "__main__":
    main()
