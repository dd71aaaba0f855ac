"""cpack -G DEB: the package's fields and files, and its contents, unpacked
with dpkg-deb -x into a temporary folder, running the example. The package
is never installed into the machine."""

import glob
import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import installed
from support import tinyjpeg


def output(*command):
    return subprocess.run(command, check=True, capture_output=True,
                          timeout=120).stdout.decode()


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("dpkg-deb", "dpkg-shlibdeps"):
            if not shutil.which(tool):
                raise unittest.SkipTest(
                    f"{tool} is missing; run scripts/install-deps.sh")
        cls.scratch = tempfile.mkdtemp()
        build = installed.setting("GG_BUILD_DIR")
        done = subprocess.run(
            [installed.setting("GG_CPACK"), "-G", "DEB", "--config",
             os.path.join(build, "CPackConfig.cmake"), "-B", cls.scratch],
            capture_output=True, timeout=240)
        if done.returncode != 0:
            shutil.rmtree(cls.scratch)
            raise AssertionError(done.stdout + done.stderr)
        cls.packages = glob.glob(os.path.join(cls.scratch, "*.deb"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def package(self):
        self.assertEqual(len(self.packages), 1, self.packages)
        return self.packages[0]

    def test_name_and_fields(self):
        version = installed.version()
        arch = output("dpkg", "--print-architecture").strip()
        self.assertEqual(os.path.basename(self.package()),
                         f"graveground_{version}_{arch}.deb")
        info = output("dpkg-deb", "--info", self.package())
        fields = dict(re.findall(r"^ ([A-Z][\w-]*): (.*)$", info, re.M))
        self.assertEqual(fields["Package"], "graveground")
        self.assertEqual(fields["Version"], version)
        self.assertEqual(fields["Architecture"], arch)
        self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^<>@\s]+@[^<>\s]+>$")
        self.assertEqual(fields["Description"],
                         "data preparation for a burial ground's web site")
        self.assertIn("\n  tovriga turns the drawing", info)
        # Found by dpkg-shlibdeps from what the programs link.
        self.assertRegex(fields["Depends"], r"(^|, )libc6 \(>= [\d.]+\)")
        self.assertRegex(fields["Depends"], r"(^|, )libstdc\+\+6 ")
        self.assertRegex(fields["Depends"], r"(^|, )libexif12 ")
        self.assertRegex(fields["Depends"], r"(^|, )libcairo2 ")
        # area-image's font, which no library names.
        self.assertRegex(fields["Depends"], r"(^|, )fonts-dejavu-core(,|$)")
        # make-picdata reads the sizes itself; no image tool is needed.
        self.assertNotIn("Recommends", fields)

    def test_lintian_finds_no_error(self):
        if not shutil.which("lintian"):
            self.skipTest("lintian is missing; run scripts/install-deps.sh")
        done = subprocess.run(["lintian", "--fail-on", "error", self.package()],
                              capture_output=True, timeout=240)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertNotRegex(done.stdout, rb"(?m)^E: ")

    def test_changelog_names_this_version(self):
        unpacked = os.path.join(self.scratch, "changelog")
        output("dpkg-deb", "-x", self.package(), unpacked)
        doc = os.path.join(unpacked, "usr", "share", "doc", "graveground")
        with gzip.open(os.path.join(doc, "changelog.gz")) as f:
            changelog = f.read()
        plain = os.path.join(self.scratch, "changelog.txt")
        with open(plain, "wb") as f:
            f.write(changelog)
        self.assertEqual(output("dpkg-parsechangelog", "-l", plain,
                                "-S", "Version").strip(), installed.version())

    def test_contents(self):
        listed = {}
        for line in output("dpkg-deb", "--contents", self.package()).splitlines():
            parts = line.split()
            if not parts[0].startswith("d"):
                listed[parts[-1]] = (parts[0], parts[1])
        self.assertEqual(set(listed),
                         {"./usr/" + f for f in installed.INSTALLED_FILES})
        for path, (mode, owner) in listed.items():
            self.assertEqual(owner, "root/root", path)
            self.assertEqual(
                mode, "-rwxr-xr-x" if "/bin/" in path else "-rw-r--r--", path)

    def test_unpacked_contents_run_the_example(self):
        unpacked = os.path.join(self.scratch, "unpacked")
        output("dpkg-deb", "-x", self.package(), unpacked)
        usr = os.path.join(unpacked, "usr")
        got = installed.run_example(os.path.join(usr, "bin"),
                                    installed.doc_examples(usr))
        self.assertEqual(got,
                         installed.run_example(installed.build_tree_programs()))
        pictures = os.path.join(self.scratch, "pictures")
        os.mkdir(pictures)
        for name, width, height in (("a.jpg", 800, 600), ("b.jpg", 600, 800)):
            with open(os.path.join(pictures, name), "wb") as f:
                f.write(tinyjpeg.jpeg(width, height))
        listing = installed.run(os.path.join(usr, "bin", "make-picdata"),
                                [pictures])
        self.assertEqual(listing.status, 0, listing.stderr)
        marked = installed.run(os.path.join(usr, "bin", "peldra2"),
                               files={"picdata.txt": listing.stdout})
        self.assertEqual(marked.status, 0, marked.stdout)
        self.assertEqual(marked.files["orient.txt"],
                         b"a.jpg\r\n\xa3\r\nb.jpg\r\n%\r\n")


if __name__ == "__main__":
    unittest.main()
