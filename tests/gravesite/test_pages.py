"""The pages gravesite writes and what its checks report: the summary of a
data folder with one of each problem, the area page's map, a grave's page
with its register fields and pictures, and for the example site and a site
of odd inputs: every page valid HTML5 (html5lib, strict), and every href
and src a file of the site."""

import html.parser
import os
import re
import unittest
import urllib.parse

from sitedata import (Folder, area, example_data, gravesite, listing, png,
                      small_data)
from support.tinyjpeg import jpeg


def odd_data(folder):
    """Area d with one of each problem, and markup everywhere."""
    folder.put("data/mapd.txt",
               area(10, 10, 40, 30, b"d/d1.htm", b"D&lt;1&gt;") +
               b"<map name=\"d\">\r\n" +
               area(50, 10, 80, 30, b"javascript:alert(1)", b"EVIL") +
               area(90, 10, 60, 30, b"d/d%31.htm", b"D1 again") +
               area(10, 40, 40, 60, b"index.html", b"IDX") +
               area(50, 40, 80, 60, b"d/d2.htm", b"D2") +
               area(90, 40, 120, 60, b"d/x%3Fy%20z.htm", b"\x01Q"))
    folder.put("data/graves.csv",
               b"grave,Name\r\nd1,\"<script>alert(2)</script>\"\r\n"
               b"x9,Nobody\r\nd2,A\"B\r\nx?y z,\"M\xfcller\"\r\n")
    folder.put("data/d1.jpg", b"not a picture at all")
    folder.put("data/chapel.jpg", jpeg(64, 48))
    # After the pictures, as make-picdata, peldra2 and talven write it.
    folder.put("data/orientm.txt",
               listing((b"d1.jpg", True, 0), (b"d2.jpg", False, 0),
                       (b"chapel.jpg", True, 0)) + b"x.jpg\r\n%\r\n")
    return folder.path("data")


class Summary(unittest.TestCase):
    def test_one_line_per_problem_with_its_file_and_line(self):
        with Folder() as f:
            done = gravesite(odd_data(f), cwd=f.root)
            self.assertEqual(0, done.status, done.stderr)
            data = f.path("data").encode()
            # Kind by kind, the worst first; in a kind by file and line.
            self.assertEqual(
                data + b": 1 area (d), 3 graves on 7 map lines; "
                b"3 register rows (read as Windows-1252); 3 pictures listed\n"
                b"1 line skipped, 1 area without an image, 1 page linked "
                b"twice, 2 links refused, 1 register row on no map, 1 grave "
                b"without a register row, 1 picture of no grave, 1 picture "
                b"missing, 0 pictures not listed, 0 pictures claimed twice, "
                b"0 stale files, 3 other problems\n"
                b"graves.csv:4: a double quote out of place: the row is not "
                b"used\n"
                b"orientm.txt:1: d1.jpg: not a PNG, JPEG or GIF picture: not "
                b"shown\n"
                b"orientm.txt:8: not a mark (byte 163 or %) and a view digit: "
                b"x.jpg is not used\n"
                b"mapd.txt:2: not an area line, skipped\n"
                b"mapd.txt:3: EVIL: the link javascript:alert(1) leads out of "
                b"the site: no page, and no link on the area page\n"
                b"mapd.txt:5: IDX: the link index.html would replace the "
                b"site's own index.html: no page, and no link on the area "
                b"page\n"
                b"mapd.txt:4: D1 again: links d/d1.htm as line 1 does: one "
                b"page\n"
                b"mapd.txt: no image d.png, d.jpg, d.jpeg or d.gif: the areas "
                b"are drawn on a blank canvas\n"
                b"orientm.txt:3: d2.jpg is not in " + data + b"\n"
                b"orientm.txt:5: chapel.jpg belongs to no grave\n"
                b"graves.csv:3: x9 is on no map\n"
                b"mapd.txt:6: D2: no row of graves.csv\n"
                b"wrote " + data + b"/site: 7 pages, 0 pictures\n",
                done.stdout)


class Pages(unittest.TestCase):
    def test_area_page_keeps_the_map_lines_but_refused_links(self):
        with Folder() as f:
            self.assertEqual(0, gravesite(odd_data(f)).status)
            page = f.read("data", "site", "d.html")
            areas = re.findall(rb"<area [^>]*>", page)
            self.assertEqual([
                b'<area coords="10,10,40,30" href="d/d1.htm" alt="D&lt;1&gt;">',
                b'<area coords="50,10,80,30" alt="EVIL">',
                b'<area coords="90,10,60,30" href="d/d1.htm" alt="D1 again">',
                b'<area coords="10,40,40,60" alt="IDX">',
                b'<area coords="50,40,80,60" href="d/d2.htm" alt="D2">',
                b'<area coords="90,40,120,60" href="d/x%3Fy%20z.htm" '
                b'alt="&#xFFFD;Q">'], areas)
            # No image: the areas are drawn on a canvas as far as they reach.
            self.assertIn(b'<rect x="60" y="10" width="30" height="20">',
                          page)
            self.assertIn(b'width="200" height="100" usemap="#area-d"', page)
            self.assertFalse(os.path.exists(f.path("data", "site",
                                                   "javascript:alert(1)")))
            self.assertTrue(os.path.exists(f.path("data", "site", "d",
                                                  "x?y z.htm")))

    def test_example_map_lines_are_copied_unchanged(self):
        with Folder() as f:
            data = example_data(f)
            self.assertEqual(0, gravesite(data).status)
            page = f.read("example", "site", "b.html")
            inside = page.split(b'<map name="area-b">\n')[1].split(b"</map>")[0]
            self.assertEqual(f.read("example", "mapb.txt").replace(b"\r", b""),
                             inside)

    def test_grave_page_fields_and_pictures(self):
        with Folder() as f:
            data = small_data(f)
            self.assertEqual(0, gravesite(data).status)
            site = f.path("data", "site")
            page = f.read("data", "site", "c", "c001.htm")
            self.assertIn(b"<dt>Name</dt>\n<dd>Lee, Ann</dd>", page)
            self.assertIn(b'<img src="../pictures/c001.jpg" width="640" '
                          b'height="480"', page)
            # An extra view shows its copy at the size shown, linking the
            # picture itself.
            self.assertIn(b'<a href="../pictures/c001m.jpg"><img src="../'
                          b'pictures/90x120/c001m.jpg" srcset="../pictures/'
                          b'90x120/c001m.jpg 1x, ../pictures/180x240/'
                          b'c001m.jpg 2x" width="90" height="120"', page)
            self.assertIn(b'href="../c/c002.htm">Next: C002', page)
            self.assertNotIn(b"rel=\"prev\"", page)
            self.assertIn(b"<dd>&lt;i&gt;Bo&lt;/i&gt; &amp; co</dd>",
                          f.read("data", "site", "c", "c002.htm"))
            self.assertIn(b'src="../pictures/360x480/c002.jpg" srcset="'
                          b'../pictures/360x480/c002.jpg 1x, ../pictures/'
                          b'c002.jpg 2x" width="360" height="480"',
                          f.read("data", "site", "c", "c002.htm"))
            # Hard-linked, and named as the listing names them.
            self.assertEqual(
                os.stat(f.path("data", "C001M.JPG")).st_ino,
                os.stat(os.path.join(site, "pictures", "c001m.jpg")).st_ino)
            rows = re.findall(rb"<tr><td>C</td>.*</tr>",
                              f.read("data", "site", "search.html"))
            self.assertEqual(3, len(rows))
            self.assertIn(b'<a href="c/c002.htm">C002</a>', rows[1])


class LinkCollector(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links = []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("href", "src") and value is not None:
                self.links.append(value)


class WholeSites(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = Folder()
        data = example_data(cls.folder)
        done = gravesite(data)
        if done.status != 0:
            raise AssertionError(done.stderr)
        done = gravesite("-o", cls.folder.path("odd-site"),
                         odd_data(cls.folder))
        if done.status != 0:
            raise AssertionError(done.stderr)
        cls.sites = [cls.folder.path("example", "site"),
                     cls.folder.path("odd-site")]

    @classmethod
    def tearDownClass(cls):
        cls.folder.__exit__(None, None, None)

    def pages(self):
        for site in self.sites:
            for root, _, names in os.walk(site):
                for name in names:
                    if name.endswith((".html", ".htm")):
                        yield site, os.path.join(root, name)

    def test_every_page_is_valid_html5_with_lang_and_title(self):
        import html5lib
        count = 0
        for _, path in self.pages():
            with self.subTest(path), open(path, "rb") as f:
                document = html5lib.HTMLParser(strict=True,
                                               namespaceHTMLElements=False)
                tree = document.parse(f.read(), transport_encoding="utf-8")
                self.assertTrue(tree.get("lang"))
                self.assertTrue(tree.find("head/title").text.strip())
                count += 1
        self.assertEqual(40 + 7, count)  # with a page each on no map

    def test_every_href_and_src_is_a_file_of_the_site(self):
        for site, path in self.pages():
            collector = LinkCollector()
            with open(path, encoding="utf-8") as f:
                collector.feed(f.read())
            with self.subTest(path):
                self.assertTrue(collector.links)
                for link in collector.links:
                    if link.startswith("data:image/gif;base64,"):
                        continue
                    link, _, fragment = link.partition("#")
                    target = os.path.normpath(os.path.join(
                        os.path.dirname(path), urllib.parse.unquote(link)))
                    self.assertTrue(target.startswith(site + os.sep), link)
                    self.assertTrue(os.path.isfile(target), link)
                    if fragment:
                        with open(target, encoding="utf-8") as f:
                            self.assertIn(
                                ' id="%s"' % urllib.parse.unquote(fragment),
                                f.read())


if __name__ == "__main__":
    unittest.main()
