"""mapview and gravesite given one map: the areas that one finds linking
one page the other finds so too, and the links one refuses the other
refuses, whatever the spelling of the links."""

import re
import unittest

from support.ggtest import Folder, command

# One page spelt in several ways, links that open no page, and a line
# with a raw backslash, which tovriga never writes (it is no area line).
LINKS = [
    b"b/a b.htm", b"b/a%20b.htm",                  # a blank and %20
    b"b/\xc3\xa9.htm", b"b/%C3%A9.htm", b"b/%c3%a9.htm",  # UTF-8
    b"b/%4a.htm", b"b/%4A.htm", b"b/J.htm",         # one letter three ways
    b"b/j.htm",                                     # the case counts
    b"b/%5Cc.htm", b"b/c.htm", b"b\\c.htm",         # a backslash
    b"b/%2e%2e/x.htm", b"b/..%2Fx.htm", b"b//x.htm",
    b"javascript:alert(1)", b"http://example.org/b.htm", b"/b/x.htm",
    b"index.html", b"pictures/x.jpg",
    b"b/x.htm", b" b/x.htm",                        # a browser drops blanks
]


def map_bytes():
    return b"".join(
        b'<area coords="%d,10,%d,30" href="%s" alt="L%d">\r\n'
        % (10 + 30 * i, 30 + 30 * i, link, i + 1)
        for i, link in enumerate(LINKS))


def groups_of(pairs):
    """The sets of lines that pairs of lines join into."""
    groups = {}
    for a, b in pairs:
        joined = groups.get(a, {a}) | groups.get(b, {b})
        for line in joined:
            groups[line] = joined
    return {frozenset(g) for g in groups.values()}


class SameLinks(unittest.TestCase):
    def test_both_programs_name_the_same_pairs_and_refusals(self):
        with Folder() as f:
            f.put("data/mapb.txt", map_bytes())
            viewed = command("mapview", "-o", f.path("mapb.html"),
                             "mapb.txt", cwd=f.path("data"))
            made = command("gravesite", "-o", f.path("site"), f.path("data"))
        self.assertEqual(0, viewed.status, viewed.stderr)
        self.assertEqual(0, made.status, made.stderr)
        view = viewed.stdout.decode("utf-8")
        site = made.stdout.decode("utf-8")

        shared = re.findall(r"^mapb\.txt:(\d+): L\d+: same link .* as line "
                            r"(\d+) ", view, re.M)
        linked_twice = re.findall(r"^mapb\.txt:(\d+): L\d+: links .* as "
                                  r"line (\d+) does: one page$", site, re.M)
        self.assertEqual(groups_of(shared), groups_of(linked_twice))
        self.assertEqual({frozenset({1, 2}), frozenset({3, 4, 5}),
                          frozenset({6, 7, 8}), frozenset({21, 22})},
                         {frozenset(map(int, g))
                          for g in groups_of(shared)})

        not_pages = re.findall(r"^mapb\.txt:(\d+): L\d+: not a page of the "
                               r"site: ", view, re.M)
        refused = re.findall(r"^mapb\.txt:(\d+): L\d+: the link .*: no page,",
                             site, re.M)
        self.assertEqual(not_pages, refused)
        self.assertEqual([str(n) for n in range(13, 21)], not_pages)
        skipped = r"^mapb\.txt:12: not an area line, skipped$"
        self.assertRegex(view, re.compile(skipped, re.M))
        self.assertRegex(site, re.compile(skipped, re.M))


if __name__ == "__main__":
    unittest.main()
