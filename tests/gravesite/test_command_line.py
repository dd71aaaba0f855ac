"""gravesite's command line and exit statuses, and the old site left as it
was when a run fails."""

import os
import unittest

from sitedata import Folder, area, gravesite, png, small_data


class CommandLine(unittest.TestCase):
    def test_help_version_and_usage_errors(self):
        usage = b"usage: gravesite [OPTION]... FOLDER\n"
        cases = [
            (["--help"], 0, usage, b""),
            (["--version"], 0, b"gravesite (graveground) ", b""),
            ([], 2, b"", b"gravesite: missing FOLDER operand\n" + usage),
            (["a", "b"], 2, b"", b"gravesite: unexpected argument 'b'\n"),
            (["a", "\x1b]0;x\x07"], 2, b"",
             b"gravesite: unexpected argument '\\x1B]0;x\\x07'\n"),
            (["--bogus", "a"], 2, b"", b"gravesite: unknown option"),
            (["-o", "", "a"], 2, b"", b"gravesite: a folder name is empty\n"),
            (["--title"], 2, b"", b"gravesite: option '--title' needs"),
        ]
        for arguments, status, out, err in cases:
            with self.subTest(arguments):
                done = gravesite(*arguments)
                self.assertEqual(status, done.status, done.stderr)
                self.assertTrue(done.stdout.startswith(out), done.stdout)
                self.assertTrue(done.stderr.startswith(err), done.stderr)

    def test_a_site_never_takes_the_place_of_other_files(self):
        with Folder() as f:
            data = small_data(f)
            f.put("other/notes.txt", b"mine\n")
            for output, why in ((data, b"would replace the data folder"),
                                (f.root, b"would replace the data folder"),
                                (f.path("other"), b"did not make")):
                with self.subTest(output):
                    done = gravesite("-o", output, data)
                    self.assertEqual(2, done.status)
                    self.assertIn(why, done.stderr)
            self.assertEqual(b"mine\n", f.read("other", "notes.txt"))
            self.assertEqual(0, gravesite("-o", f.path("empty"), data).status)


class ExitStatus(unittest.TestCase):
    def test_a_file_that_cannot_be_read_is_status_1_and_named(self):
        with Folder() as f:
            data = small_data(f)
            # Reading the first bytes of this file is refused (EIO).
            os.symlink("/proc/self/mem", f.path("data", "mapd.txt"))
            done = gravesite(data)
            self.assertEqual(1, done.status)
            self.assertIn(b"mapd.txt: ", done.stderr)
            self.assertEqual(b"", done.stdout)
            self.assertFalse(os.path.exists(f.path("data", "site")))
            done = gravesite(f.path("missing"))
            self.assertEqual(1, done.status)
            self.assertIn(b"missing: No such file or directory", done.stderr)

    def test_strict_is_status_3_when_a_problem_was_found(self):
        with Folder() as f:
            data = small_data(f)
            self.assertEqual(0, gravesite("--strict", data).status)
            f.put("data/mapd.txt", b"not an area\r\n")
            done = gravesite("--strict", data)
            self.assertEqual(3, done.status)
            self.assertIn(b"mapd.txt:1: not an area line, skipped\n",
                          done.stdout)
            self.assertTrue(os.path.exists(f.path("data", "site", "d.html")))
            self.assertEqual(0, gravesite(data).status)

    def test_a_failed_run_leaves_the_old_site_as_it_was(self):
        with Folder() as f:
            data = small_data(f)
            self.assertEqual(0, gravesite(data).status)
            before = f.files("data", "site")
            f.put("own/grave.html", b"{{#grave}}unclosed\n")
            f.put("data/mapd.txt", area(1, 2, 3, 4, b"d/d1.htm", b"D1"))
            done = gravesite("--templates", f.path("own"), data)
            self.assertEqual(1, done.status)
            self.assertIn(b"own/grave.html:1: ", done.stderr)
            self.assertEqual(before, f.files("data", "site"))
            # No temporary left; the first run's picture copies stay.
            self.assertEqual([".site.cache", "C001M.JPG", "c.png", "c001.jpg",
                              "c002.jpg", "graves.csv", "mapc.txt",
                              "mapd.txt", "orientm.txt", "site"],
                             sorted(os.listdir(data)))

    def test_a_new_run_replaces_the_whole_old_site(self):
        with Folder() as f:
            data = small_data(f)
            self.assertEqual(0, gravesite(data).status)
            os.remove(f.path("data", "mapc.txt"))
            f.put("data/mapd.txt", area(1, 2, 3, 4, b"d/d1.htm", b"D1"))
            self.assertEqual(0, gravesite(data).status)
            # The register's graves are on no map now, each on a page of
            # its own.
            self.assertEqual(
                [".gravesite", "d.html", "d/d1.htm", "index.html",
                 "pictures/180x240/c001m.jpg", "pictures/360x480/c002.jpg",
                 "pictures/90x120/c001m.jpg",
                 "pictures/c001.jpg", "pictures/c001m.jpg",
                 "pictures/c002.jpg", "search.html", "style.css",
                 "unmapped/c001.htm", "unmapped/c002.htm",
                 "unmapped/c003.htm"],
                sorted(f.files("data", "site")))


class Options(unittest.TestCase):
    def test_title_and_the_keepers_own_templates(self):
        with Folder() as f:
            data = small_data(f)
            f.put("own/grave.html",
                  b"{{title}}|{{grave.alt}}|{{#entries}}{{#fields}}"
                  b"{{heading}}={{value}};{{/fields}}{{/entries}}\n")
            f.put("own/style.css", b"body { color: red }\n")
            done = gravesite("--title", "B & <C>", "--templates",
                             f.path("own"), "-o", f.path("out"), data)
            self.assertEqual(0, done.status, done.stderr)
            self.assertEqual(b"B &amp; &lt;C&gt;|C002|Name=&lt;i&gt;Bo&lt;/i"
                             b"&gt; &amp; co;Born=1902;\n",
                             f.read("out", "c", "c002.htm"))
            self.assertEqual(b"body { color: red }\n",
                             f.read("out", "style.css"))
            self.assertIn(b"<title>B &amp; &lt;C&gt;</title>",
                          f.read("out", "index.html"))


if __name__ == "__main__":
    unittest.main()
