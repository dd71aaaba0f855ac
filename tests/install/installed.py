"""Runs programs by path, with arguments, in a scratch folder, and the
example data through the three programs of a folder of programs."""

import os
import shutil
import subprocess
import tempfile
import unittest
from dataclasses import dataclass, field

from support.ggtest import file_contents

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
EXAMPLES = os.path.join(SOURCE, "examples")
PROGRAMS = ("tovriga", "peldra2", "talven")
# The programs of the example run: the three, then mapview on tovriga's map.
EXAMPLE_PROGRAMS = PROGRAMS + ("mapview",)


def setting(name):
    """A value that CTest puts in the environment (GG_BUILD_DIR, ...)."""
    value = os.environ.get(name)
    if not value:
        raise unittest.SkipTest(f"{name} is not set; run through ctest")
    return value


def version():
    return setting("GG_VERSION")


@dataclass
class Run:
    status: int
    stdout: bytes
    stderr: bytes
    files: dict = field(default_factory=dict)  # name -> bytes, after the run


def run(path, args=(), files=None, stdin=b"", folder=None, env=None):
    """Runs the program at `path` with `args` in `folder` (a new one when
    None) holding `files` (name -> bytes), in a new session, so without a
    controlling terminal."""
    with tempfile.TemporaryDirectory() as scratch:
        cwd = folder or scratch
        for name, data in (files or {}).items():
            with open(os.path.join(cwd, name), "wb") as f:
                f.write(data)
        done = subprocess.run([path, *args], cwd=cwd, input=stdin,
                              capture_output=True, timeout=60, env=env,
                              start_new_session=True)
        return Run(done.returncode, done.stdout, done.stderr,
                   file_contents(cwd))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run_example(bindir, examples=EXAMPLES):
    """Runs peldra2 and talven on the example listing, tovriga on the
    example drawing with its three answers and the size of the example
    image, and mapview on its map and that image, as the demo does, with
    the programs of
    `bindir` ({name: path} or a folder) and the example files of `examples`.
    Gives {what: bytes}: each program's standard output and status, and the
    files written."""
    paths = bindir if isinstance(bindir, dict) else {
        p: os.path.join(bindir, p) for p in EXAMPLE_PROGRAMS}
    out = {}
    with tempfile.TemporaryDirectory() as folder:
        for name in ("picdata.txt", "b.dxf", "b.png"):
            shutil.copy(os.path.join(examples, name), folder)
        answers = read(os.path.join(examples, "b-image-answers.txt"))
        for name, args, stdin in (("peldra2", (), b""), ("talven", (), b""),
                                  ("tovriga", ("--image", "b.png"), answers),
                                  ("mapview", ("mapb.txt", "b.png"), b"")):
            done = run(paths[name], args, stdin=stdin, folder=folder)
            out[name + " status"] = done.status
            out[name + " stdout"] = done.stdout
        for name in ("orient.txt", "orientm.txt", "mapb.txt", "mapb.html"):
            out[name] = read(os.path.join(folder, name))
    return out


def build_tree_programs():
    """{name: path} of the programs of the build folder under test."""
    return {p: setting(p.upper()) for p in EXAMPLE_PROGRAMS}


# Every file that the install step writes, below its prefix.
INSTALLED_FILES = {
    "bin/area-image", "bin/gravesite", "bin/make-picdata", "bin/mapview",
    "bin/peldra2", "bin/talven", "bin/tovriga",
    "share/man/man1/area-image.1.gz", "share/man/man1/gravesite.1.gz",
    "share/man/man1/mapview.1.gz",
    "share/man/man1/make-picdata.1.gz", "share/man/man1/peldra2.1.gz",
    "share/man/man1/talven.1.gz", "share/man/man1/tovriga.1.gz",
    "share/doc/graveground/README.md",
    "share/doc/graveground/changelog.gz",
    "share/doc/graveground/copyright",
    "share/doc/graveground/docs/area-image-example.png",
    "share/doc/graveground/docs/area-image-ezdxf.png",
    "share/doc/graveground/docs/gravesite-area-1280.png",
    "share/doc/graveground/docs/gravesite-area-390.png",
    "share/doc/graveground/docs/gravesite-grave-1280.png",
    "share/doc/graveground/docs/gravesite-grave-390.png",
    "share/doc/graveground/docs/gravesite-index-1280.png",
    "share/doc/graveground/docs/gravesite-index-390.png",
    "share/doc/graveground/docs/gravesite-search-1280.png",
    "share/doc/graveground/docs/gravesite-search-390.png",
    "share/doc/graveground/docs/mapview-example.png",
    "share/doc/graveground/docs/mapview-plots.png",
    "share/doc/graveground/docs/tovriga-justification.png",
    "share/doc/graveground/examples/b-answers.txt",
    "share/doc/graveground/examples/b-image-answers.txt",
    "share/doc/graveground/examples/b.dxf",
    "share/doc/graveground/examples/b.png",
    "share/doc/graveground/examples/picdata.txt",
    "share/doc/graveground/examples/graves.csv",
    "share/doc/graveground/examples/make_pictures.sh",
} | {"share/doc/graveground/templates/" + name
     for name in ("index.html", "area.html", "grave.html", "search.html",
                  "search-rows.html", "style.css")}


def files_below(folder):
    return {os.path.relpath(os.path.join(root, n), folder)
            for root, _, names in os.walk(folder) for n in names}


def doc_examples(prefix):
    return os.path.join(prefix, "share", "doc", "graveground", "examples")
