"""Runs a program under an injected fault and tells what it left behind.

Each run gets a scratch folder that the test fills (files, folders, links,
FIFOs, modes), a new session (so no controlling terminal: nothing is drawn on
the terminal of whoever runs the tests), and the sanitizers' own exit codes
moved away from 1, so that a sanitizer finding never passes for a failure
report. The folder is recorded before and after the run, so a test can say
exactly what may have changed.
"""

import contextlib
import grp
import os
import pwd
import re
import resource
import shutil
import stat
import subprocess
import tempfile
import time
import unittest
from dataclasses import dataclass

from support import ggtest

MODULES = {"talven": b"TALVEN  ", "peldra2": b"PELDRA2 ", "tovriga": b"TOVRIGA3"}
BANNERS = {"talven": b"\r\nTALVEN  Version 2.0\r\n",
           "peldra2": b"\r\nPELDRA2  Version 1.1\r\n"}

# The answers of a whole tovriga run: path empty, area b, digits 3, width
# 500, height 300.
ANSWERS = b"\r\nb\r\n3\r\n500\r\n300\r\n"


def answers(path=b"", area=b"b"):
    return path + b"\r\n" + area + b"\r\n3\r\n500\r\n300\r\n"


def lines(*texts):
    """The bytes of a file holding `texts`, each ended by CR LF."""
    return b"".join(t + b"\r\n" for t in texts)


def group_pairs(*pairs):
    """The code and value lines of (code, value) pairs, CR LF ended."""
    return b"".join(b"%3d\r\n%s\r\n" % (code, value) for code, value in pairs)


def drawing(points=((0, 50), (100, 200)), labels=(b"B12A",)):
    """A drawing: POINT entities at `points`, then one TEXT entity per
    label, then the end marker."""
    pairs = [(0, b"SECTION"), (2, b"ENTITIES")]
    for x, y in points:
        pairs += [(0, b"POINT"), (8, b"0"), (10, b"%d" % x), (20, b"%d" % y)]
    for i, label in enumerate(labels):
        pairs += [(0, b"TEXT"), (8, b"0"), (10, b"%d" % (2 + i)), (20, b"60"),
                  (40, b"5"), (1, label), (11, b"%d" % (6 + i))]
    pairs += [(0, b"ENDSEC"), (0, b"EOF")]
    return group_pairs(*pairs)


def report(program, text):
    """The failure report of `program` for failure `text`, address
    normalised."""
    return ggtest.report(text, MODULES[program])


def sanitizer_env():
    env = dict(os.environ)
    for name, code in (("ASAN_OPTIONS", 86), ("UBSAN_OPTIONS", 87)):
        before = env.get(name, "")
        env[name] = (before + ":" if before else "") + f"exitcode={code}"
    return env


def snapshot(folder):
    """Every entry under `folder`: relative path -> a tuple that tells its
    kind and content (and permission bits)."""
    found = {}
    for root, dirs, names in os.walk(folder):
        for name in dirs + names:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, folder)
            info = os.lstat(path)
            mode = stat.S_IMODE(info.st_mode)
            if stat.S_ISLNK(info.st_mode):
                found[rel] = ("link", os.readlink(path))
            elif stat.S_ISDIR(info.st_mode):
                found[rel] = ("dir", mode)
            elif stat.S_ISFIFO(info.st_mode):
                found[rel] = ("fifo", mode)
            else:
                with open(path, "rb") as f:
                    found[rel] = ("file", f.read(), mode)
    return found


@dataclass
class Outcome:
    status: int
    stdout: bytes  # failure locations replaced by XXXX:XXXX
    stderr: bytes
    seconds: float


class Scratch:
    """A scratch folder for one run. With `user` (a pwd entry) everything in
    it belongs to that user, and the program is run as that user from a copy
    of its binary in a place the user may reach."""

    def __init__(self, user=None):
        self.user = user
        self.base = tempfile.mkdtemp(prefix="gg-faults-")
        os.chmod(self.base, 0o755)
        self.folder = os.path.join(self.base, "run")
        os.mkdir(self.folder)
        self._own(self.folder)

    def cleanup(self):
        # Give back the bits a test took away, so everything can go.
        for root, dirs, _ in os.walk(self.base):
            for d in dirs:
                path = os.path.join(root, d)
                if not os.path.islink(path):
                    os.chmod(path, 0o755)
        shutil.rmtree(self.base, ignore_errors=True)

    def path(self, rel):
        return os.path.join(self.folder, rel)

    def _own(self, path):
        if self.user is not None:
            os.lchown(path, self.user.pw_uid, self.user.pw_gid)

    def put(self, rel, data, mode=None):
        """Writes file `rel` (folders made as needed)."""
        path = self.path(rel)
        parent = os.path.dirname(path)
        if not os.path.isdir(parent):
            self.folder_at(os.path.relpath(parent, self.folder))
        with open(path, "wb") as f:
            f.write(data)
        self._own(path)
        if mode is not None:
            os.chmod(path, mode)

    def folder_at(self, rel, mode=None):
        path = self.path(rel)
        os.makedirs(path, exist_ok=True)
        self._own(path)
        if mode is not None:
            os.chmod(path, mode)

    def link(self, rel, target):
        os.symlink(target, self.path(rel))
        self._own(self.path(rel))

    def files(self):
        return snapshot(self.folder)

    def command(self, name):
        path = ggtest.program(name)
        if self.user is None:
            return [path]
        copy = os.path.join(self.base, name)
        if not os.path.exists(copy):
            shutil.copy2(path, copy)
            os.chmod(copy, 0o755)
        return unprivileged_prefix(self.user) + [copy]

    def run(self, name, stdin=b"", *, close_stdin=False, close_stdout=False,
            max_files=None, timeout=60):
        """Runs program `name` in the folder. `stdin` None: an empty
        standard input; `close_stdin`/`close_stdout`: that descriptor closed;
        `max_files`: the limit on open descriptors."""

        def prepare():
            if max_files is not None:
                resource.setrlimit(resource.RLIMIT_NOFILE,
                                   (max_files, max_files))
            if close_stdin:
                os.close(0)
            if close_stdout:
                os.close(1)

        started = time.monotonic()
        done = subprocess.run(
            self.command(name), cwd=self.folder,
            input=None if close_stdin or stdin is None else stdin,
            stdin=subprocess.DEVNULL if close_stdin or stdin is None else None,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout,
            env=sanitizer_env(), start_new_session=True, preexec_fn=prepare)
        return Outcome(done.returncode,
                       ggtest.ADDRESS.sub(ggtest.NORMAL_ADDRESS, done.stdout),
                       done.stderr, time.monotonic() - started)


@contextlib.contextmanager
def scratch(user=None):
    s = Scratch(user)
    try:
        yield s
    finally:
        s.cleanup()


_unprivileged = {}


def unprivileged_user():
    """The pwd entry of a user for whom file modes count, or a SkipTest.
    When the tests do not run as root that is the current user."""
    if "user" in _unprivileged:
        user = _unprivileged["user"]
        if isinstance(user, str):
            raise unittest.SkipTest(user)
        return user
    try:
        user = _find_unprivileged()
    except unittest.SkipTest as skip:
        _unprivileged["user"] = str(skip)
        raise
    _unprivileged["user"] = user
    return user


def _find_unprivileged():
    if os.geteuid() != 0:
        return pwd.getpwuid(os.geteuid())
    try:
        user = pwd.getpwnam("nobody")
    except KeyError:
        raise unittest.SkipTest("running as root and there is no user "
                                "'nobody' to run the permission cases as")
    if not shutil.which("setpriv"):
        raise unittest.SkipTest("running as root and setpriv (util-linux) "
                                "is missing: cannot drop to user 'nobody'")
    # The user must really be refused: read a file of mode 000.
    with scratch(user) as s:
        s.put("probe", b"x", mode=0o000)
        probe = subprocess.run(unprivileged_prefix(user) +
                               ["cat", s.path("probe")],
                               stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    if probe.returncode == 0:
        raise unittest.SkipTest("user 'nobody' can read a file of mode 000 "
                                "here: file modes refuse nothing")
    return user


def unprivileged_prefix(user):
    if user.pw_uid == os.geteuid():
        return []
    try:
        group = grp.getgrgid(user.pw_gid).gr_gid
    except KeyError:
        group = user.pw_gid
    return ["setpriv", f"--reuid={user.pw_uid}", f"--regid={group}",
            "--clear-groups", "--"]


class FaultCase(unittest.TestCase):
    """Checks shared by the fault cases."""

    def assertReport(self, program, outcome, text, place=None):
        """A failure report for `text`, exactly once, at the end of the
        console output, and exit status 1. For talven and peldra2 the
        console holds nothing but the banner and the report. On standard
        error the diagnostic line: the program, the file (`place`, bytes,
        when given: the name and the line, if any, before ": "), the failure
        text and what was done, perhaps a note after it."""
        expected = report(program, text)
        detail = (f"stdout: {outcome.stdout!r}\n"
                  f"stderr: {outcome.stderr.decode(errors='replace')}")
        self.assertEqual(1, outcome.status, detail)
        where = re.escape(place) + b": " if place is not None else b"(.+: )?"
        self.assertRegex(
            outcome.stderr,
            b"^" + program.encode() + b": " + where + re.escape(text) +
            rb"(: [^\n]+)?\n([^\n]+: note: [^\n]+\n)?$")
        if program in BANNERS:
            self.assertEqual(BANNERS[program] + expected, outcome.stdout,
                             detail)
        else:
            self.assertTrue(outcome.stdout.endswith(expected), detail)
            self.assertEqual(1, outcome.stdout.count(b" in module "), detail)

    def assertFiles(self, expected, actual):
        """The folder's entries, compared by name first for a short
        message."""
        self.assertEqual(sorted(expected), sorted(actual))
        for name in expected:
            self.assertEqual(expected[name], actual[name], name)
