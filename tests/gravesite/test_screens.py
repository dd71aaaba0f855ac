"""The site on a phone-sized and a desktop-sized window in headless
Chromium (390 x 844 as a phone shows a page, 1280 x 800), on an area of 60
graves whose image is wider than either: no page wider than its window,
taps through the scaled map (and after a pinch-zoom) open the grave the
map line names, the grave page shows its place, the pictures fit, and the
search finds words as people type them."""

import os
import unittest

from support import browser
from sitedata import Folder, area, gravesite, jpeg, listing, png

SIZES = ((390, 844), (1280, 800))
IMAGE = (1460, 620)
COLUMNS, ROWS = 10, 6


def identifier(n):
    # Grave 12 is named as keepers write a section's graves: AB012.
    return b"ab012" if n == 12 else b"w%03d" % n


def label(n):
    """The label rectangle of grave n (1 to 60): 23 x 16 pixels."""
    column, row = (n - 1) % COLUMNS, (n - 1) // COLUMNS
    left, top = 40 + column * 140, 40 + row * 95
    return left, top, left + 23, top + 16


def screen_data(folder):
    lines = b""
    for n in range(1, COLUMNS * ROWS + 1):
        lines += area(*label(n), b"w/" + identifier(n) + b".htm",
                      identifier(n).upper())
    folder.put("data/mapw.txt", lines)
    folder.put("data/w.png", png(*IMAGE, colour=(240, 236, 224)))
    folder.put("data/graves.csv",
               b"grave,Name,Born\r\n"
               b"w001,\"Abernethy, Margaret Ann\",1901\r\n"
               b"w002,\"O'Brien, Patrick\",1910\r\n"
               b"w003,Hans-J\xc3\xbcrgen Vogel,1920\r\n"
               b"ab012,Ann Smith,1930\r\n"
               b"w013,\"Smith, John\",1931\r\n")
    folder.put("data/orientm.txt", listing((b"w001.jpg", True, 2),
                                           (b"w001m.jpg", False, 0),
                                           (b"w001n.jpg", True, 0),
                                           (b"w002.jpg", False, 0)))
    folder.put("data/w001.jpg", jpeg(1600, 1200))
    folder.put("data/w001m.jpg", jpeg(600, 800))
    folder.put("data/w001n.jpg", jpeg(800, 600))
    folder.put("data/w002.jpg", jpeg(960, 1280))
    return folder.path("data")


_folder = _driver = _profile = None
_site = None


def setUpModule():
    global _folder, _driver, _profile, _site
    _folder = Folder()
    data = screen_data(_folder)
    done = gravesite(data)
    if done.status != 0:
        raise AssertionError(done.stderr)
    _site = os.path.join(data, "site")
    _driver, _profile = browser.start_for(_folder, 1280, 800)


def tearDownModule():
    browser.stop_for(_folder, _driver, _profile)


def url(page):
    return "file://" + os.path.join(_site, page)


def window(width, height):
    """Lays pages out as a window of width x height CSS pixels shows them; a
    width below Chromium's smallest window is a phone's screen."""
    _driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1,
        "mobile": width < 500})


def open_page(page):
    _driver.get(url(page))


def tap(x, y):
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    actions = ActionBuilder(_driver)
    actions.pointer_action.move_to_location(int(x), int(y))
    actions.pointer_action.click()
    actions.perform()


def image_rect(selector):
    return _driver.execute_script(
        "const r = document.querySelector(arguments[0])"
        ".getBoundingClientRect();"
        "return [r.left, r.top, r.width, r.height];", selector)


def label_centre_on_screen(n):
    """Where the centre of grave n's label is drawn in the scaled image,
    the image scrolled into view first: its point in the viewport."""
    _driver.execute_script(
        "document.querySelector('.stage img').scrollIntoView();")
    left, top, width, height = image_rect(".stage img")
    l, t, r, b = label(n)
    return (left + (l + r) / 2 * width / IMAGE[0],
            top + (t + b) / 2 * height / IMAGE[1])


FIVE = (1, 12, 25, 46, 60)


class Sized(unittest.TestCase):
    def each_size(self):
        for width, height in SIZES:
            window(width, height)
            with self.subTest(window=f"{width}x{height}"):
                yield width, height

    def test_no_page_wider_than_its_window(self):
        pages = ("index.html", "w.html", "w/w001.htm", "w/w002.htm",
                 "w/w060.htm", "search.html", "search.html?q=smith")
        for width, _ in self.each_size():
            for page in pages:
                open_page(page)
                self.assertEqual(width, _driver.execute_script(
                    "return window.innerWidth;"), page)
                self.assertLessEqual(_driver.execute_script(
                    "return document.documentElement.scrollWidth;"), width,
                    page)

    def test_a_tap_on_a_label_opens_its_grave(self):
        for width, _ in self.each_size():
            for n in FIVE:
                open_page("w.html")
                shown = image_rect(".stage img")[2]
                self.assertLess(shown, IMAGE[0])  # the map is scaled
                tap(*label_centre_on_screen(n))
                self.assertEqual(
                    url("w/" + identifier(n).decode() + ".htm"),
                    _driver.current_url, n)

    def test_a_tap_after_pinch_zoom_opens_its_grave(self):
        # Zoomed in three times, the visual viewport moved onto the label;
        # WebDriver's pointer takes CSS pixels from the visual viewport's
        # corner.
        window(390, 844)
        for n in (1, 25, 60):
            open_page("w.html")
            _driver.execute_cdp_cmd("Emulation.setPageScaleFactor",
                                    {"pageScaleFactor": 3})
            try:
                # The label scrolled to the middle of what the zoom shows.
                x, y = _driver.execute_script(
                    "const a = document.querySelectorAll('.links a')"
                    "[arguments[0]];"
                    "a.scrollIntoView({block: 'center', inline: 'center'});"
                    "const r = a.getBoundingClientRect(),"
                    " v = visualViewport;"
                    "return [r.left + r.width / 2 - v.offsetLeft,"
                    " r.top + r.height / 2 - v.offsetTop];", n - 1)
                self.assertEqual(3, _driver.execute_script(
                    "return visualViewport.scale;"))
                tap(x, y)
            finally:
                _driver.execute_cdp_cmd("Emulation.setPageScaleFactor",
                                        {"pageScaleFactor": 1})
            self.assertEqual(url("w/" + identifier(n).decode() + ".htm"),
                             _driver.current_url, n)

    def test_names_on_hover_and_to_screen_readers(self):
        window(1280, 800)
        open_page("w.html")
        links = _driver.execute_script(
            "return Array.from(document.querySelectorAll('.links a'), a =>"
            " [a.getAttribute('aria-label'), a.querySelector('title')"
            ".textContent, a.getAttribute('class')]);")
        self.assertEqual(60, len(links))
        self.assertEqual(["Grave W001: Abernethy, Margaret Ann"] * 2 +
                         ["row picture"], links[0])
        self.assertEqual(["Grave W004"] * 2 + ["no-row"], links[3])
        self.assertEqual("row", links[1][2].split()[0])
        # The image map keeps the map's lines as they are.
        with open(os.path.join(_site, "..", "mapw.txt"), "rb") as f:
            lines = f.read().replace(b"\r", b"").decode()
        with open(os.path.join(_site, "w.html"), encoding="utf-8") as f:
            page = f.read()
        self.assertIn('<map name="area-w">\n' + lines + "</map>", page)

    def test_the_grave_page_outlines_its_place(self):
        for width, _ in self.each_size():
            for n in FIVE:
                open_page("w/" + identifier(n).decode() + ".htm")
                image = image_rect("section.place image")
                outline = image_rect("section.place .here rect")
                box = image_rect("section.place svg")
                scale = image[2] / IMAGE[0]
                l, t, r, b = label(n)
                for got, want in zip(outline, (image[0] + l * scale,
                                               image[1] + t * scale,
                                               (r - l) * scale,
                                               (b - t) * scale)):
                    self.assertAlmostEqual(want, got, delta=1.0)
                # The crop fits the page and shows the grave inside it.
                self.assertLessEqual(box[0] + box[2], width)
                self.assertTrue(box[0] <= outline[0] and
                                outline[0] + outline[2] <= box[0] + box[2] and
                                box[1] <= outline[1] and
                                outline[1] + outline[3] <= box[1] + box[3])
                # It opens the area page at the grave, marked there.
                _driver.find_element("css selector",
                                     "section.place svg").click()
                self.assertEqual(url("w.html#" + identifier(n).decode()),
                                 _driver.current_url)
                marked = _driver.execute_script(
                    "const a = document.querySelector('.links a:target');"
                    "const r = a.getBoundingClientRect();"
                    "return [a.id, getComputedStyle(a.querySelector('rect'))"
                    ".stroke, r.top >= 0 && r.bottom <= innerHeight];")
                self.assertEqual([identifier(n).decode(), "rgb(209, 0, 31)",
                                  True], marked)

    def test_the_picture_fits_the_window(self):
        for width, height in self.each_size():
            for page in ("w/w001.htm", "w/w002.htm"):
                open_page(page)
                left, _, shown, _ = image_rect("figure.picture img")
                self.assertLessEqual(left + shown, width, page)

    def test_pictures_are_copies_at_the_size_shown(self):
        for width, _ in self.each_size():
            open_page("w/w001.htm")
            shown = _driver.execute_script(
                "return Array.from(document.querySelectorAll("
                "'figure.picture img, ul.views img'), i => [i.currentSrc,"
                " i.closest('a').href, i.complete, i.naturalWidth, i.width,"
                " i.getAttribute('width'), i.getAttribute('height')]);")
            self.assertEqual(3, len(shown))
            for src, original, loaded, natural, drawn, w, h in shown:
                with self.subTest(src):
                    self.assertTrue(loaded)
                    self.assertTrue(w and h)  # width and height stay
                    self.assertLessEqual(natural, 2 * drawn)
                    self.assertLess(os.path.getsize(src[len("file://"):]),
                                    os.path.getsize(original[len("file://"):]))


VISIBLE = ("return Array.from(document.querySelectorAll('#graves tbody tr'))"
           ".filter(r => !r.hidden).map(r => r.cells[1].textContent);")


class Search(unittest.TestCase):
    def test_every_word_anywhere_without_punctuation_or_zeros(self):
        window(1280, 800)
        open_page("search.html")
        box = _driver.find_element("css selector", "input[type=search]")
        for typed, graves in (("margaret abernethy", ["W001"]),
                              ("ann margaret 1901", ["W001"]),
                              ("obrien", ["W002"]),
                              ("o'brien", ["W002"]),
                              ("hans jurgen", ["W003"]),
                              ("hansjürgen", ["W003"]),
                              ("ab12", ["AB012"]),
                              ("AB012", ["AB012"]),
                              ("ab012 smith", ["AB012"]),
                              ("w1", ["W001", "W010"] +
                               ["W%03d" % n for n in range(11, 20)
                                if n != 12]),
                              ("smith", ["AB012", "W013"]),
                              ("smith margaret", [])):
            with self.subTest(typed):
                box.clear()
                box.send_keys(typed)
                self.assertEqual(graves, _driver.execute_script(VISIBLE))
        box.clear()
        box.send_keys("smith")
        self.assertEqual("2 of 60 graves", _driver.find_element(
            "id", "shown").text)

    def test_a_search_from_the_address(self):
        for width, _ in SIZES:
            window(width, 800)
            open_page("search.html?q=o%27brien+patrick")
            self.assertEqual(["W002"], _driver.execute_script(VISIBLE))
            self.assertEqual("o'brien patrick", _driver.execute_script(
                "return document.getElementById('search').value;"))
            self.assertEqual("1 of 60 graves", _driver.find_element(
                "id", "shown").text)

    def test_a_phone_shows_area_grave_and_name_on_one_line(self):
        window(390, 844)
        open_page("search.html?q=abernethy")
        tops = _driver.execute_script(
            "const r = Array.from(document.querySelectorAll("
            "'#graves tbody tr')).find(r => !r.hidden);"
            "return Array.from(r.cells, c => [c.textContent,"
            " Math.round(c.getBoundingClientRect().top),"
            " c.getBoundingClientRect().right <= innerWidth]);")
        (area_cell, grave, name, born) = tops
        self.assertEqual(["W", "W001", "Abernethy, Margaret Ann", "1901"],
                         [c[0] for c in tops])
        self.assertEqual(area_cell[1], grave[1])
        self.assertEqual(area_cell[1], name[1])
        self.assertGreater(born[1], name[1])  # below them
        self.assertTrue(all(c[2] for c in tops))


if __name__ == "__main__":
    unittest.main()
