"""What pass 2 writes: the rectangle, the grave number found in a label, the
identifier, link and alt text, and the calibration they rest on."""

import unittest

from drawings import (EXAMPLE_LINE, FIDUCIALS, LESS, NEEDS_TWO, Case, answers,
                      drawing, map_lines, opening, pairs, point, read_area,
                      run, said, text, transcript)


def line(href, alt, coords=b"10,268,32,280"):
    return (b'<area coords="' + coords + b'" href="' + href + b'" alt="' +
            alt + b'">\r\n')


class Labels(Case):
    def test_worked_example(self):
        done = run(drawing(FIDUCIALS, text("B12A", x=2, y=60, height=5, x2=6)))
        self.assertNormalEnd(done)
        self.assertEqual(
            b'<area coords="10,268,32,280" href="b/bb012a.htm" '
            b'alt="BB012A">\r\n', done.files["mapb.txt"])

    def test_identifier_link_and_alt(self):
        # The rules of one label are map_line's table test in
        # tovriga/map_line_test.cc; these rows go through the whole run:
        # the question of the digits, the escapes as a browser reads them.
        cases = [
            # label, digits, href, alt (None: the label gets no line)
            (b"B12A", 3, b"b/bb012a.htm", b"BB012A"),
            (b"B12A", 0, b"b/bba.htm", b"BBA"),
            (b"ROAD", 3, None, None),
            (b"A#12", 3, b"b/ba%23012.htm", b"BA#012"),
            (b"A\tB12", 3, b"b/ba%09b012.htm", b"BA&#9;B012"),
            (b"12\xc8", 3, b"b/b012\xc8.htm", b"B012\xc8"),
        ]
        for label, digits, href, alt in cases:
            with self.subTest(label=label, digits=digits):
                done = run(drawing(FIDUCIALS, text(label)),
                           answers(digits=digits))
                self.assertNormalEnd(done, transcript(digits=digits))
                expected = line(href, alt) if href else b""
                self.assertEqual(expected, done.files["mapb.txt"])
                if href:
                    read_area(expected[:-2])

    def test_percent_in_the_area(self):
        done = run(drawing(FIDUCIALS, text("12")), answers(area="b%"),
                   name="b%.dxf")
        self.assertNormalEnd(done, transcript(area="b%"))
        self.assertEqual(line(b"b%25/b%25012.htm", b"B%012"),
                         done.files["mapb%.txt"])

    def test_missing_groups_reuse_the_last_values(self):
        dxf = drawing(
            FIDUCIALS,
            # No code 11 of its own: the label's end is estimated, 0.75 x 1
            # character x height 5 = 3.75 units on from x 2.
            text("7", x=2, x2=None),
            text("B12A"),
            # No code 11: the second x 6 of the entity before is no end of
            # this label's; estimated again from x 4.
            text("8", x=4, x2=None),
            # No code 1: the label 8 again, with this entity's rectangle.
            text(None, x=10, y=100, x2=12))
        done = run(dxf)
        self.assertNormalEnd(done)
        self.assertEqual(
            line(b"b/b007.htm", b"B007", b"10,268,30,280") + EXAMPLE_LINE +
            line(b"b/b008.htm", b"B008", b"20,268,40,280") +
            line(b"b/b008.htm", b"B008", b"50,188,62,200"),
            done.files["mapb.txt"])

    def test_failures_in_the_search(self):
        # The diagnostic names the line of the failing label (its code 1)
        # and, for a number beyond 16 bits, that number.
        cases = [
            # label, digits, failure, what the diagnostic says of it
            (b"R 40000X7", 3, b"Overflow",
             b'the grave number 40000 of label "R 40000X7" is above 32767'),
            # A "%" where the search starts is a type mark without a number.
            (b"ROAD %5", 3, b"Type mismatch",
             b'making the map line of label "ROAD %5"'),
            (b"12", -1, b"Illegal function call",
             b'padding the grave number of label "12" to -1 digits'),
        ]
        for label, digits, failure, what in cases:
            with self.subTest(label=label, digits=digits):
                dxf = drawing(FIDUCIALS, text("ROAD"), text(label),
                              text("B12A"))
                done = run(dxf, answers(digits=digits))
                self.assertFailed(done, failure, transcript(digits=digits),
                                  [b"b.dxf:58: " + failure + b": " + what])
                # Created, and empty: the failing label is the first with a
                # number.
                self.assertEqual(b"", done.files["mapb.txt"])

    def test_control_bytes_keep_the_line_whole(self):
        # Lines that end in CR alone: the LF inside the label does not end
        # its line, and reaches the map only as a reference.
        dxf = drawing(FIDUCIALS, text(b"B\x1b[K\nC12"),
                      text("B12A")).replace(b"\r\n", b"\r")
        done = run(dxf)
        self.assertNormalEnd(done)
        self.assertEqual(
            line(b"b/bb%1B[k%0Ac012.htm", b"BB&#27;[K&#10;C012",
                 b"10,268,32,280") + EXAMPLE_LINE,
            done.files["mapb.txt"])

    def test_lines_before_a_failure_stay(self):
        done = run(drawing(FIDUCIALS, text("B12A"), text("100701")))
        self.assertFailed(done, b"Overflow", transcript(), [
            b'b.dxf:58: Overflow: the grave number 100701 of label "100701" '
            b"is above 32767"])
        self.assertEqual(EXAMPLE_LINE, done.files["mapb.txt"])


class Layout(Case):
    def test_vertical_justification(self):
        # Codes 72 and 73 with both alignment points at the anchor, as CAD
        # libraries write them: the label 12 at (6, 60), 5 high.
        def at_anchor(code72, code73, x=6):
            return text("12", x=x, x2=x) + pairs((72, code72), (73, code73))
        cases = [
            (at_anchor(1, 2), b"11,273,50,285"),
            (at_anchor(0, 3, x=2), b"10,278,49,290"),
            (at_anchor(0, 1, x=2), b"10,268,49,280"),
            # Middle text, code 73 ignored; aligned text as it stands.
            (at_anchor(4, 3), b"11,273,50,285"),
            (at_anchor(3, 2, x=2), b"10,268,49,280"),
            # A first point the CAD program computed (code 21 above code
            # 20): code 20 is the baseline.
            (text("12", x=2, x2=2, y=60) + pairs((21, 65), (73, 2)),
             b"10,268,49,280"),
        ]
        for entity, coords in cases:
            for args in ((), ("--layer", "graves")):
                with self.subTest(coords=coords, args=args):
                    # The entity after it has codes 72 and 73 of its own
                    # no more, and the first y it carries over is 60.
                    after = pairs((0, "TEXT"), (8, "GRAVES"), (1, "7"),
                                  (10, 6), (40, 5))
                    done = run(drawing(FIDUCIALS, entity, after), args=args)
                    self.assertNormalEnd(done)
                    self.assertEqual(
                        line(b"b/b012.htm", b"B012", coords) +
                        line(b"b/b007.htm", b"B007", b"30,268,50,280"),
                        done.files["mapb.txt"])

    def test_bad_layout_codes_count_as_missing(self):
        # Each bad group gives the line the entity gives without it; a
        # layout code beyond its range is 0.
        cases = [
            (text("12", x=6, x2=6) + pairs((72, 1)), [(72, 40000)]),
            (text("12", x=6, x2=6) + pairs((72, 1)), [(72, "%")]),
            (text("12", x=6, x2=6) + pairs((72, 1)), [(72, "12.5%")]),
            (text("12", x=6, x2=6), [(72, 7)]),
            (text("12", x=6, x2=6) + pairs((72, 1)), [(73, "1E10")]),
            (text("12", x=6, x2=6) + pairs((72, 1)), [(73, 4)]),
            (text("12", x2=None), [(41, "1E39")]),
            (text("12", x2=None), [(41, "%")]),
            (text("12", x2=None) + pairs((73, 3)), [(21, "1E39")]),
        ]
        for entity, bad in cases:
            with self.subTest(bad=bad):
                good = run(drawing(FIDUCIALS, entity))
                done = run(drawing(FIDUCIALS, entity + pairs(*bad)))
                self.assertNormalEnd(done)
                self.assertEqual(1, len(map_lines(good)))
                self.assertEqual(good.files["mapb.txt"],
                                 done.files["mapb.txt"])


class Calibration(Case):
    def test_either_diagonal_in_either_order(self):
        corners = [
            ((0, 50), (100, 200)),
            ((100, 200), (0, 50)),
            ((0, 200), (100, 50)),
            ((100, 50), (0, 200)),
        ]
        for first, second in corners:
            with self.subTest(first=first, second=second):
                done = run(drawing(point(*first), point(*second),
                                   text("B12A")))
                self.assertNormalEnd(done)
                self.assertEqual(EXAMPLE_LINE, done.files["mapb.txt"])

    def test_division_after_the_questions(self):
        cases = [
            # fiducials, width, failure, the scale
            (drawing(point(0, 50), point(0, 200)), 500, b"Division by zero",
             b"x scale, the image width over the x"),
            (drawing(point(0, 50), point(0, 200)), 0, b"Overflow",
             b"x scale, the image width over the x"),
            (drawing(point(0, 50), point(100, 50)), 500, b"Division by zero",
             b"y scale, the image height over the y"),
        ]
        for dxf, width, failure, scale in cases:
            with self.subTest(failure=failure, width=width):
                done = run(dxf, answers(width=width))
                # No file is open: the drawing is named, without a line.
                self.assertFailed(
                    done, failure, transcript(width=width),
                    [b"b.dxf: " + failure + b": the " + scale +
                     b" distance of the fiducials (lines 6 and 16)"])
                self.assertNotIn("mapb.txt", done.files)

    def test_fractional_image_size_is_kept(self):
        # Scale x 640.5 / 2 = 320.25 puts x 4 on column 1281 (1280 for a
        # width of 640); the height's fraction shows in top and bottom. Code
        # 11 equal to code 10 marks no end: the label's 3.75 units are
        # estimated.
        dxf = drawing(point(0, 50), point(2, 200), text("7", x=4, x2=4))
        done = run(dxf, answers(width="640.5", height="300.5"))
        self.assertNormalEnd(done, transcript(width="640.5", height="300.5"))
        self.assertEqual(
            line(b"b/b007.htm", b"B007", b"1281,268.5,2483,280.5"),
            done.files["mapb.txt"])


class Layers(Case):
    def test_only_the_named_layers(self):
        notes = text("Scale 1:200", x=20, x2=None, layer="NOTES")
        dxf = drawing(
            FIDUCIALS, notes, text("B12A"),
            # Between grave labels: nothing of it carries over, not its
            # label (the entity after it lacks code 1) nor its x.
            text("PATH 2", x=40, x2=44, layer="Paths"),
            text(None, x=10, y=100, x2=12),
            text("7", x=4, x2=None, layer="graves"))
        both = [line(b"b/bb012a.htm", b"BB012A", b"10,268,32,280"),
                line(b"b/bpath002.htm", b"BPATH002", b"200,268,222,280"),
                line(b"b/bpath002.htm", b"BPATH002", b"50,188,62,200"),
                line(b"b/b007.htm", b"B007", b"20,268,40,280")]
        cases = [
            ([], line(b"b/bscale001.htm", b"BSCALE001", b"100,268,308,280") +
             b"".join(both)),
            (["--layer", "graves"],
             both[0] + line(b"b/bb012a.htm", b"BB012A", b"50,188,62,200") +
             both[3]),
            (["--layer=GRAVES", "-l", "paths"], b"".join(both)),
        ]
        for args, lines in cases:
            with self.subTest(args=args):
                done = run(dxf, args=args)
                self.assertNormalEnd(done)
                self.assertEqual(lines, done.files["mapb.txt"])


    def test_no_text_on_the_layers_named(self):
        dxf = drawing(FIDUCIALS, text("12", layer="NOTES"),
                      text("B12A", layer="GRAVES"),
                      text("14", layer="graves"))
        said = (b'tovriga: %s: no TEXT entity on layer %s; TEXT entities '
                b'are on: GRAVES, NOTES\n')
        cases = [
            (dxf, "", ["--layer", "GRAVE"], b'"GRAVE"'),
            (dxf, "", ["-l", "GRAVE", "-l", "tomb", "-lx"],
             b'"GRAVE", "tomb" or "x"'),
            (dxf, "data", ["--layer", "GRAVE"], b'"GRAVE"'),
            (dxf, "", ["--layer", "G\x1b[2J"], b'"G\\x1B[2J"'),
        ]
        for drawn, path, args, named in cases:
            with self.subTest(args=args, path=path):
                name = "data/b.dxf" if path else "b.dxf"
                done = run(drawn, answers(path=path), name=name,
                           files={name.replace("b.dxf", "mapb.txt"): b"old"},
                           args=args)
                # Before the questions that follow the fiducials, and with
                # the old map untouched.
                self.assertEqual(opening(path=path), done.stdout)
                self.assertEqual(said % (name.encode(), named), done.stderr)
                self.assertEqual(1, done.status)
                self.assertEqual(b"old",
                                 done.files[name.replace("b.dxf",
                                                         "mapb.txt")])

    def test_layer_check_stands_after_the_fiducial_count(self):
        cases = [
            # A drawing without TEXT entities.
            (drawing(FIDUCIALS), b"", b"tovriga: b.dxf: no TEXT entity on "
             b'layer "GRAVES"; the drawing holds no TEXT entity\n'),
            (drawing(point(0, 50), text("12", layer="NOTES")), LESS,
             said(b"b.dxf: 1 POINT entity (line 6)" + NEEDS_TWO)),
        ]
        for dxf, line_out, written in cases:
            with self.subTest(written=written):
                done = run(dxf, args=["--layer", "GRAVES"])
                self.assertEqual(opening() + line_out, done.stdout)
                self.assertEqual(written, done.stderr)
                self.assertEqual(1, done.status)
                self.assertNotIn("mapb.txt", done.files)


    def test_no_layer_check_when_pass_1_ends_early(self):
        # A label EOF outside a POINT ends pass 1 there, so the GRAVES
        # label after it is not seen until pass 2, which maps it.
        dxf = drawing(FIDUCIALS, text("EOF", layer="NOTES"), text("B12A"))
        done = run(dxf, args=["--layer", "GRAVES"])
        self.assertNormalEnd(done)
        self.assertEqual(EXAMPLE_LINE, done.files["mapb.txt"])


class Diagnostics(Case):
    """The line on standard error that says where a failure stands."""

    def test_the_value_that_fails_and_its_line(self):
        cases = [
            # drawing, args, the diagnostic
            (drawing(point(0, 50), point("1E39", 200), text("B12A")), [],
             b'b.dxf:20: Overflow: the code 10 value "1E39" of a POINT '
             b"entity"),
            # With --layer the groups wait for the layer; the line is still
            # that of the value.
            (drawing(FIDUCIALS, text("B12A", height="5.5%")), ["-l", "graves"],
             b'b.dxf:36: Type mismatch: the code 40 value "5.5%" of a TEXT '
             b"entity"),
            # A label carried over from the entity before is named by its
            # own line.
            (drawing(FIDUCIALS, text("B12A"), text("100701"),
                     text(None, x="1E38", x2="1E38")), [],
             b'b.dxf:58: Overflow: the grave number 100701 of label "100701" '
             b"is above 32767"),
            (drawing(FIDUCIALS, text("B12A", x="1E38", x2="1E38")), [],
             b'b.dxf:38: Overflow: making the map line of label "B12A"'),
        ]
        for dxf, args, diagnostic in cases:
            with self.subTest(diagnostic):
                done = run(dxf, args=args)
                self.assertEqual(said(diagnostic), done.stderr)
                self.assertEqual(1, done.status)

    def test_a_label_shown_shortened_with_its_control_bytes(self):
        # 60 bytes would end inside the 29th two-byte character.
        label = b"\x1b[K" + b"\xc3\xa9" * 29 + b" 99999"
        done = run(drawing(FIDUCIALS, text(label)))
        self.assertFailed(done, b"Overflow", transcript(), [
            b'b.dxf:38: Overflow: the grave number 99999 of label "'
            b"\\x1B[K" + b"\xc3\xa9" * 28 + b'"... is above 32767'])

    def test_lone_line_feed_before_a_failure(self):
        # CR line ends; the LF inside the first label is a lone LF.
        dxf = drawing(FIDUCIALS, text(b"B\nC12"), text("100701"),
                      end=True).replace(b"\r\n", b"\r")
        done = run(dxf)
        self.assertEqual(said(
            b'b.dxf:58: Overflow: the grave number 100701 of label "100701" '
            b"is above 32767",
            b"b.dxf:38: note: a lone LF; this file's first line ends in CR, "
            b"so a lone LF does not end a line"), done.stderr)


class Coordinates(Case):
    def test_where_reals_are_rounded(self):
        cases = [
            # Scale x 500 / 150 is stored as 3.33333325...; times 150 that
            # is 499.99998807..., which rounded to a real before the floor
            # would be 500.
            ((point(0, 50), point(150, 200)), text("7", x=150, x2=150),
             b"499,268,514,280"),
            # 3 + 0.99999994 is stored as the real 4 before it is used
            # (unrounded, its floor would be 3): scale y 1, top 300 - 4 - 2.
            ((point(0, 0), point(100, 300)), text("7", y=3, height=0.99999994),
             b"10,294,32,297"),
        ]
        for fiducials, entity, coords in cases:
            with self.subTest(coords=coords):
                done = run(drawing(*fiducials, entity))
                self.assertNormalEnd(done)
                self.assertEqual(line(b"b/b007.htm", b"B007", coords),
                                 done.files["mapb.txt"])

    def test_number_forms(self):
        cases = [
            # fiducials, width, text, coords
            # Ten million and more: the exponent form, no leading blank.
            ((point(0, 50), point(1, 200)), 12345678, text("7", x=1, x2=1),
             b"1.234568E+07,268,5.864197E+07,280"),
            ((point(0, 50), point(1, 200)), 10000000, text("7", x=1, x2=1),
             b"1E+07,268,4.75E+07,280"),
            # Left of the left fiducial and above the upper one: with sign.
            ((FIDUCIALS,), 500, text("7", x=-1, y=195, height=5),
             b"-5,-2,32,10"),
            # On the lower fiducial's line: bottom is the image height.
            ((FIDUCIALS,), 500, text("7", x=0, y=50, height=0, x2=0),
             b"0,298,2,300"),
        ]
        for fiducials, width, entity, coords in cases:
            with self.subTest(coords=coords):
                done = run(drawing(*fiducials, entity), answers(width=width))
                self.assertNormalEnd(done, transcript(width=width))
                self.assertEqual(line(b"b/b007.htm", b"B007", coords),
                                 done.files["mapb.txt"])


if __name__ == "__main__":
    unittest.main()
