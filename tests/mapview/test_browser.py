"""The pages mapview writes, opened from file: URLs in headless Chromium:
no console errors, the outlines on the edges of their rectangles (the
pixels right around them) and not inside them in a screenshot, each area
where its rectangle is and clickable, hovering highlighting the table row,
the example's rectangles on its labels, an area planted over blank image
shown as a problem, and an area whose link leads nowhere shown but no
link."""

import os
import unittest

from support import browser
from pages import EXAMPLES, Folder, area, example_map, mapview

OUTLINE = (255, 0, 212)  # the outline colour of the page's style
PROBLEM_OUTLINE = (255, 140, 0)  # that of an area with a problem
WIDTH, HEIGHT = 600, 400  # the example image
PLANTED = area(64, 70, 76, 88, b"b/planted.htm", b"PLANTED")

POLYGONS = [
    b'<area shape="poly" coords="20,20,120,20,20,120" href="b/ba.htm" '
    b'alt="BA">',
    b'<area shape="poly" coords="120,20,120,120,20,120" href="b/bb.htm" '
    b'alt="BB">',
    area(140, 20, 160, 40, b"b/bc.htm", b"BC"),
]

_folder = _driver = _profile = None
_pages = {}


def setUpModule():
    global _folder, _driver, _profile
    _folder = Folder()
    map_path = example_map(_folder)
    done = mapview("-o", _folder.path("example.html"), map_path,
                   os.path.join(EXAMPLES, "b.png"))
    if done.status != 0:
        raise AssertionError(done.stderr)
    _pages["example"] = _folder.path("example.html")
    # The example with one more area, inside a grave's outline above its
    # label, where the image is blank.
    with open(map_path, "rb") as example:
        _folder.put("planted.txt", example.read() + PLANTED + b"\r\n")
    done = mapview("planted.txt", os.path.join(EXAMPLES, "b.png"),
                   cwd=_folder.root)
    if done.status != 0:
        raise AssertionError(done.stderr)
    _pages["planted"] = _folder.path("planted.html")
    # Labels that are markup, on a blank canvas: they must stay text.
    _folder.put("odd.txt", b"\r\n".join([
        area(10, 10, 60, 30, b"b/x%3Fy.htm",
             b"&lt;script&gt;alert(1)&lt;/script&gt;"),
        area(40, 20, 90, 50, b"b/&quot;q&quot;.htm", b"A&amp;B&quot;"),
        b"<script>alert(2)</script>",
        area(120, 10, 110, 30, b"b/inv.htm", b"INV"),
        area(10, 60, 60, 80, b"javascript:alert(3)", b"JS"),
    ]) + b"\r\n")
    done = mapview("odd.txt", cwd=_folder.root)
    if done.status != 0:
        raise AssertionError(done.stderr)
    _pages["odd"] = _folder.path("odd.html")
    # Two triangles that halve a square along its diagonal, and a
    # rectangle, on a blank canvas.
    _folder.put("plots.txt", b"\r\n".join(POLYGONS) + b"\r\n")
    done = mapview("plots.txt", cwd=_folder.root)
    if done.status != 0:
        raise AssertionError(done.stderr)
    _pages["plots"] = _folder.path("plots.html")
    _driver, _profile = browser.start_for(_folder)


def tearDownModule():
    browser.stop_for(_folder, _driver, _profile)


def open_page(name):
    _driver.get("file://" + _pages[name])
    _driver.get_log("browser")  # what came before this page


def areas():
    """Each area of the open page: (coords as numbers, href, alt)."""
    return _driver.execute_script(
        "return Array.from(document.getElementById('areas').areas, a =>"
        " [a.coords.split(',').map(Number), a.getAttribute('href'), a.alt]);")


def image_origin():
    """Where the image's top left corner is in the window."""
    return _driver.execute_script(
        "const r = document.querySelector('.stage img')"
        ".getBoundingClientRect(); return [r.left, r.top];")


def pointer(x, y, click=False):
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    actions = ActionBuilder(_driver)
    actions.pointer_action.move_to_location(int(x), int(y))
    if click:
        actions.pointer_action.click()
    actions.perform()


def centre(coords, origin):
    left, top, right, bottom = coords
    return origin[0] + (left + right) // 2, origin[1] + (top + bottom) // 2


class Page(unittest.TestCase):
    def test_no_console_errors(self):
        for name in _pages:
            with self.subTest(name):
                _driver.get("file://" + _pages[name])
                errors = [entry for entry in _driver.get_log("browser")
                          if entry["level"] in ("SEVERE", "WARNING")]
                self.assertEqual([], errors)

    def test_outlines_on_the_edges_only(self):
        open_page("example")
        pointer(1, 1)  # off the image: nothing highlighted
        shot = browser.Png(_driver.get_screenshot_as_png())
        x0, y0 = (int(v) for v in image_origin())
        found = areas()
        self.assertEqual(36, len(found))
        for coords, href, _ in (found[0], found[16], found[-1]):
            with self.subTest(href):
                left, top, right, bottom = coords
                # The frame: the pixels right around the rectangle.
                edge = ([(x, top - 1) for x in range(left - 1, right + 1)] +
                        [(x, bottom) for x in range(left - 1, right + 1)] +
                        [(left - 1, y) for y in range(top, bottom)] +
                        [(right, y) for y in range(top, bottom)])
                inside = [(x, y) for x in range(left, right)
                          for y in range(top, bottom)]
                self.assertTrue(inside)
                for x, y in edge:
                    self.assertEqual(OUTLINE, shot.pixel(x0 + x, y0 + y),
                                     (x, y))
                for x, y in inside:
                    self.assertNotEqual(OUTLINE, shot.pixel(x0 + x, y0 + y),
                                        (x, y))

    def test_each_rectangle_is_its_area_and_clicks_through(self):
        open_page("example")
        found = areas()
        for index in (0, 9, 35):
            coords, href, alt = found[index]
            with self.subTest(alt):
                x, y = centre(coords, image_origin())
                hit = _driver.execute_script(
                    "const e = document.elementFromPoint(arguments[0], "
                    "arguments[1]); return [e.tagName, e.alt];", x, y)
                self.assertEqual(["AREA", alt], hit)
                pointer(x, y, click=True)
                self.assertEqual(
                    "file://" + os.path.join(os.path.dirname(
                        _pages["example"]), href), _driver.current_url)
                open_page("example")

    def test_hovering_an_area_highlights_its_row(self):
        open_page("example")
        found = areas()
        state = ("const rows = document.getElementById('rows').rows;"
                 "const shapes = document.getElementById('shapes').children;"
                 "return Array.from(rows, (r, i) => r.classList.contains('hot')"
                 " && shapes[i].classList.contains('hot'))"
                 ".flatMap((hot, i) => hot ? [i] : []);")
        for index in (4, 20):
            pointer(*centre(found[index][0], image_origin()))
            self.assertEqual([index], _driver.execute_script(state))
            title = _driver.execute_script(
                "return document.getElementById('areas').areas"
                f"[{index}].title;")
            self.assertEqual(found[index][2], title)
        pointer(1, 1)
        self.assertEqual([], _driver.execute_script(state))

    def test_example_rectangles_sit_on_their_labels(self):
        # tovriga's rectangles as the browser lays them over the image it
        # shows: each holds dark pixels of its label in a screenshot, and a
        # pointer on the first of them is on that area.
        open_page("example")
        pointer(1, 1)  # off the image: nothing highlighted
        shot = browser.Png(_driver.get_screenshot_as_png())
        x0, y0 = (int(v) for v in image_origin())
        self.assertEqual([WIDTH, HEIGHT], _driver.execute_script(
            "const r = document.querySelector('.stage img')"
            ".getBoundingClientRect(); return [r.width, r.height];"))
        found = areas()
        self.assertEqual(36, len(found))
        for (left, top, right, bottom), _, alt in found:
            with self.subTest(alt):
                dark = [(x0 + x, y0 + y) for y in range(top, bottom)
                        for x in range(left, right)
                        if max(shot.pixel(x0 + x, y0 + y)) < 80]
                self.assertGreaterEqual(len(dark), 4)
                hit = _driver.execute_script(
                    "const e = document.elementFromPoint(arguments[0], "
                    "arguments[1]); return [e.tagName, e.alt];", *dark[0])
                self.assertEqual(["AREA", alt], hit)

    def test_markup_in_labels_stays_text(self):
        open_page("odd")
        from selenium.common.exceptions import NoAlertPresentException
        with self.assertRaises(NoAlertPresentException):
            _driver.switch_to.alert.text
        cells = _driver.execute_script(
            "return Array.from(document.getElementById('rows').rows,"
            " r => [r.cells[1].textContent, r.cells[2].textContent]);")
        self.assertEqual([["<script>alert(1)</script>", "b/x%3Fy.htm"],
                          ['A&B"', 'b/"q".htm'], ["INV", "b/inv.htm"],
                          ["JS", "javascript:alert(3)"]],
                         cells)
        self.assertEqual(1, _driver.execute_script(
            "return document.scripts.length;"))
        problems = _driver.execute_script(
            "return Array.from(document.querySelectorAll('ul.problems li'),"
            " li => li.textContent);")
        self.assertEqual(["odd.txt:1: <script>alert(1)</script>: overlaps "
                          "line 2 (A&B\")",
                          "odd.txt:2: A&B\": overlaps line 1 "
                          "(<script>alert(1)</script>)",
                          "odd.txt:3: not an area line, skipped",
                          "odd.txt:4: INV: inverted (right < left)",
                          "odd.txt:5: JS: not a page of the site: "
                          "javascript:alert(3)"],
                         problems)

    def test_a_link_that_leads_nowhere_is_no_link(self):
        open_page("odd")
        found = areas()
        self.assertEqual([[10, 60, 60, 80], None, "JS"], found[-1])
        # A click on it neither runs the script nor goes anywhere.
        before = _driver.current_url
        pointer(*centre(found[-1][0], image_origin()), click=True)
        from selenium.common.exceptions import NoAlertPresentException
        with self.assertRaises(NoAlertPresentException):
            _driver.switch_to.alert.text
        self.assertEqual(before, _driver.current_url)
        self.assertEqual(0, _driver.execute_script(
            "return document.querySelectorAll('a[href^=\"javascript\"],"
            " area[href^=\"javascript\"]').length;"))

    def test_an_area_over_blank_image_is_a_problem(self):
        open_page("planted")
        found = areas()
        self.assertEqual(37, len(found))
        self.assertEqual("PLANTED", found[-1][2])
        state = _driver.execute_script(
            "const shapes = document.getElementById('shapes').children;"
            "const rows = document.getElementById('rows').rows;"
            "return [Array.from(shapes, s => s.classList.contains('bad'))"
            ".flatMap((bad, i) => bad ? [i] : []),"
            " rows[36].cells[4].textContent,"
            " Array.from(document.querySelectorAll('ul.problems li'),"
            " li => [li.dataset.area, li.textContent])];")
        self.assertEqual([[36], "on blank image",
                          [["36", "planted.txt:37: PLANTED: on blank image"]]],
                         state)
        # Its outline is drawn, in the colour of a problem, dashed.
        pointer(1, 1)
        shot = browser.Png(_driver.get_screenshot_as_png())
        x0, y0 = (int(v) for v in image_origin())
        left, top, right, bottom = found[-1][0]
        frame = [shot.pixel(x0 + x, y0 + top - 1) for x in range(left, right)]
        self.assertIn(PROBLEM_OUTLINE, frame)
        self.assertNotIn(OUTLINE, frame)

    def test_polygons_are_drawn_and_clicked_by_their_insides(self):
        open_page("plots")
        self.assertEqual([], _driver.execute_script(
            "return Array.from(document.querySelectorAll('ul.problems li'),"
            " li => li.textContent);"))
        pointer(1, 1)
        shot = browser.Png(_driver.get_screenshot_as_png())
        x0, y0 = (int(v) for v in image_origin())
        # The outline runs along the triangle's edges: its top edge, and
        # none across the inside of either triangle off the diagonal.
        top = [shot.pixel(x0 + 70, y0 + y) for y in (19, 20)]
        self.assertIn(OUTLINE, top)
        self.assertNotEqual(OUTLINE, shot.pixel(x0 + 40, y0 + 60))
        self.assertNotEqual(OUTLINE, shot.pixel(x0 + 100, y0 + 60))
        # Corners far from each box's centre belong to their own triangle.
        for (x, y), alt in (((24, 24), "BA"), ((24, 100), "BA"),
                            ((116, 116), "BB"), ((116, 40), "BB")):
            with self.subTest(alt=alt, x=x, y=y):
                hit = _driver.execute_script(
                    "const e = document.elementFromPoint(arguments[0], "
                    "arguments[1]); return [e.tagName, e.alt];",
                    x0 + x, y0 + y)
                self.assertEqual(["AREA", alt], hit)
        pointer(x0 + 116, y0 + 40, click=True)
        self.assertEqual("file://" + os.path.join(
            os.path.dirname(_pages["plots"]), "b/bb.htm"),
            _driver.current_url)


if __name__ == "__main__":
    unittest.main()
