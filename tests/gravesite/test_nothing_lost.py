"""Nothing is lost without a word: registers as spreadsheets save them,
registers that cannot be used, pictures kept in another folder, pictures
the listing lacks or two graves claim, and a summary a person reads."""

import os
import unittest

from sitedata import Folder, area, gravesite, listing, small_data
from support.tinyjpeg import jpeg

REGISTER = "data/graves.csv"


def page(f, grave):
    return f.read("data", "site", "c", grave + ".htm")


class Registers(unittest.TestCase):
    def test_registers_as_spreadsheets_save_them(self):
        cases = [
            # (register bytes, what the summary says of it, in c001's page)
            (b"grave;Name\r\nc001;\"Lee; Ann\"\r\nc002;Bo\r\nc003;Cy\r\n",
             b"3 register rows (separated by ';')", b"Lee; Ann"),
            (b"grave\tName\nc001\tLee, Ann\nc002\tBo\nc003\tCy\n",
             b"3 register rows (separated by tabs)", b"Lee, Ann"),
            (b"grave;Name\r\nc001;M\xfcller \x80\r\nc002;Bo\r\nc003;Cy\r\n",
             b"3 register rows (separated by ';', read as Windows-1252)",
             "Müller €".encode()),
            (b"\xef\xbb\xbfgrave,Name\nc001,M\xc3\xbcller\nc002,B\nc003,C\n",
             b"3 register rows;", "Müller".encode()),
        ]
        for register, said, shown in cases:
            with self.subTest(said), Folder() as f:
                data = small_data(f)
                f.put(REGISTER, register)
                done = gravesite(data)
                self.assertEqual(0, done.status, done.stderr)
                self.assertIn(said, done.stdout)
                self.assertIn(b"graves without a register row", done.stdout)
                self.assertNotIn(b"no row of graves.csv", done.stdout)
                self.assertIn(shown, page(f, "c001"))

    def test_cr_only_register_with_a_stray_quote_loses_that_row_alone(self):
        with Folder() as f:
            data = small_data(f)
            f.put(REGISTER, b"grave,Name\rc001,A\"nn\rc002,Bo\rc003,Cy\r")
            done = gravesite(data)
            self.assertEqual(0, done.status, done.stderr)
            self.assertIn(b"graves.csv:2: a double quote out of place: the "
                          b"row is not used\n", done.stdout)
            self.assertIn(b"mapc.txt:1: C001: no row of graves.csv\n",
                          done.stdout)
            self.assertIn(b"Bo", page(f, "c002"))
            self.assertIn(b"Cy", page(f, "c003"))

    def test_a_register_that_cannot_be_used_leaves_the_old_site(self):
        cases = [
            ("folder", b"graves.csv: Is a directory\n"),
            ("no grave column", b"graves.csv: no column is named grave"),
            ("empty", b"graves.csv: no column is named grave"),
        ]
        for case, said in cases:
            with self.subTest(case), Folder() as f:
                data = small_data(f)
                self.assertEqual(0, gravesite(data).status)
                before = f.files("data", "site")
                os.remove(f.path(REGISTER))
                if case == "folder":
                    os.mkdir(f.path(REGISTER))
                else:
                    f.put(REGISTER, b"" if case == "empty"
                          else b"name;born\r\nAnn;1901\r\n")
                done = gravesite(data)
                self.assertEqual(1, done.status)
                self.assertEqual(b"", done.stdout)
                self.assertIn(said, done.stderr)
                self.assertTrue(done.stderr.startswith(b"gravesite: "))
                self.assertEqual(before, f.files("data", "site"))

    def test_two_files_whose_names_differ_in_case_are_named(self):
        with Folder() as f:
            data = small_data(f)
            f.put("data/Graves.csv", b"grave,Name\nc001,Old\n")
            f.put("data/MapC.txt", area(1, 2, 3, 4, b"c/c009.htm", b"C9"))
            f.put("data/C.PNG", b"not a picture")
            done = gravesite(data)
            self.assertEqual(0, done.status, done.stderr)
            for line in (b"C.PNG: not used: its name differs from c.png only "
                         b"in case, and c.png is used\n",
                         b"Graves.csv: not used: its name differs from "
                         b"graves.csv only in case, and graves.csv is used\n",
                         b"MapC.txt: not used: its name differs from mapc.txt "
                         b"only in case, and mapc.txt is used\n"):
                self.assertIn(line, done.stdout)
            self.assertIn(b"Lee, Ann", page(f, "c001"))


class Pictures(unittest.TestCase):
    def test_pictures_in_a_sibling_folder(self):
        with Folder() as f:
            data = small_data(f)
            os.mkdir(f.path("pictures"))
            for name in ("c001.jpg", "C001M.JPG", "c002.jpg"):
                os.rename(f.path("data", name), f.path("pictures", name))
            done = gravesite(data)
            self.assertEqual(0, done.status, done.stderr)
            self.assertIn(b"orientm.txt: none of its 3 pictures is in " +
                          data.encode() + b"; name their folder with "
                          b"--pictures\n", done.stdout)
            self.assertNotIn(b"c001.jpg is not in", done.stdout)
            done = gravesite("--pictures", f.path("pictures"), data)
            self.assertEqual(0, done.status, done.stderr)
            self.assertIn(b"no problems found\n", done.stdout)
            self.assertIn(b"3 pictures; ", done.stdout)
            self.assertEqual(jpeg(640, 480),
                             f.read("data", "site", "pictures", "c001.jpg"))
            # Without a listing, one is made from the folder named.
            os.remove(f.path("data", "orientm.txt"))
            done = gravesite(data)
            self.assertIn(b"orientm.txt: there is none, and " +
                          data.encode() + b" holds no JPEG picture to list: "
                          b"the site shows no picture (name their folder "
                          b"with --pictures)\n", done.stdout)
            done = gravesite("--pictures", f.path("pictures"), data)
            self.assertIn(b"made orientm.txt from 3 pictures in " +
                          f.path("pictures").encode() + b"\n", done.stdout)
            self.assertIn(b"no problems found\n", done.stdout)

    def test_an_unlisted_photo_and_a_picture_claimed_twice(self):
        with Folder() as f:
            data = small_data(f)
            f.put("data/c003.jpg", jpeg(640, 480))
            # c001m.jpg is view m of C001 and the picture of grave C001M.
            f.put("data/mapc.txt", f.read("data", "mapc.txt") +
                  area(130, 10, 160, 30, b"c/c001m.htm", b"C001M"))
            done = gravesite(data)
            self.assertEqual(0, done.status, done.stderr)
            self.assertIn(b"c003.jpg: a picture in " + data.encode() +
                          b" that orientm.txt does not list: not shown\n",
                          done.stdout)
            self.assertIn(b"orientm.txt:3: c001m.jpg: the picture of grave "
                          b"c001m and view m of grave c001; shown as c001m's "
                          b"picture alone\n", done.stdout)
            self.assertNotIn(b"c001m.jpg", page(f, "c001"))
            self.assertIn(b"c001m.jpg", page(f, "c001m"))
            self.assertNotIn(b"c003.jpg", page(f, "c003"))


class RowsOnNoMap(unittest.TestCase):
    def test_a_row_on_no_map_has_its_page_and_is_found(self):
        with Folder() as f:
            data = small_data(f)
            f.put("data/x9.jpg", jpeg(640, 480))
            f.put("data/orientm.txt", f.read("data", "orientm.txt") +
                  listing((b"x9.jpg", True, 0)))
            f.put(REGISTER, f.read("data", "graves.csv") +
                  b"X9,Nobody,1900\r\nx9,Somebody,1901\r\n")
            done = gravesite(data)
            self.assertEqual(0, done.status, done.stderr)
            self.assertIn(b"graves.csv:5: x9 is on no map\n"
                          b"graves.csv:6: x9 is on no map\n", done.stdout)
            grave = f.read("data", "site", "unmapped", "x9.htm")
            for shown in (b"<h1>Grave X9</h1>", b"<dd>Nobody</dd>",
                          b"<dd>Somebody</dd>", b'src="../pictures/x9.jpg"',
                          b"Not on a map: the register names"):
                self.assertIn(shown, grave)
            self.assertIn(b'<a href="unmapped/x9.htm">X9</a> Nobody; '
                          b"Somebody</li>", f.read("data", "site",
                                                  "index.html"))
            search = f.read("data", "site", "search.html")
            self.assertEqual(2, search.count(
                b'<tr><td>not on a map</td><td><a href="unmapped/x9.htm">'
                b"X9</a>"))


class Summary(unittest.TestCase):
    def test_ten_lines_of_a_kind_unless_verbose(self):
        with Folder() as f:
            data = small_data(f)
            f.put("data/mapd.txt", b"".join(
                area(1, 1, 2, 2, b"d/d%d.htm" % i, b"D%d" % i)
                for i in range(1, 13)))
            done = gravesite(data)
            self.assertEqual(0, done.status, done.stderr)
            self.assertIn(b": 2 areas (c, d), 15 graves", done.stdout)
            lines = done.stdout.splitlines()
            rows = [line for line in lines if b"no row of" in line]
            self.assertEqual(10, len(rows))
            self.assertIn(b"... and 2 more (--verbose shows all)", lines)
            done = gravesite("--verbose", data)
            self.assertEqual(12, done.stdout.count(b"no row of graves.csv"))
            self.assertNotIn(b"more (--verbose", done.stdout)


if __name__ == "__main__":
    unittest.main()
