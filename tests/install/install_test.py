"""cmake --install into a temporary DESTDIR and into a prefix of its own:
the files, the example run with the installed programs and data, and the
manual pages."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import installed


def install(*args, destdir=None):
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if destdir:
        env["DESTDIR"] = destdir
    done = subprocess.run(
        [installed.setting("GG_CMAKE"), "--install",
         installed.setting("GG_BUILD_DIR"), *args],
        env=env, capture_output=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError(done.stdout + done.stderr)


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp()
        cls.destdir = os.path.join(cls.scratch, "dest")
        install("--prefix", "/usr", destdir=cls.destdir)
        cls.usr = os.path.join(cls.destdir, "usr")
        cls.opt = os.path.join(cls.scratch, "opt", "graveground")
        install("--prefix", cls.opt)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def test_files_and_modes(self):
        self.assertEqual(installed.files_below(self.destdir),
                         {"usr/" + f for f in installed.INSTALLED_FILES})
        self.assertEqual(installed.files_below(self.opt),
                         installed.INSTALLED_FILES)
        for name in installed.INSTALLED_FILES:
            mode = os.stat(os.path.join(self.usr, name)).st_mode & 0o777
            self.assertEqual(mode, 0o755 if name.startswith("bin/") else 0o644,
                             name)

    def test_installed_programs_run_the_example_as_the_built_ones(self):
        expected = installed.run_example(installed.build_tree_programs())
        self.assertEqual(
            [expected[p + " status"] for p in installed.EXAMPLE_PROGRAMS],
            [0, 0, 0, 0])
        for prefix in (self.usr, self.opt):
            with self.subTest(prefix):
                got = installed.run_example(os.path.join(prefix, "bin"),
                                            installed.doc_examples(prefix))
                self.assertEqual(got, expected)

    def test_every_relative_link_of_the_readme_resolves(self):
        doc = os.path.join(self.usr, "share", "doc", "graveground")
        with open(os.path.join(doc, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        # Markdown links and images, and the example files named in the
        # text (the example data is installed beside the README).
        targets = set(re.findall(r"\]\(([^)\s]+)", readme))
        targets |= set(re.findall(r"(?<![\w/.])(examples/[\w.-]+)", readme))
        relative = {t for t in targets if not re.match(r"[a-z]+:|/|#", t)}
        self.assertIn("docs/mapview-example.png", relative)
        for target in sorted(relative):
            with self.subTest(target):
                self.assertTrue(os.path.isfile(os.path.join(doc, target)))
        # The installed area-image draws the installed example drawing at
        # the size of the example image installed beside it.
        with tempfile.TemporaryDirectory() as scratch:
            drawn = os.path.join(scratch, "b.png")
            subprocess.run([os.path.join(self.usr, "bin", "area-image"),
                            "--width", "600", "-o", drawn,
                            os.path.join(doc, "examples", "b.dxf")],
                           check=True, timeout=120)
            self.assertEqual(installed.read(drawn)[16:24], installed.read(
                os.path.join(doc, "examples", "b.png"))[16:24])

    def test_manual_pages_lint_clean_and_render(self):
        for tool in ("mandoc", "man"):
            if not shutil.which(tool):
                self.skipTest(f"{tool} is missing; run scripts/install-deps.sh")
        pages = os.path.join(self.usr, "share", "man", "man1")
        programs = sorted(os.listdir(os.path.join(self.usr, "bin")))
        self.assertEqual(sorted(os.listdir(pages)),
                         [p + ".1.gz" for p in programs])
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
        for program in programs:
            page = os.path.join(pages, program + ".1.gz")
            with self.subTest(program):
                lint = subprocess.run(["mandoc", "-T", "lint", page],
                                      capture_output=True, timeout=60)
                self.assertEqual((lint.returncode, lint.stdout + lint.stderr),
                                 (0, b""))
                shown = subprocess.run(["man", "-l", page], env=env,
                                       capture_output=True, timeout=60)
                self.assertEqual((shown.returncode, shown.stderr), (0, b""))
                text = shown.stdout.decode()
                self.assertRegex(text, rf"\nNAME\n +{program} +- ")
                for section in ("SYNOPSIS", "DESCRIPTION", "EXIT STATUS",
                                "EXAMPLES", "DIAGNOSTICS"):
                    self.assertIn("\n" + section + "\n", text)
                self.assertIn(f"graveground {installed.version()}", text)


if __name__ == "__main__":
    unittest.main()
