"""Small drawings, answer files and transcripts for the tovriga tests, and a
strict reader of the map lines it writes."""

import html.parser
import re
import unittest

from support import ggtest

MODULE = b"TOVRIGA3"

BANNER = (b"TOVRIGA   (DXF file to HTML Image Map Generator)\r\n"
          b"Version 3.03\r\n\r\n\r\n")
PATH_PROMPT = b"Path for Data Files (Blank to use current directory) "
AREA_PROMPT = b"Area (a-z) "
DIGITS_PROMPT = b"Number of digits in grave number "
WIDTH_PROMPT = b"Width  of Image in pixels "
HEIGHT_PROMPT = b"Height of Image in pixels "
LESS = b"Error, less than 2 fiducal points\r\n"
MORE = b"Error, more than 2 fiducal points\r\n"
NEEDS_TWO = b"; the map needs exactly 2, on opposite corners of the image"


def _bytes(value):
    if isinstance(value, bytes):
        return value
    return str(value).encode("latin-1")


def pairs(*items):
    """Group pairs, CR LF after every line; an int code is padded to three
    columns as CAD programs write it, a bytes code is used as it stands."""
    out = b""
    for code, value in items:
        code = code if isinstance(code, bytes) else str(code).rjust(3).encode()
        out += code + b"\r\n" + _bytes(value) + b"\r\n"
    return out


def point(x, y, layer="FIDUCIALS"):
    return pairs((0, "POINT"), (8, layer), (10, x), (20, y), (30, 0))


def text(label=None, x=2, y=60, height=5, x2=6, layer="GRAVES"):
    """A TEXT entity; `label` or `x2` None leaves out its code 1 or 11."""
    items = [(0, "TEXT"), (8, layer), (10, x), (20, y), (30, 0),
             (40, height)]
    if label is not None:
        items.append((1, label))
    if x2 is not None:
        items += [(11, x2), (21, y), (31, 0)]
    return pairs(*items)


def drawing(*entities, end=True):
    """An ENTITIES section holding `entities`, then the 0/EOF end marker
    unless `end` is false."""
    out = pairs((0, "SECTION"), (2, "ENTITIES"))
    out += b"".join(entities) + pairs((0, "ENDSEC"))
    return out + (pairs((0, "EOF")) if end else b"")


# With width 500 and height 300: origin (0, 50), scale x 5, scale y 2.
FIDUCIALS = point(0, 50) + point(100, 200)
# The label B12A at (2, 60), 5 high, second x 6, in area b with digits 3.
EXAMPLE_LINE = (b'<area coords="10,268,32,280" href="b/bb012a.htm" '
                b'alt="BB012A">\r\n')


def answers(path="", area="b", digits=3, width=500, height=300):
    """The five answers, one per line with CR LF; None stops before it."""
    out = b""
    for answer in (path, area, digits, width, height):
        if answer is None:
            break
        out += _bytes(answer) + b"\r\n"
    return out


def asked(prompt, answer):
    """A question and its answer as a redirected standard output shows it."""
    return prompt + b"? " + _bytes(answer) + b"\r\n"


def opening(path="", area="b"):
    return (BANNER + asked(PATH_PROMPT, path) + b"\r\n" +
            asked(AREA_PROMPT, area))


def calibration(digits=3, width=500, height=300):
    return (b"Located Fiducals\r\n\r\n" + asked(DIGITS_PROMPT, digits) +
            asked(WIDTH_PROMPT, width) + asked(HEIGHT_PROMPT, height))


def transcript(path="", area="b", digits=3, width=500, height=300):
    """The whole standard output of a run that gets through the dialogue."""
    return opening(path, area) + calibration(digits, width, height)


def report(failure):
    return ggtest.report(failure, MODULE)


def said(*lines):
    """What tovriga writes on standard error: each line after "tovriga: "
    and ended by LF."""
    return b"".join(b"tovriga: " + line + b"\n" for line in lines)


def run(dxf, stdin=None, name="b.dxf", files=None, args=()):
    """Runs tovriga in a folder holding `dxf` as `name`."""
    given = {name: dxf} if dxf is not None else {}
    given.update(files or {})
    return ggtest.run("tovriga", files=given,
                      stdin=answers() if stdin is None else stdin, args=args)


class _AreaReader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.seen = []

    def handle_starttag(self, tag, attrs):
        self.seen.append(("start", tag, attrs))

    def handle_startendtag(self, tag, attrs):
        self.seen.append(("startend", tag, attrs))

    def handle_endtag(self, tag):
        self.seen.append(("end", tag))

    def handle_data(self, data):
        self.seen.append(("data", data))

    def handle_comment(self, data):
        self.seen.append(("comment", data))


COORDINATE = re.compile(r"-?(\d+|\d(\.\d+)?E[+-]\d{2,3})")


def read_area(line):
    """The coords, href and alt of one map line (bytes without its line
    end), attribute values unescaped. Fails the test unless the line is
    exactly one HTML area element with these three attributes in this
    order, each value quoted, and four coordinates."""
    if not (line.startswith(b"<area ") and line.endswith(b">")
            and line.count(b"<") == 1 and line.count(b">") == 1):
        raise AssertionError(f"not one area element: {line!r}")
    reader = _AreaReader()
    reader.feed(line.decode("latin-1"))
    reader.close()
    if len(reader.seen) != 1 or reader.seen[0][:2] != ("start", "area"):
        raise AssertionError(f"not one area element: {line!r} {reader.seen}")
    attrs = reader.seen[0][2]
    if [name for name, _ in attrs] != ["coords", "href", "alt"]:
        raise AssertionError(f"attributes of {line!r}: {attrs}")
    if line.count(b'"') != 6:
        raise AssertionError(f"an unescaped quote in {line!r}")
    coords = attrs[0][1].split(",")
    if len(coords) != 4 or not all(COORDINATE.fullmatch(c) for c in coords):
        raise AssertionError(f"coords of {line!r}")
    return attrs[0][1], attrs[1][1].encode("latin-1"), \
        attrs[2][1].encode("latin-1")


def map_lines(done, name="mapb.txt"):
    """The lines of the map file, each checked by `read_area`."""
    data = done.files[name]
    if data and not data.endswith(b"\r\n"):
        raise AssertionError(f"map file without a last line end: {data!r}")
    lines = data.split(b"\r\n")[:-1] if data else []
    for line in lines:
        read_area(line)
    return lines


class Case(unittest.TestCase):
    maxDiff = None

    def assertNormalEnd(self, done, stdout=None):
        self.assertEqual(stdout or transcript(), done.stdout)
        self.assertEqual(b"", done.stderr)
        self.assertEqual(0, done.status)

    def assertFailed(self, done, failure, stdout_before, diagnostic):
        """A failure report after `stdout_before`, exit status 1, and on
        standard error the lines `diagnostic` (without "tovriga: ")."""
        self.assertEqual(stdout_before + report(failure), done.stdout)
        self.assertEqual(said(*diagnostic), done.stderr)
        self.assertEqual(1, done.status)
