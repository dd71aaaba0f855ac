"""The picture pipeline on the example listing: peldra2, then talven."""

import os
import tempfile
import unittest

from support import ggtest

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "..", "examples", "picdata.txt")
EXPECTED = os.path.join(HERE, "pipeline_expected_orientm.txt")


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Pipeline(unittest.TestCase):
    def test_example_listing(self):
        with tempfile.TemporaryDirectory() as folder:
            first = ggtest.run("peldra2", {"picdata.txt": read(EXAMPLE)},
                               folder=folder)
            self.assertEqual(first.status, 0, first.stdout)
            second = ggtest.run("talven", folder=folder)
            self.assertEqual(second.status, 0, second.stdout)
            self.assertEqual(second.files["orientm.txt"], read(EXPECTED))


if __name__ == "__main__":
    unittest.main()
