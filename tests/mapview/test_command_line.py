"""mapview as a command: its options, the summary of the checks, the page
it writes, how it puts the page in place, and the exit statuses."""

import base64
import html.parser
import os
import signal
import subprocess
import time
import unittest

from pages import Folder, area, example_map, gif, jpeg, mapview, png, \
    program, EXAMPLES

# Every kind of problem, CR LF and LF line ends, a line that is no area,
# escaped values, exponent-form coordinates, one link spelt two ways and
# control bytes in an alt text. The image is 200 x 100 and white, but for a
# black pixel in areas 1, 2 and 9, so that the others lie on blank image.
PROBLEMS = b"".join([
    area(0, 0, 10, 10, b"b/b001.htm", b"B001") + b"\r\n",
    area(5, 5, 15, 15, b"b/b002.htm", b"B002") + b"\n",
    b'<map name="b">\r\n',
    area(190, 90, 210, 110, b"b/b%30%301.htm", b"A&amp;B &lt;i&gt;") + b"\r\n",
    area(30, 10, 20, 20, b"b/b005.htm", b"B005") + b"\r\n",
    area(40, 10, 40, 20, b"b/b006.htm", b"B006") + b"\r\n",
    area(300, 10, 310, 20, b"b/b007.htm", b"B007") + b"\r\n",
    area("-1E+07", 0, "-1.234568E+07", 5, b"b/b%23.htm", b"B008") + b"\r\n",
    area(50, 50, 60, 60, b"javascript:alert(1)", b"\x1b[2J\x07"),
])
PICTURE = png(200, 100, marks=[(3, 3), (12, 12), (55, 55)])
PROBLEMS_SUMMARY = b"""\
map.txt: 8 areas on 9 lines; image pic.png, 200 x 100
2 outside the image, 1 partly outside, 2 on blank image, \
3 with no area or inverted, 1 not a page of the site, 2 sharing a link, \
2 overlapping, 1 line skipped
hint: the areas reach x -12345680-310 and y 0-110 of this 200 x 100 \
image; was tovriga's width or height answer for another image?
map.txt:1: B001: same link b/b001.htm as line 4 (A&B <i>)
map.txt:1: B001: overlaps line 2 (B002)
map.txt:2: B002: overlaps line 1 (B001)
map.txt:3: not an area line, skipped
map.txt:4: A&B <i>: partly outside the image (200 x 100)
map.txt:4: A&B <i>: on blank image
map.txt:4: A&B <i>: same link b/b%30%301.htm as line 1 (B001)
map.txt:5: B005: on blank image
map.txt:5: B005: inverted (right < left)
map.txt:6: B006: no area (right = left)
map.txt:7: B007: outside the image (200 x 100)
map.txt:8: B008: outside the image (200 x 100)
map.txt:8: B008: inverted (right < left)
map.txt:9: \\x1B[2J\\x07: not a page of the site: javascript:alert(1)
wrote map.html
"""
ONE_AREA = area(1, 1, 5, 5, b"b/b1.htm", b"B1") + b"\r\n"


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
            f.put("pic.png", PICTURE)
            done = mapview("map.txt", "pic.png", cwd=f.root)
            self.assertEqual(b"", done.stderr)
            self.assertEqual(0, done.status)
            self.assertEqual(PROBLEMS_SUMMARY, done.stdout)
            page = f.read("map.html")
            # The map's area lines stand in the page as they are, the other
            # line not at all, and the area that leads nowhere is no link.
            lines = PROBLEMS.replace(b"\r\n", b"\n").split(b"\n")
            for line in lines[:-1]:
                if line.startswith(b"<area"):
                    self.assertIn(b"\n" + line + b"\n", page)
            self.assertIn(b'\n<area coords="50,50,60,60" data-href="javascript:'
                          b'alert(1)" alt="\x1b[2J\x07">\n', page)
            self.assertNotIn(b'<map name="b">', page)
            self.assertIn(b'data-lines="1-2 4-9"', page)
            # The summary is on the page, each text escaped once, control
            # bytes as U+FFFD, every problem of an area tied to it.
            parsed = read_page(page)
            self.assertEqual(1, parsed.scripts)
            self.assertEqual(8, len(parsed.areas))
            self.assertEqual(
                PROBLEMS_SUMMARY.decode().replace("\\x1B", "\ufffd")
                .replace("\\x07", "\ufffd").splitlines()[3:-1],
                [text for _, text in parsed.problems])
            self.assertEqual(
                ["0", "0", "1", None, "2", "2", "2", "3", "3", "4", "5", "6",
                 "6", "7"],
                [item.get("data-area") for item, _ in parsed.problems])

    def test_the_example_has_no_problem(self):
        with Folder() as f:
            map_path = example_map(f)
            done = mapview(map_path, os.path.join(EXAMPLES, "b.png"),
                           "--strict")
            self.assertEqual(0, done.status, done.stderr)
            lines = done.stdout.decode().splitlines()
            self.assertEqual(
                ["0 outside the image, 0 partly outside, 0 on blank image, "
                 "0 with no area or inverted, 0 not a page of the site, "
                 "0 sharing a link, 0 overlapping, 0 lines skipped",
                 "no problems found"], lines[1:3])
            self.assertTrue(os.path.exists(f.path("mapb.html")))

    def test_control_bytes_as_tovriga_writes_them(self):
        # tovriga writes the control bytes of an alt text as decimal
        # references: the line is an area, its alt text those bytes.
        with Folder() as f:
            f.put("map.txt", area(1, 1, 5, 5, b"b/ba%1Bx012.htm",
                                  b"BA&#27;X&#9;012") + b"\r\n" + ONE_AREA)
            done = mapview("map.txt", cwd=f.root)
            self.assertEqual(0, done.status, done.stderr)
            self.assertIn(b"0 lines skipped", done.stdout)
            self.assertIn(b"map.txt:1: BA\\x1BX\\x09012: overlaps line 2",
                          done.stdout)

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

    def test_strict_exit_status(self):
        cases = [
            ("no problem", ONE_AREA, 0),
            ("a problem", ONE_AREA + area(2, 2, 6, 6, b"b/b2.htm", b"B2"), 3),
            ("a line skipped", ONE_AREA + b"<map>\r\n", 3),
            ("no area lines", b"<map>\r\n</map>\r\n", 3),
            ("nothing", b"", 3),
        ]
        for what, data, status in cases:
            with self.subTest(what), Folder() as f:
                f.put("mapb.txt", data)
                done = mapview("--strict", "mapb.txt", cwd=f.root)
                self.assertEqual(status, done.status, done.stderr)
                self.assertTrue(os.path.exists(f.path("mapb.html")))
                self.assertEqual(0, mapview("mapb.txt", cwd=f.root).status)
                if what in ("no area lines", "nothing"):
                    self.assertIn(b"\nmapb.txt: no area lines\n", done.stdout)


class Images(unittest.TestCase):
    def test_size_and_type(self):
        cases = [("png", png(30, 20), "image/png", ("30", "20")),
                 ("gif", gif(31, 21), "image/gif", ("31", "21")),
                 ("jpg", jpeg(32, 22), "image/jpeg", ("32", "22"))]
        for kind, data, media, size in cases:
            with self.subTest(kind), Folder() as f:
                f.put("map.txt", ONE_AREA)
                f.put("pic." + kind, data)
                done = mapview("map.txt", "pic." + kind, cwd=f.root)
                self.assertEqual(0, done.status, done.stderr)
                self.assertIn(b"map.txt:1: B1: on blank image\n", done.stdout)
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
        damaged = bytearray(png(40, 30, marks=[(1, 1)]))
        damaged[damaged.find(b"IDAT") + 6] ^= 0x55
        cases = [
            ("a text file", b"<area>\r\n", b"not a PNG, JPEG or GIF picture"),
            ("a BMP", b"BM" + bytes(60), b"not a PNG, JPEG or GIF picture"),
            ("an empty file", b"", b"not a PNG, JPEG or GIF picture"),
            ("a cut PNG", png(4, 4)[:12],
             b"truncated: the file ends before the picture does"),
            ("a PNG cut in its data", png(40, 30)[:-20],
             b"truncated: the file ends before the picture does"),
            ("damaged data", bytes(damaged),
             b"damaged: its bytes make no picture"),
            ("a folder", None, b"unreadable: Is a directory"),
        ]
        for what, data, message in cases:
            with self.subTest(what), Folder() as f:
                f.put("mapb.txt", ONE_AREA)
                if data is None:
                    os.mkdir(f.path("b.png"))
                else:
                    f.put("b.png", data)
                done = mapview("mapb.txt", "b.png", cwd=f.root)
                self.assertEqual((1, b"mapview: b.png: " + message + b"\n"),
                                 (done.status, done.stderr))
                self.assertEqual(b"", done.stdout)
                self.assertEqual(["b.png", "mapb.txt"], f.names())


class CommandLine(unittest.TestCase):
    def test_help_and_version(self):
        done = mapview("--help")
        self.assertEqual((0, b""), (done.status, done.stderr))
        self.assertTrue(done.stdout.startswith(
            b"usage: mapview [OPTION]... MAP [IMAGE]\n"))
        for words in (b"--strict", b"on blank image", b"not a page of the site",
                      b"same link", b"overlapping", b"hint",
                      b"Manual: man mapview\n"):
            self.assertIn(words, done.stdout)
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
            (("--strict=yes", "a"), b"option '--strict' takes no value"),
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
                    f.put(name, ONE_AREA)
                done = mapview(*arguments, cwd=f.root)
                self.assertEqual(0, done.status, done.stderr)
                self.assertTrue(done.stdout.endswith(
                    b"\nwrote " + page.encode() + b"\n"))
                self.assertIn(ONE_AREA[:-2], f.read(page))
                self.assertFalse([n for n in f.names() if ".tmp" in n])

    def test_standard_output_and_input(self):
        with Folder() as f:
            f.put("mapb.txt", ONE_AREA)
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
        cases = [
            ("missing map", ("nomap.txt",),
             b"mapview: cannot read nomap.txt: No such file or directory\n"),
            ("missing image", ("mapb.txt", "b.png"),
             b"mapview: cannot read b.png: No such file or directory\n"),
            ("a folder as map", ("-o", "x.html", "folder"),
             b"mapview: cannot read folder: Is a directory\n"),
            ("a map that never ends", ("-o", "x.html", "/dev/zero"),
             b"mapview: cannot read /dev/zero: larger than 1024 MiB, or never "
             b"ends: not a map file\n"),
            ("a folder as page", ("-o", "folder", "mapb.txt"),
             b"mapview: cannot write folder: Is a directory\n"),
            ("a full disk", ("-o", "/dev/full", "mapb.txt"),
             b"mapview: cannot write /dev/full: no space left on the device\n"),
            ("a link to a full disk", ("-o", "full.html", "mapb.txt"),
             b"mapview: cannot write full.html: no space left on the device\n"),
            ("a missing folder", ("-o", "no/such/page.html", "mapb.txt"),
             b"mapview: cannot write no/such/page.html: No such file or "
             b"directory\n"),
        ]
        for what, arguments, message in cases:
            with self.subTest(what), Folder() as f:
                f.put("mapb.txt", ONE_AREA)
                os.mkdir(f.path("folder"))
                os.symlink("/dev/full", f.path("full.html"))
                before = f.names()
                done = mapview(*arguments, cwd=f.root)
                self.assertEqual((1, message, b""),
                                 (done.status, done.stderr, done.stdout))
                self.assertEqual(before, f.names())

    def test_full_standard_output(self):
        # The page there, or the summary there: either way exit status 1.
        cases = [(("-o", "-"), b"mapview: cannot write -: no space left on "
                  b"the device\n"),
                 ((), b"mapview: cannot write standard output: no space left "
                  b"on the device\n")]
        for options, message in cases:
            with self.subTest(options), Folder() as f:
                f.put("mapb.txt", ONE_AREA)
                with open("/dev/full", "wb") as full:
                    done = subprocess.run([program("mapview"), *options,
                                           "mapb.txt"], cwd=f.root,
                                          stdout=full, stderr=subprocess.PIPE,
                                          timeout=60)
                self.assertEqual((1, message), (done.returncode, done.stderr))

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


class PutInPlace(unittest.TestCase):
    def test_a_replaced_page_keeps_its_mode(self):
        with Folder() as f:
            f.put("mapb.txt", ONE_AREA)
            f.put("mapb.html", b"old")
            os.chmod(f.path("mapb.html"), 0o600)
            done = mapview("mapb.txt", cwd=f.root)
            self.assertEqual(0, done.status, done.stderr)
            self.assertEqual(0o600, os.stat(f.path("mapb.html")).st_mode & 0o777)
            self.assertIn(ONE_AREA[:-2], f.read("mapb.html"))

    def test_a_long_page_name(self):
        with Folder() as f:
            f.put("mapb.txt", ONE_AREA)
            done = mapview("-o", "p" * 245 + ".html", "mapb.txt", cwd=f.root)
            self.assertEqual(0, done.status, done.stderr)
            self.assertEqual(["mapb.txt", "p" * 245 + ".html"], f.names())

    def test_a_signal_removes_the_temporary_page(self):
        for number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(number), Folder() as f:
                # The map comes from a pipe that stays open, so mapview
                # waits with its temporary page made.
                child = subprocess.Popen(
                    [program("mapview"), "-o", "page.html", "-"], cwd=f.root,
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE)
                try:
                    for _ in range(500):
                        if f.names():
                            break
                        time.sleep(0.01)
                    self.assertTrue(f.names()[0].startswith(".tmp"))
                    child.send_signal(number)
                    self.assertEqual(-number, child.wait(timeout=60))
                finally:
                    child.kill()
                    child.wait()
                    child.stdin.close()
                    child.stdout.close()
                    child.stderr.close()
                self.assertEqual([], f.names())


class Memory(unittest.TestCase):
    def test_ten_million_empty_lines(self):
        with Folder() as f:
            f.put("mapb.txt", b"\n" * 10_000_000)
            with open(os.devnull, "wb") as devnull:
                child = subprocess.Popen([program("mapview"), "mapb.txt"],
                                         cwd=f.root, stdout=devnull)
                _, status, usage = os.wait4(child.pid, 0)
                child.returncode = os.waitstatus_to_exitcode(status)
            self.assertEqual(0, child.returncode)
            self.assertLess(usage.ru_maxrss * 1024, 200 << 20)


if __name__ == "__main__":
    unittest.main()
