"""gravesite on hostile templates and on what killed runs left: each case
ends at once with its message and exit status, and leaves the old site as
it was and no temporary folder."""

import fcntl
import os
import subprocess
import unittest

from sitedata import Folder, area, gravesite, program, small_data


def entries_template(inner):
    """A grave page that shows each register field through `inner`."""
    return b"{{#entries}}{{#fields}}" + inner + b"{{/fields}}{{/entries}}\n"


class Templates(unittest.TestCase):
    def test_a_value_stays_inside_its_single_quotes(self):
        with Folder() as f:
            data = small_data(f)
            f.put("data/graves.csv",
                  b"grave,Name\r\nc001,x' autofocus onfocus='window.__pwn=1\r\n")
            f.put("own/grave.html", entries_template(
                b"<input title='{{value}}'>"))
            done = gravesite("--templates", f.path("own"), data)
            self.assertEqual(0, done.status, done.stderr)
            self.assertEqual(
                b"<input title='x&#39; autofocus onfocus=&#39;window.__pwn=1'>"
                b"\n", f.read("data", "site", "c", "c001.htm"))

    def test_a_template_that_cannot_be_used_leaves_the_old_site(self):
        deep = b"{{#grave}}" * 16000 + b"{{/grave}}" * 16000
        title = b"\x1b]0;owned\x07\x1b[2J"
        not_regular = b"not a regular file: a template must be one"
        cases = [
            ("16,000 nested sections", deep, b":1",
             b"sections nested deeper than 64"),
            ("a tag holding terminal sequences", b"x\n{{#" + title + b"}}\n",
             b":2", b'the section "\\x1B]0;owned\\x07\\x1B[2J" is not closed'),
            ("a FIFO", None, b"", not_regular),
            ("a link to /dev/zero", "/dev/zero", b"", not_regular),
            ("a file of 1 MiB and a byte", b"x" * ((1 << 20) + 1), b"",
             b"larger than 1 MiB: too large for a template"),
            ("a partial", b"{{>grave}}", b":1",
             b'the partial "grave": a page template takes no partials'),
        ]
        for what, template, line, why in cases:
            with self.subTest(what), Folder() as f:
                data = small_data(f)
                self.assertEqual(0, gravesite(data).status)
                before = f.files("data", "site")
                own = f.path("own", "grave.html")
                os.makedirs(os.path.dirname(own))
                if template is None:
                    os.mkfifo(own)
                elif isinstance(template, str):
                    os.symlink(template, own)
                else:
                    f.put("own/grave.html", template)
                done = gravesite("--templates", f.path("own"), data,
                                 timeout=30)
                self.assertEqual(1, done.status, done.stderr)
                self.assertEqual(b"gravesite: " + own.encode() + line + b": " +
                                 why + b"\n", done.stderr)
                self.assertEqual(before, f.files("data", "site"))
                self.assertEqual([], [n for n in os.listdir(data)
                                      if n.startswith(".") and n != ".site.cache"])

    def test_the_search_rows_wherever_a_template_puts_them(self):
        with Folder() as f:
            data = small_data(f)
            # Rows of many blocks, with characters of two to four bytes
            # wherever a block may end.
            f.put("data/graves.csv", f.read("data", "graves.csv") + b"".join(
                b"c003,J\xc3\xbcrgen \xe2\x82\xac%d \xf0\x9f\x8c\xb9 & '%s'\r\n"
                % (n, b"\xc3\x98" * (n % 7)) for n in range(3000)))
            f.put("own/search.html", b"<{{{rows}}}|{{rows}}|{{{rows}}}>\n")
            done = gravesite("--templates", f.path("own"), data)
            self.assertEqual(0, done.status, done.stderr)
            page = f.read("data", "site", "search.html")
            raw, escaped, again = page[1:-2].split(b"|")
            self.assertIn(b"<td class=\"name\">Lee, Ann</td>", raw)
            self.assertGreater(len(raw), 4 * 65536)
            self.assertFalse("\ufffd".encode() in page, "a character cut")
            self.assertTrue(raw == again, "the rows differ where repeated")
            for byte, reference in ((b"&", b"&amp;"), (b"<", b"&lt;"),
                                    (b">", b"&gt;"), (b'"', b"&quot;"),
                                    (b"'", b"&#39;")):
                raw = raw.replace(byte, reference)
            self.assertTrue(raw == escaped, "the rows escaped differ")

    def test_a_list_repeated_inside_itself_stops_the_run(self):
        with Folder() as f:
            data = small_data(f)
            f.put("own/index.html",
                  b"{{#areas}}" * 64 + b"x" + b"{{/areas}}" * 64)
            done = gravesite("--templates", f.path("own"), data, timeout=30)
            self.assertEqual(1, done.status)
            self.assertEqual(
                b"gravesite: " + f.path("own", "index.html").encode() +
                b': the section "areas" repeats its list inside an item of '
                b"that list\n", done.stderr)


class OneBadLineAlone(unittest.TestCase):
    def test_a_link_whose_file_cannot_be_made_is_refused_alone(self):
        long_link = b"/".join([b"x" * 250] * 17)
        cannot = b" names no file that can be made: "
        cases = [
            ("a page's folder would be a page", b"b/x.htm", b"b/x.htm/y.htm",
             cannot + b"b/x.htm is a page, not a folder"),
            ("a page would be a page's folder", b"b/bb001.htm", b"b",
             cannot + b"it is the folder of the page b/bb001.htm"),
            ("17 parts of 250 bytes", b"b/bb001.htm", long_link, None),
        ]
        for what, first, second, why in cases:
            with self.subTest(what), Folder() as f:
                data = small_data(f)
                f.put("data/mapb.txt", area(1, 1, 9, 9, first, b"B1") +
                      area(11, 1, 19, 9, second, b"B2"))
                done = gravesite(data)
                self.assertEqual(0, done.status, done.stderr)
                if why is None:
                    # PATH_MAX less the temporary folder, a slash and a NUL.
                    room = 4096 - len(data + "/.gravesite-Ab3xY9") - 2
                    why = cannot + b"its path has 4266 bytes, more than the " \
                        + str(room).encode() + b" the site's folder leaves"
                self.assertIn(b"\nmapb.txt:2: B2: the link " + second + why +
                              b": no page, and no link on the area page\n",
                              done.stdout)
                self.assertNotIn(b".gravesite-", done.stdout + done.stderr)
                site = f.files("data", "site")
                self.assertIn(os.path.join("b", "bb001.htm")
                              if first == b"b/bb001.htm" else
                              os.path.join("b", "x.htm"), site)
                self.assertIn(os.path.join("c", "c001.htm"), site)
                self.assertNotIn(b'href="' + second + b'"',
                                 f.read("data", "site", "b.html"))
                self.assertEqual([], [n for n in os.listdir(data)
                                      if n.startswith(".") and n != ".site.cache"])

    def test_a_file_no_page_takes_in_templates_is_a_problem_line(self):
        with Folder() as f:
            data = small_data(f)
            f.put("own/grave.htm", b"{{title}}\n")
            f.put("own/notes.txt", b"mine\n")
            f.put("own/style.css", b"body {}\n")
            done = gravesite("--templates", f.path("own"), data)
            self.assertEqual(0, done.status, done.stderr)
            for name in ("grave.htm", "notes.txt"):
                self.assertIn(b"\n" + f.path("own", name).encode() +
                              b": no page takes this file of --templates\n",
                              done.stdout)
            self.assertNotIn(b"style.css:", done.stdout)


class Register(unittest.TestCase):
    def test_a_register_over_100_mib_is_refused_with_its_name(self):
        with Folder() as f:
            data = small_data(f)
            with open(f.path("data", "graves.csv"), "r+b") as register:
                register.truncate((100 << 20) + 1)  # sparse: no disk used
            done = gravesite(data)
            self.assertEqual(1, done.status)
            self.assertEqual(b"gravesite: " + f.path("data", "graves.csv")
                             .encode() + b": larger than 100 MiB: not a file "
                             b"of the data folder\n", done.stderr)
            self.assertFalse(os.path.exists(f.path("data", "site")))


class Summary(unittest.TestCase):
    def test_a_summary_that_cannot_be_written_leaves_the_old_site(self):
        with Folder() as f:
            data = small_data(f)
            self.assertEqual(0, gravesite(data).status)
            before = f.files("data", "site")
            f.put("data/graves.csv", b"grave,Name\r\nc001,Changed\r\n")
            with open("/dev/full", "wb") as full:
                done = subprocess.run(
                    [program("gravesite"), data], stdin=subprocess.DEVNULL,
                    stdout=full, stderr=subprocess.PIPE, timeout=120)
            self.assertEqual(1, done.returncode, done.stderr)
            self.assertEqual(b"gravesite: cannot write the summary: no space "
                             b"left on the device\n", done.stderr)
            self.assertEqual(before, f.files("data", "site"))
            self.assertEqual([], [n for n in os.listdir(data)
                                  if n.startswith(".") and n != ".site.cache"])


class Leftovers(unittest.TestCase):
    def test_a_run_removes_what_a_killed_run_left_and_no_other(self):
        with Folder() as f:
            data = small_data(f)
            f.put("data/.gravesite-Ab3xY9/c/c001.htm", b"half a site")
            f.put("data/.gravesite-held00/a.htm", b"another run's")
            f.put("data/.gravesite-mine/a.htm", b"a keeper's")
            held = os.open(f.path("data", ".gravesite-held00"), os.O_RDONLY)
            try:
                fcntl.flock(held, fcntl.LOCK_EX)
                done = gravesite(data)
            finally:
                os.close(held)
            self.assertEqual(0, done.status, done.stderr)
            self.assertEqual([".gravesite-held00", ".gravesite-mine"],
                             sorted(n for n in os.listdir(data)
                                    if n.startswith(".")
                                    and n != ".site.cache"))
            self.assertTrue(os.path.exists(f.path("data", "site",
                                                  "index.html")))


if __name__ == "__main__":
    unittest.main()
