"""The bundled example: examples/b.dxf answered from examples/b-answers.txt,
and with its size read from examples/b.png, as the demo runs it."""

import os
import unittest

from drawings import Case, map_lines, read_area, run, transcript

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                        "..", "examples")


def example(name):
    with open(os.path.join(EXAMPLES, name), "rb") as f:
        return f.read()


class Example(Case):
    def test_demo_run(self):
        done = run(example("b.dxf"), example("b-answers.txt"))
        self.assertNormalEnd(done, transcript(width=600, height=400))
        lines = map_lines(done)
        # Every grave label in row order; ROAD, YEW WALK, GATE and SECTION B
        # hold no number and get no line.
        self.assertEqual(
            [b"BB001", b"BB002", b"BB003", b"BB003A", b"BB004", b"BB005",
             b"BB006", b"BB007", b"BB008",
             b"B007", b"B008", b"B009", b"B010", b"B011", b"B012", b"B012A",
             b"B013", b"B013B",
             b"B014A", b"B014B", b"B015", b"B016", b"B017", b"B018", b"B019",
             b"B020", b"B021",
             b"BB022", b"BB023", b"BB024", b"BB025", b"BB026", b"BB027",
             b"BB028C", b"BB029", b"BB030"],
            [read_area(line)[2] for line in lines])
        self.assertEqual(
            b'<area coords="63,358,74,366" href="b/bb001.htm" alt="BB001">',
            lines[0])

    def test_demo_run_with_the_size_read_from_the_image(self):
        typed = run(example("b.dxf"), example("b-answers.txt"))
        read = run(example("b.dxf"), example("b-image-answers.txt"),
                   files={"b.png": example("b.png")}, args=["--image", "b.png"])
        self.assertNormalEnd(read, typed.stdout)
        self.assertEqual(typed.files["mapb.txt"], read.files["mapb.txt"])


if __name__ == "__main__":
    unittest.main()
