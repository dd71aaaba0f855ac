"""A register field written to break out of a single-quoted attribute of a
keeper's template, in headless Chromium: the page's {{value}} keeps it as
text, so no script of it runs; the same field through {{{value}}} (the
keeper's raw value) does run, which shows the check can see it."""

import os
import time
import unittest

from support import browser
from sitedata import Folder, gravesite, small_data

ATTACK = b"x' autofocus onfocus='window.__pwn=1"


class SingleQuotes(unittest.TestCase):
    def test_a_field_cannot_leave_its_single_quotes(self):
        folder = Folder()
        driver, profile = browser.start_for(folder)
        try:
            data = small_data(folder)
            folder.put("data/graves.csv", b"grave,Name\r\nc001," + ATTACK +
                       b"\r\n")
            for tag, runs in ((b"{{value}}", None), (b"{{{value}}}", 1)):
                with self.subTest(tag):
                    folder.put("own/grave.html",
                               b"<!DOCTYPE html><title>t</title>"
                               b"{{#entries}}{{#fields}}<input title='" + tag +
                               b"'>{{/fields}}{{/entries}}\n")
                    done = gravesite("--templates", folder.path("own"), data)
                    self.assertEqual(0, done.status, done.stderr)
                    page = os.path.join(data, "site", "c", "c001.htm")
                    driver.get("file://" + page)
                    driver.execute_script(
                        "document.querySelector('input').focus()")
                    time.sleep(0.2)
                    self.assertEqual(runs,
                                     driver.execute_script(
                                         "return window.__pwn ?? null"))
                    if runs is None:
                        self.assertEqual(
                            ATTACK.decode(),
                            driver.execute_script(
                                "return document.querySelector('input')"
                                ".title"))
        finally:
            browser.stop_for(folder, driver, profile)


if __name__ == "__main__":
    unittest.main()
