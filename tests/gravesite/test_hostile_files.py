"""gravesite on hostile templates and on what killed runs left: each case
ends at once with its message and exit status, and leaves the old site as
it was and no temporary folder."""

import fcntl
import os
import unittest

from sitedata import Folder, gravesite, small_data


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
