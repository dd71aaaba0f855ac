"""mapview as a command: its options, the summary of the checks, the page
it writes and the exit statuses."""

import base64
import html.parser
import os
import subprocess
import unittest

from pages import Folder, area, example_map, gif_header, jpeg_header, \
    mapview, png, program, EXAMPLES

# Every kind of problem, CR LF and LF line ends, a line that is no area,
# escaped values and exponent-form coordinates; the image is 200 x 100.
PROBLEMS = b"".join([
    area(0, 0, 10, 10, b"b/b001.htm", b"B001") + b"\r\n",
    area(5, 5, 15, 15, b"b/b002.htm", b"B002") + b"\n",
    b'<map name="b">\r\n',
    area(190, 90, 210, 110, b"b/b001.htm", b"A&amp;B &lt;i&gt;") + b"\r\n",
    area(30, 10, 20, 20, b"b/b005.htm", b"B005") + b"\r\n",
    area(40, 10, 40, 20, b"b/b006.htm", b"B006") + b"\r\n",
    area(300, 10, 310, 20, b"b/b007.htm", b"B007") + b"\r\n",
    area("-1E+07", 0, "-1.234568E+07", 5, b"b/b%23.htm", b"B008"),
])
PROBLEMS_SUMMARY = b"""\
map.txt: 7 areas on 8 lines; image pic.png, 200 x 100
2 outside the image, 1 partly outside, 3 with no area or inverted, \
2 sharing a link, 2 overlapping, 1 line skipped
map.txt:1: B001: same link b/b001.htm as line 4 (A&B <i>)
map.txt:1: B001: overlaps line 2 (B002)
map.txt:2: B002: overlaps line 1 (B001)
map.txt:3: not an area line, skipped
map.txt:4: A&B <i>: partly outside the image (200 x 100)
map.txt:4: A&B <i>: same link b/b001.htm as line 1 (B001)
map.txt:5: B005: inverted (right < left)
map.txt:6: B006: no area (right = left)
map.txt:7: B007: outside the image (200 x 100)
map.txt:8: B008: outside the image (200 x 100)
map.txt:8: B008: inverted (right < left)
wrote map.html
"""


class PageReader(html.parser.HTMLParser):
    """The parts of a page the tests look at."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.images, self.areas, self.scripts = [], [], 0
        self.problems = []  # (attributes, text) of each item of the list
        self._in_item = False

    def handle_starttag(self, tag, attrs):
        if tag == "img":
            self.images.append(dict(attrs))
        elif tag == "area":
            self.areas.append(dict(attrs))
        elif tag == "script":
            self.scripts += 1
        elif tag == "li":
            self._in_item = True
            self.problems.append((dict(attrs), ""))

    def handle_endtag(self, tag):
        if tag == "li":
            self._in_item = False

    def handle_data(self, data):
        if self._in_item:
            attrs, text = self.problems[-1]
            self.problems[-1] = (attrs, text + data)


def read_page(data):
    reader = PageReader()
    reader.feed(data.decode("utf-8", "replace"))
    reader.close()
    return reader


class Summary(unittest.TestCase):
    maxDiff = None

    def test_every_problem_kind(self):
        with Folder() as f:
            f.put("map.txt", PROBLEMS)
            f.put("pic.png", png(200, 100))
            done = mapview("map.txt", "pic.png", cwd=f.root)
            self.assertEqual(b"", done.stderr)
            self.assertEqual(0, done.status)
            self.assertEqual(PROBLEMS_SUMMARY, done.stdout)
            page = f.read("map.html")
            # The map's area lines stand in the page as they are, the other
            # line not at all.
            for line in PROBLEMS.replace(b"\r\n", b"\n").split(b"\n"):
                if line.startswith(b"<area"):
                    self.assertIn(b"\n" + line + b"\n", page)
            self.assertNotIn(b'<map name="b">', page)
            # The summary is on the page, each text escaped once, every
            # problem tied to its area (by number) and its line.
            parsed = read_page(page)
            self.assertEqual(1, parsed.scripts)
            self.assertEqual(7, len(parsed.areas))
            self.assertEqual(PROBLEMS_SUMMARY.decode().splitlines()[2:-1],
                             [text for _, text in parsed.problems])
            self.assertEqual(
                [("1", "0"), ("1", "0"), ("2", "1"), ("3", None), ("4", "2"),
                 ("4", "2"), ("5", "3"), ("6", "4"), ("7", "5"), ("8", "6"),
                 ("8", "6")],
                [(item.get("data-line"), item.get("data-area"))
                 for item, _ in parsed.problems])

    def test_the_example_has_no_problem(self):
        with Folder() as f:
            map_path = example_map(f)
            done = mapview(map_path, os.path.join(EXAMPLES, "b.png"))
            self.assertEqual(0, done.status, done.stderr)
            lines = done.stdout.decode().splitlines()
            self.assertEqual("0 outside the image, 0 partly outside, 0 with no "
                             "area or inverted, 0 sharing a link, 0 overlapping,"
                             " 0 lines skipped", lines[1])
            self.assertEqual("no problems found", lines[2])
            self.assertTrue(os.path.exists(f.path("mapb.html")))

    def test_no_image_gives_a_blank_canvas(self):
        with Folder() as f:
            f.put("mapb.txt", area(10, 20, 130, 240, b"b/b1.htm", b"B1") +
                  b"\r\n" + area(-5, 0, 3, 4, b"b/b2.htm", b"B2") + b"\r\n")
            done = mapview("mapb.txt", cwd=f.root)
            self.assertEqual(0, done.status, done.stderr)
            self.assertEqual(
                b"mapb.txt: 2 areas on 2 lines; no image: blank canvas "
                b"200 x 260\n", done.stdout.splitlines(True)[0])
            image = read_page(f.read("mapb.html")).images[0]
            self.assertEqual(("200", "260", "#areas"),
                             (image["width"], image["height"],
                              image["usemap"]))

    def test_a_map_with_no_area_line(self):
        for data in (b"", b"<map>\r\n</map>\r\n"):
            with self.subTest(data=data), Folder() as f:
                f.put("mapb.txt", data)
                done = mapview("mapb.txt", cwd=f.root)
                self.assertEqual(0, done.status, done.stderr)
                lines = done.stdout.splitlines()
                self.assertTrue(lines[0].startswith(
                    b"mapb.txt: 0 areas on %d lines" % data.count(b"\n")),
                    lines[0])
                self.assertEqual(0, len(read_page(f.read("mapb.html")).areas))


class Images(unittest.TestCase):
    def test_size_and_type_from_the_header(self):
        cases = [("png", png(30, 20), "image/png", ("30", "20")),
                 ("gif", gif_header(31, 21), "image/gif", ("31", "21")),
                 ("jpg", jpeg_header(32, 22), "image/jpeg", ("32", "22"))]
        for kind, data, media, size in cases:
            with self.subTest(kind), Folder() as f:
                f.put("map.txt", area(1, 1, 5, 5, b"b/b1.htm", b"B1") + b"\r\n")
                f.put("pic." + kind, data)
                done = mapview("map.txt", "pic." + kind, cwd=f.root)
                self.assertEqual(0, done.status, done.stderr)
                image = read_page(f.read("map.html")).images[0]
                self.assertEqual(size, (image["width"], image["height"]))
                prefix = f"data:{media};base64,"
                self.assertTrue(image["src"].startswith(prefix))
                self.assertEqual(data,
                                 base64.b64decode(image["src"][len(prefix):]))

    def test_link_image(self):
        with Folder() as f:
            f.put("maps/mapb.txt", area(1, 1, 5, 5, b"b/b1.htm", b"B1"))
            f.put("pictures/area b.png", png(8, 8))
            os.makedirs(f.path("site/b"))
            done = mapview("--link-image", "-o", "site/b/view.html",
                           "maps/mapb.txt", "pictures/area b.png", cwd=f.root)
            self.assertEqual(0, done.status, done.stderr)
            image = read_page(f.read("site/b/view.html")).images[0]
            self.assertEqual("../../pictures/area%20b.png", image["src"])

    def test_refused_images(self):
        cases = [
            ("a text file", b"<area>\r\n", b"not a PNG, JPEG or GIF image"),
            ("a BMP", b"BM" + bytes(60), b"not a PNG, JPEG or GIF image"),
            ("a cut PNG", png(4, 4)[:12],
             b"not a readable PNG, JPEG or GIF image"),
            ("an empty file", b"", b"not a PNG, JPEG or GIF image"),
        ]
        for what, data, message in cases:
            with self.subTest(what), Folder() as f:
                f.put("mapb.txt", area(1, 1, 5, 5, b"b/b1.htm", b"B1"))
                f.put("b.png", data)
                done = mapview("mapb.txt", "b.png", cwd=f.root)
                self.assertEqual(1, done.status)
                self.assertTrue(done.stderr.startswith(b"mapview: b.png: " +
                                                       message), done.stderr)
                self.assertEqual(b"", done.stdout)
                self.assertEqual(["b.png", "mapb.txt"], f.names())


class CommandLine(unittest.TestCase):
    def test_help_and_version(self):
        done = mapview("--help")
        self.assertEqual((0, b""), (done.status, done.stderr))
        self.assertTrue(done.stdout.startswith(
            b"usage: mapview [OPTION]... MAP [IMAGE]\n"))
        self.assertIn(b"Manual: man mapview\n", done.stdout)
        for arguments in (("--version",), ("a", "--version")):
            done = mapview(*arguments)
            self.assertEqual((0, b""), (done.status, done.stderr))
            self.assertRegex(done.stdout.decode(),
                             r"\Amapview \(graveground\) \d+\.\d+\.\d+\n\Z")

    def test_usage_errors(self):
        cases = [
            ((), b"missing MAP operand"),
            (("a", "b", "c"), b"unexpected argument 'c'"),
            (("--frobnicate", "a"), b"unknown option '--frobnicate'"),
            (("-x", "a"), b"unknown option '-x'"),
            (("a", "-o"), b"option '-o' needs a value"),
            (("--link-image=yes", "a", "b"),
             b"option '--link-image' takes no value"),
            (("--link-image", "a"), b"--link-image needs an IMAGE"),
            (("-",), b"name the page with -o when MAP is standard input"),
        ]
        with Folder() as f:
            for arguments, message in cases:
                with self.subTest(arguments):
                    done = mapview(*arguments, cwd=f.root)
                    self.assertEqual(2, done.status)
                    self.assertEqual(b"", done.stdout)
                    self.assertEqual(b"mapview: " + message + b"\nusage: "
                                     b"mapview [OPTION]... MAP [IMAGE]\n",
                                     done.stderr)
            self.assertEqual([], f.names())

    def test_output_names(self):
        line = area(1, 1, 5, 5, b"b/b1.htm", b"B1") + b"\r\n"
        cases = [
            (("mapb.txt",), "mapb.html"),
            (("data/map.b/mapb",), "data/map.b/mapb.html"),
            (("data/.map",), "data/.map.html"),
            (("-o", "out.htm", "mapb.txt"), "out.htm"),
            (("--output=x.html", "--", "-mapb.txt"), "x.html"),
            (("mapb.txt", "--output", "y.html"), "y.html"),
        ]
        for arguments, page in cases:
            with self.subTest(arguments), Folder() as f:
                for name in ("mapb.txt", "data/map.b/mapb", "data/.map",
                             "-mapb.txt"):
                    f.put(name, line)
                done = mapview(*arguments, cwd=f.root)
                self.assertEqual(0, done.status, done.stderr)
                self.assertTrue(done.stdout.endswith(
                    b"\nwrote " + page.encode() + b"\n"))
                self.assertIn(line[:-2], f.read(page))
                self.assertFalse([n for n in f.names() if "XXXX" in n or
                                  n.startswith(".") and n != "data/.map"])

    def test_standard_output_and_input(self):
        with Folder() as f:
            f.put("mapb.txt", area(1, 1, 5, 5, b"b/b1.htm", b"B1"))
            done = mapview("-o", "-", "mapb.txt", cwd=f.root)
            self.assertEqual(0, done.status, done.stderr)
            self.assertTrue(done.stdout.startswith(b"<!DOCTYPE html>"))
            self.assertTrue(done.stdout.endswith(b"</html>\n"))
            self.assertTrue(done.stderr.startswith(b"mapb.txt: 1 area on 1 line"))
            self.assertEqual(["mapb.txt"], f.names())
            with open(f.path("mapb.txt"), "rb") as stdin:
                piped = subprocess.run([program("mapview"), "-o", "p.html",
                                        "-"], stdin=stdin, cwd=f.root,
                                       capture_output=True, timeout=60)
            self.assertEqual(0, piped.returncode, piped.stderr)
            self.assertTrue(piped.stdout.startswith(
                b"standard input: 1 area on 1 line"))

    def test_file_failures(self):
        line = area(1, 1, 5, 5, b"b/b1.htm", b"B1") + b"\r\n"
        cases = [
            ("missing map", ("nomap.txt",),
             b"mapview: cannot read nomap.txt: No such file or directory\n"),
            ("missing image", ("mapb.txt", "b.png"),
             b"mapview: cannot read b.png: No such file or directory\n"),
            ("a folder as map", ("folder",),
             b"mapview: cannot read folder: Is a directory\n"),
            ("a folder as page", ("-o", "folder", "mapb.txt"),
             b"mapview: cannot write folder: Is a directory\n"),
            ("a full disk", ("-o", "/dev/full", "mapb.txt"),
             b"mapview: cannot write /dev/full: No space left on device\n"),
            ("a link to a full disk", ("-o", "full.html", "mapb.txt"),
             b"mapview: cannot write full.html: No space left on device\n"),
            ("a missing folder", ("-o", "no/such/page.html", "mapb.txt"),
             b"mapview: cannot write no/such/page.html: No such file or "
             b"directory\n"),
        ]
        for what, arguments, message in cases:
            with self.subTest(what), Folder() as f:
                f.put("mapb.txt", line)
                os.mkdir(f.path("folder"))
                os.symlink("/dev/full", f.path("full.html"))
                before = f.names()
                done = mapview(*arguments, cwd=f.root)
                self.assertEqual((1, message, b""),
                                 (done.status, done.stderr, done.stdout))
                self.assertEqual(before, f.names())

    def test_full_disk_on_standard_output(self):
        with Folder() as f:
            f.put("mapb.txt", area(1, 1, 5, 5, b"b/b1.htm", b"B1"))
            with open("/dev/full", "wb") as full:
                done = subprocess.run([program("mapview"), "-o", "-",
                                       "mapb.txt"], cwd=f.root, stdout=full,
                                      stderr=subprocess.PIPE, timeout=60)
            self.assertEqual(1, done.returncode)
            self.assertEqual(b"mapview: cannot write -: No space left on "
                             b"device\n", done.stderr)

    def test_the_page_never_replaces_its_sources(self):
        with Folder() as f:
            f.put("map.html", area(1, 1, 5, 5, b"b/b1.htm", b"B1"))
            f.put("b.png", png(8, 8))
            for arguments in (("map.html",), ("-o", "b.png", "map.html",
                                              "b.png")):
                with self.subTest(arguments):
                    done = mapview(*arguments, cwd=f.root)
                    self.assertEqual(2, done.status)
                    self.assertIn(b"the page would replace", done.stderr)
            self.assertEqual(png(8, 8), f.read("b.png"))


if __name__ == "__main__":
    unittest.main()
