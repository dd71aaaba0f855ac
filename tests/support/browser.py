"""Headless Chromium from Debian for the page tests, driven through
chromium-driver by python3-selenium, and a reader of the PNG screenshots
it takes. Nothing is downloaded: the browser, its driver and the binding
are Debian's packages (scripts/install-deps.sh installs them)."""

import os
import shutil
import struct
import tempfile
import unittest
import zlib

CHROMIUM = "chromium"
DRIVER = "chromedriver"


# A developer's own run may leave the browser out with GG_SKIP_BROWSER=1;
# the test command installs Chromium, so there a missing one is a failure.
SKIP_VARIABLE = "GG_SKIP_BROWSER"


def start(width=1400, height=1000):
    """A new headless browser with a fresh profile. Gives (driver, profile
    folder). Raises SkipTest only when GG_SKIP_BROWSER=1 asks for it; a
    Chromium that is not installed is a failure."""
    if os.environ.get(SKIP_VARIABLE) == "1":
        raise unittest.SkipTest(f"{SKIP_VARIABLE}=1: the browser is left out")
    browser = shutil.which(CHROMIUM)
    if browser is None:
        raise AssertionError(
            f"no {CHROMIUM} on PATH: install Debian's chromium and "
            "chromium-driver (bash scripts/install-deps.sh), or set "
            f"{SKIP_VARIABLE}=1 to leave the browser tests out")
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    profile = tempfile.mkdtemp(prefix="gg-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = browser
    for argument in ("--headless", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync",
                     "--hide-scrollbars", "--force-device-scale-factor=1",
                     f"--window-size={width},{height}",
                     f"--user-data-dir={profile}"):
        options.add_argument(argument)
    if os.geteuid() == 0:
        # Chromium's sandbox refuses to run as root.
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver_path = shutil.which(DRIVER) or "/usr/bin/chromedriver"
    driver = webdriver.Chrome(service=Service(driver_path), options=options)
    driver.set_page_load_timeout(30)
    return driver, profile


def stop(driver, profile):
    try:
        driver.quit()
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def start_for(folder, width=1400, height=1000):
    """start() for a test module whose pages stand in the scratch `folder`
    (a ggtest.Folder): without a browser the folder is removed before the
    module fails or is skipped, as tearDownModule then does not run."""
    try:
        return start(width, height)
    except (unittest.SkipTest, AssertionError):
        folder.__exit__(None, None, None)
        raise


def stop_for(folder, driver, profile):
    """Ends what start_for and the module's set-up began: the browser, when
    it started, and the folder."""
    if driver is not None:
        stop(driver, profile)
    if folder is not None:
        folder.__exit__(None, None, None)


class Png:
    """An 8-bit RGB or RGBA PNG without interlacing, as Chromium's
    screenshots and examples/b.png are: pixel(x, y) gives (r, g, b)."""

    def __init__(self, data):
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError("not a PNG")
        at, idat = 8, b""
        while at < len(data):
            size, kind = struct.unpack(">I4s", data[at:at + 8])
            body = data[at + 8:at + 8 + size]
            if kind == b"IHDR":
                (self.width, self.height, depth, colour, _, _,
                 interlace) = struct.unpack(">IIBBBBB", body)
                if depth != 8 or colour not in (2, 6) or interlace:
                    raise ValueError("only 8-bit RGB or RGBA, not interlaced")
                self.step = 3 if colour == 2 else 4
            elif kind == b"IDAT":
                idat += body
            at += 12 + size
        raw = zlib.decompress(idat)
        stride = self.width * self.step
        rows, previous = [], bytearray(stride)
        for y in range(self.height):
            start = y * (stride + 1)
            kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
            for i in range(stride):
                a = row[i - self.step] if i >= self.step else 0
                b = previous[i]
                c = previous[i - self.step] if i >= self.step else 0
                if kind == 1:
                    row[i] = (row[i] + a) & 255
                elif kind == 2:
                    row[i] = (row[i] + b) & 255
                elif kind == 3:
                    row[i] = (row[i] + (a + b) // 2) & 255
                elif kind == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    near = a if pa <= pb and pa <= pc else (
                        b if pb <= pc else c)
                    row[i] = (row[i] + near) & 255
            rows.append(bytes(row))
            previous = row
        self.rows = rows

    def pixel(self, x, y):
        at = x * self.step
        return tuple(self.rows[y][at:at + 3])


def write_png(path, shot, width, height):
    """Writes the top left `width` x `height` pixels of the screenshot
    `shot` (a Png) to `path` as an 8-bit RGB PNG."""
    raw = b"".join(b"\x00" + b"".join(bytes(shot.pixel(x, y))
                                       for x in range(width))
                   for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" +
                  chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2,
                                             0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def point_at_area(driver, map_selector, alt):
    """Moves the pointer to the middle of the area whose alt text is `alt`
    in the map `map_selector` of the open page, over its image."""
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    x, y = driver.execute_script(
        "const map = document.querySelector(arguments[0]);"
        "const a = Array.from(map.areas).find(a => a.alt === arguments[1]);"
        "const c = a.coords.split(',').map(Number);"
        "const r = document.querySelector("
        "'img[usemap=\"#' + map.name + '\"]').getBoundingClientRect();"
        "return [r.left + (c[0] + c[2]) / 2, r.top + (c[1] + c[3]) / 2];",
        map_selector, alt)
    actions = ActionBuilder(driver)
    actions.pointer_action.move_to_location(int(x), int(y))
    actions.perform()
