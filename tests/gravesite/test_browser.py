"""The example site in headless Chromium, from file: URLs, used as a
visitor uses it: from the index to the area page, a pointer click on a
grave's rectangle to its page with the register's fields and its pictures,
and the search page narrowed by typing."""

import os
import unittest

from support import browser
from sitedata import Folder, example_data, gravesite

_folder = _driver = _profile = None
_site = None


def setUpModule():
    global _folder, _driver, _profile, _site
    _folder = Folder()
    data = example_data(_folder)
    done = gravesite(data)
    if done.status != 0:
        raise AssertionError(done.stderr)
    _site = os.path.join(data, "site")
    _driver, _profile = browser.start_for(_folder)


def tearDownModule():
    browser.stop_for(_folder, _driver, _profile)


def url(page):
    return "file://" + os.path.join(_site, page)


def open_page(page):
    _driver.get(url(page))
    _driver.get_log("browser")  # what came before this page


def click_at(x, y):
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    actions = ActionBuilder(_driver)
    actions.pointer_action.move_to_location(int(x), int(y))
    actions.pointer_action.click()
    actions.perform()


def click(element):
    rect = _driver.execute_script(
        "arguments[0].scrollIntoView({block: 'center'});"
        "const r = arguments[0].getBoundingClientRect();"
        "return [r.left + r.width / 2, r.top + r.height / 2];", element)
    click_at(*rect)


def pictures():
    """Each picture of the open page: [src's name, loaded, natural width
    and height, shown width and height]."""
    return _driver.execute_script(
        "return Array.from(document.images, i => [i.src.split('/').pop(),"
        " i.complete, i.naturalWidth, i.naturalHeight, i.width, i.height]);")


class Visitor(unittest.TestCase):
    def test_from_the_index_to_a_grave_by_its_rectangle(self):
        from selenium.webdriver.common.by import By
        open_page("index.html")
        click(_driver.find_element(By.LINK_TEXT, "Area B"))
        self.assertEqual(url("b.html"), _driver.current_url)
        target = _driver.execute_script(
            "const a = Array.from(document.querySelector('map').areas)"
            ".find(a => a.alt === 'BB001');"
            "const c = a.coords.split(',').map(Number);"
            "const r = document.querySelector('.stage img')"
            ".getBoundingClientRect();"
            "return [r.left + (c[0] + c[2]) / 2, r.top + (c[1] + c[3]) / 2];")
        click_at(*target)
        self.assertEqual(url("b/bb001.htm"), _driver.current_url)
        fields = _driver.execute_script(
            "return Array.from(document.querySelectorAll('dl.entry dd'),"
            " d => d.textContent);")
        self.assertEqual(["Abernethy, Margaret", "1887", "1952",
                          "Wife of Thomas Abernethy (BB002)."], fields)
        shown = {p[0]: p[1:] for p in pictures()}
        self.assertEqual(["bb001.jpg", "bb001m.jpg", "bb001n.jpg"],
                         sorted(shown))
        for name, (loaded, natural_w, natural_h, w, h) in shown.items():
            with self.subTest(name):
                self.assertTrue(loaded)
                self.assertGreater(natural_w, 0)
                self.assertEqual(name != "bb001m.jpg", w > h)  # m is upright
                self.assertEqual(name != "bb001m.jpg", natural_w > natural_h)
        self.assertEqual((640, 480), tuple(shown["bb001.jpg"][3:]))
        # The extra view links to the picture at its full size.
        click(_driver.find_element(By.CSS_SELECTOR, "ul.views a"))
        self.assertEqual(url("pictures/bb001m.jpg"), _driver.current_url)

    def test_a_picture_stored_lying_is_shown_upright(self):
        open_page("b/b012.htm")
        [(name, loaded, natural_w, natural_h, w, h)] = pictures()
        self.assertEqual("b012.jpg", name)
        self.assertTrue(loaded)
        self.assertGreater(natural_h, natural_w)  # the browser turns it
        self.assertEqual((360, 480), (w, h))

    def test_markup_in_the_register_stays_text(self):
        from selenium.common.exceptions import NoAlertPresentException
        open_page("b/b012a.htm")
        with self.assertRaises(NoAlertPresentException):
            _driver.switch_to.alert.text
        self.assertEqual(0, _driver.execute_script(
            "return document.scripts.length;"))
        self.assertEqual(
            ["<b>Unknown</b>", "", "",
             "Markup such as <script>alert(1)</script> stays text."],
            _driver.execute_script(
                "return Array.from(document.querySelectorAll('dl.entry dd'),"
                " d => d.textContent);"))

    def test_search_narrows_to_the_rows_typed_and_opens_a_grave(self):
        from selenium.webdriver.common.by import By
        open_page("search.html")
        box = _driver.find_element(By.CSS_SELECTOR, "input[type=search]")
        visible = ("return Array.from(document.querySelectorAll("
                   "'#graves tbody tr'), r => r).filter(r => !r.hidden)"
                   ".map(r => r.cells[1].textContent);")
        self.assertEqual(38, len(_driver.execute_script(visible)))
        for typed, rows in (("aberNETHY", ["BB001", "BB002"]),
                            ("elise", ["BB003"]),      # without its accent
                            ("FOURNIÉR", ["BB003"]),
                            ("carrow", ["BB022", "BB022"]),
                            ("peace", ["B012"]),      # any field
                            ("b012", ["B012", "B012A"]),  # the grave too
                            ("bb099", ["BB099"]),     # on no map
                            ("nobody at all", [])):
            with self.subTest(typed):
                box.clear()
                box.send_keys(typed)
                self.assertEqual(rows, _driver.execute_script(visible))
        box.clear()
        box.send_keys("bb099")
        self.assertEqual(["not on a map"], _driver.execute_script(
            visible.replace("cells[1]", "cells[0]")))
        click(_driver.find_element(By.LINK_TEXT, "BB099"))
        self.assertEqual(url("unmapped/bb099.htm"), _driver.current_url)
        open_page("search.html")
        box = _driver.find_element(By.CSS_SELECTOR, "input[type=search]")
        box.send_keys("fournier")
        click(_driver.find_element(By.LINK_TEXT, "BB003"))
        self.assertEqual(url("b/bb003.htm"), _driver.current_url)

    def test_no_console_errors_on_any_page(self):
        for page in ("index.html", "b.html", "search.html", "b/bb001.htm",
                     "b/b012a.htm", "b/bb030.htm"):
            with self.subTest(page):
                _driver.get(url(page))
                errors = [entry for entry in _driver.get_log("browser")
                          if entry["level"] in ("SEVERE", "WARNING")]
                self.assertEqual([], errors)


if __name__ == "__main__":
    unittest.main()
