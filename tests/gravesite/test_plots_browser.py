"""The example's site with its plots as the areas (tovriga --plots on
examples/b.dxf), in headless Chromium: a click in a plot's corner, far
from its label, opens that grave's page, through the link layer over the
image at full size and scaled to a phone's width, and through the page's
<map> alone, as a browser without the layer uses it."""

import os
import re
import shutil
import subprocess
import unittest

from support import browser
from sitedata import EXAMPLES, Folder, gravesite, program

GRAVES = ("bb001", "b013", "bb030")
INSET = 2  # pixels inside the plot's corner


def plots_data(folder):
    data = folder.path("data")
    os.makedirs(data)
    for name in ("b.dxf", "b.png", "graves.csv"):
        shutil.copy(os.path.join(EXAMPLES, name), data)
    with open(os.path.join(EXAMPLES, "b-answers.txt"), "rb") as answers:
        subprocess.run([program("tovriga"), "--plots"], cwd=data,
                       stdin=answers, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60, check=True)
    os.remove(os.path.join(data, "b.dxf"))
    return data


def corners(map_text):
    """Each grave's first polygon vertex moved INSET pixels towards the
    polygon's centre, by the grave's identifier."""
    found = {}
    for m in re.finditer(rb'<area shape="poly" coords="([^"]+)" '
                         rb'href="b/([a-z0-9]+)\.htm"', map_text):
        numbers = [int(v) for v in m.group(1).split(b",")]
        xs, ys = numbers[0::2], numbers[1::2]
        cx, cy = sum(xs) / len(xs), sum(ys) / len(ys)
        x, y = xs[0], ys[0]
        found[m.group(2).decode()] = (x + INSET * (1 if cx > x else -1),
                                      y + INSET * (1 if cy > y else -1))
    return found


class PlotCorners(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = Folder()
        data = plots_data(cls.folder)
        with open(os.path.join(data, "mapb.txt"), "rb") as f:
            cls.corners = corners(f.read())
        done = gravesite(data)
        if done.status != 0:
            raise AssertionError(done.stderr)
        cls.site = os.path.join(data, "site")
        cls.driver, cls.profile = browser.start_for(cls.folder, 1280, 800)

    @classmethod
    def tearDownClass(cls):
        browser.stop_for(cls.folder, cls.driver, cls.profile)

    def url(self, page):
        return "file://" + os.path.join(self.site, page)

    def click_corner(self, grave):
        """Clicks grave's corner where the area image is shown now."""
        from selenium.webdriver.common.actions.action_builder import \
            ActionBuilder
        d = self.driver
        d.execute_script("document.querySelector('.stage img')"
                         ".scrollIntoView();")
        left, top, width, height = d.execute_script(
            "const i = document.querySelector('.stage img');"
            "const r = i.getBoundingClientRect();"
            "return [r.left, r.top, r.width / i.naturalWidth,"
            " r.height / i.naturalHeight];")
        x, y = self.corners[grave]
        actions = ActionBuilder(d)
        actions.pointer_action.move_to_location(int(left + (x + 0.5) * width),
                                                int(top + (y + 0.5) * height))
        actions.pointer_action.click()
        actions.perform()

    def window(self, width, height):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1,
            "mobile": width < 500})

    def test_the_map_lines_are_the_plots(self):
        self.assertEqual(36, len(self.corners))
        with open(os.path.join(self.site, "b.html"), "rb") as f:
            page = f.read()
        self.assertEqual(36, page.count(b'<area shape="poly" coords='))
        self.assertEqual(36, page.count(b"<polygon points="))

    def test_a_click_in_a_corner_opens_the_grave(self):
        for width, height in ((1280, 800), (390, 844)):
            self.window(width, height)
            for grave in GRAVES:
                with self.subTest(window=width, grave=grave):
                    self.driver.get(self.url("b.html"))
                    self.click_corner(grave)
                    self.assertEqual(self.url("b/%s.htm" % grave),
                                     self.driver.current_url)

    def test_the_map_alone_takes_the_click_at_full_size(self):
        self.window(1280, 800)
        for grave in GRAVES:
            with self.subTest(grave=grave):
                self.driver.get(self.url("b.html"))
                # Without the link layer the image's own <map> takes it.
                self.driver.execute_script(
                    "document.querySelectorAll('.stage svg')"
                    ".forEach(s => s.remove());")
                self.click_corner(grave)
                self.assertEqual(self.url("b/%s.htm" % grave),
                                 self.driver.current_url)


if __name__ == "__main__":
    unittest.main()
