"""gravesite's site found by those who look: --base-url gives every page
its canonical link and the site a sitemap.xml of all its pages; a grave's
title holds the register's name, and a keeper's template reaches every
register column by its heading."""

import os
import re
import unittest

from sitedata import Folder, area, gravesite, small_data

BASE = "https://example.org/graves/"


def pages_of(site):
    found = []
    for folder, _, names in os.walk(site):
        for name in names:
            if name.endswith((".htm", ".html")):
                found.append(os.path.relpath(os.path.join(folder, name), site))
    return sorted(found)


class BaseUrl(unittest.TestCase):
    def test_canonical_links_and_a_sitemap_of_every_page(self):
        with Folder() as f:
            data = small_data(f)
            for given in (BASE, BASE[:-1]):  # the "/" added where missing
                with self.subTest(given):
                    self.assertEqual(0, gravesite("--base-url", given,
                                                  data).status)
                    site = f.path("data", "site")
                    pages = pages_of(site)
                    self.assertEqual(6, len(pages))
                    for page in pages:
                        with open(os.path.join(site, page), "rb") as p:
                            self.assertIn(
                                b'<link rel="canonical" href="%s">' %
                                (BASE + page).encode(), p.read(), page)
                    sitemap = f.read("data", "site", "sitemap.xml")
                    self.assertTrue(sitemap.startswith(
                        b'<?xml version="1.0" encoding="UTF-8"?>\n'))
                    self.assertEqual(
                        sorted(BASE + page for page in pages),
                        sorted(re.findall(r"<loc>([^<]*)</loc>",
                                          sitemap.decode())))
            # Without it: neither.
            self.assertEqual(0, gravesite(data).status)
            self.assertFalse(os.path.exists(f.path("data", "site",
                                                   "sitemap.xml")))
            self.assertNotIn(b"canonical",
                             f.read("data", "site", "index.html"))

    def test_a_link_to_sitemap_xml_is_refused_and_the_sitemap_written(self):
        with Folder() as f:
            f.put("data/mapb.txt", area(1, 2, 3, 4, b"sitemap.xml", b"S"))
            done = gravesite("--base-url", BASE, f.path("data"))
            self.assertEqual(0, done.status)
            self.assertIn(b"mapb.txt:1: S: the link sitemap.xml would replace "
                          b"the site's own sitemap.xml", done.stdout)
            self.assertIn(b"<urlset",
                          f.read("data", "site", "sitemap.xml"))

    def test_an_address_that_is_no_web_address_is_refused(self):
        with Folder() as f:
            data = small_data(f)
            for given in ("example.org", "ftp://example.org/",
                          "javascript:alert(1)", "https://", "https:///x",
                          'https://a/"><script>', "https://a/b c",
                          "https://a/?q=1", "https://a/\x1b[2J"):
                with self.subTest(given):
                    done = gravesite("--base-url", given, data)
                    self.assertEqual(2, done.status)
                    self.assertIn(b"--base-url needs an http:// or https://",
                                  done.stderr)
                    self.assertNotIn(b"\x1b", done.stderr)
            self.assertFalse(os.path.exists(f.path("data", "site")))


class Register(unittest.TestCase):
    def test_the_grave_title_holds_the_name(self):
        with Folder() as f:
            data = small_data(f)
            self.assertEqual(0, gravesite(data).status)
            self.assertIn(b"<title>C001, Lee, Ann - Graves</title>",
                          f.read("data", "site", "c", "c001.htm"))
            self.assertIn(b"<title>C002, &lt;i&gt;Bo&lt;/i&gt; &amp; co - "
                          b"Graves</title>",
                          f.read("data", "site", "c", "c002.htm"))
            # No column "name": the title is the grave's alone.
            f.put("data/graves.csv", b"grave,Born\r\nc001,1901\r\n")
            self.assertEqual(0, gravesite(data).status)
            self.assertIn(b"<title>C001 - Graves</title>",
                          f.read("data", "site", "c", "c001.htm"))

    def test_a_keeper_reaches_a_column_by_its_heading(self):
        with Folder() as f:
            data = small_data(f)
            f.put("own/grave.html",
                  b"<title>{{#register}}{{Name}} ({{Born}}) {{/register}}"
                  b"</title>\n")
            self.assertEqual(0, gravesite("--templates", f.path("own"),
                                          data).status)
            self.assertEqual(b"<title>Lee, Ann (1901) </title>\n",
                             f.read("data", "site", "c", "c001.htm"))
            self.assertEqual(b"<title>&lt;i&gt;Bo&lt;/i&gt; &amp; co (1902) "
                             b"</title>\n",
                             f.read("data", "site", "c", "c002.htm"))


if __name__ == "__main__":
    unittest.main()
