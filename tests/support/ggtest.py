"""Runs the built programs in a scratch folder and reports what they did.

The programs' paths come from the environment (TALVEN, PELDRA2, TOVRIGA,
MAPVIEW, MAKE_PICDATA, GRAVESITE), which CTest sets for the tests that run
them. Every run gets a new folder holding only the given files.
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest
from dataclasses import dataclass, field

ADDRESS = re.compile(rb" at address [0-9A-F]{4}:[0-9A-F]{4}\r\n")
NORMAL_ADDRESS = b" at address XXXX:XXXX\r\n"


def program(name):
    """The path of the built program `name` ("talven", ...)."""
    path = os.environ.get(name.upper())
    if not path:
        raise unittest.SkipTest(f"{name.upper()} is not set; run through ctest")
    return path


@dataclass
class Run:
    status: int
    stdout: bytes  # with every failure location replaced by XXXX:XXXX
    raw_stdout: bytes
    files: dict = field(default_factory=dict)  # name -> bytes, after the run
    stderr: bytes = b""


@dataclass
class Ran:
    status: int
    stdout: bytes
    stderr: bytes


def command(name, *arguments, cwd=None, timeout=60):
    """Runs program `name` with `arguments` in `cwd`, standard input empty,
    and gives its exit status and what it wrote."""
    done = subprocess.run([program(name), *arguments], cwd=cwd,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=timeout)
    return Ran(done.returncode, done.stdout, done.stderr)


class Folder:
    """A scratch folder, removed at the end of a `with`: put() writes a file
    (its folders made), path() names one, read() reads one, names() lists
    everything below it and files() the bytes of every file below a
    folder of it."""

    def __init__(self, prefix="gg-test-"):
        self._dir = tempfile.TemporaryDirectory(prefix=prefix)
        self.root = self._dir.name

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._dir.cleanup()

    def path(self, *names):
        return os.path.join(self.root, *names)

    def put(self, name, data):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, *names):
        with open(self.path(*names), "rb") as f:
            return f.read()

    def names(self):
        found = []
        for root, dirs, files in os.walk(self.root):
            for n in dirs + files:
                found.append(os.path.relpath(os.path.join(root, n), self.root))
        return sorted(found)

    def files(self, *names):
        return file_contents(self.path(*names))



def file_contents(top):
    """Every file below the folder `top`: its path from there -> its bytes."""
    found = {}
    for root, _, names in os.walk(top):
        for n in names:
            path = os.path.join(root, n)
            with open(path, "rb") as f:
                found[os.path.relpath(path, top)] = f.read()
    return found

def report(text, module):
    """The bytes of the failure report for `text` in `module` (8 bytes)."""
    assert len(module) == 8
    return b"\r\n" + text + b" in module " + module + NORMAL_ADDRESS


def run(name, files=None, stdin=b"", folder=None, timeout=60, env=None,
        args=()):
    """Runs program `name` in a new folder holding `files` (name -> bytes,
    a name may hold "/" for a subfolder) with `stdin` as its standard input
    (None: closed) and its standard output and error captured; `args` are
    its arguments."""
    with tempfile.TemporaryDirectory() as scratch:
        cwd = folder or scratch
        for rel, data in (files or {}).items():
            path = os.path.join(cwd, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        kwargs = {}
        if stdin is None:
            kwargs["stdin"] = subprocess.DEVNULL
            stdin_bytes = None
            # A closed standard input, not an empty one.
            kwargs["preexec_fn"] = lambda: os.close(0)
        else:
            kwargs["input"] = stdin
        # A new session has no controlling terminal, so a program that
        # clears "the terminal it runs on" leaves the tester's alone.
        done = subprocess.run(
            [program(name), *args], cwd=cwd, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, timeout=timeout, env=env,
            start_new_session=True, **kwargs)
        # A sanitizer's report still shows in the test's log.
        if b"Sanitizer" in done.stderr or b"runtime error" in done.stderr:
            sys.stderr.buffer.write(done.stderr)
        after = {}
        for root, _, names in os.walk(cwd):
            for n in names:
                path = os.path.join(root, n)
                if os.path.isfile(path) and not os.path.islink(path):
                    with open(path, "rb") as f:
                        after[os.path.relpath(path, cwd)] = f.read()
        return Run(done.returncode, ADDRESS.sub(NORMAL_ADDRESS, done.stdout),
                   done.stdout, after, done.stderr)
