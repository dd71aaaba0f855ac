// area-image/geometry.h: the plane geometry of a drawing's entities, as
// pure functions: the affine maps of blocks and of the image's pixels, arcs
// of circles, bulges and ellipses as points, the box a label is drawn into,
// and the standard colours of the 256 colour numbers.
#pragma once
#include <cstdint>
#include <vector>

#include "drawing/plane.h"
#include "tovriga/map_line.h"

namespace area_image {

// Points and the arcs of polyline bulges are the shared ones of
// drawing/plane.h, through which tovriga reads the outlines of plots too.
using drawing::Point;

// The map (x, y) -> (a x + c y + e, b x + d y + f).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  [[nodiscard]] Point apply(Point p) const {
    return {a * p.x + c * p.y + e, b * p.x + d * p.y + f};
  }
  // This map after `first`: p -> this(first(p)).
  [[nodiscard]] Affine after(const Affine& first) const;
  // How many times longer a length grows at most (the larger singular
  // value), for choosing how finely a curve is drawn.
  [[nodiscard]] double stretch() const;
  // False when the map is singular or holds a value that is no finite
  // number: nothing drawn through it would show.
  [[nodiscard]] bool usable() const;
};

[[nodiscard]] Affine translation(double x, double y);
[[nodiscard]] Affine rotation(double degrees);  // counter-clockwise
[[nodiscard]] Affine scaling(double x, double y);

// The map of a block inserted at `insertion` with `scale` and `degrees` of
// rotation: its base point goes to the insertion point, x and y are scaled
// about it, then turned.
[[nodiscard]] Affine insert_map(Point insertion, Point scale, double degrees,
                                Point base);

// Drawing units to the image's continuous pixel coordinates, y down: x goes
// to (x - origin_x) * scale_x and y to image_height - (y - origin_y) *
// scale_y, so a drawing point lies in the pixel column that tovriga's
// calibration gives it, floor of that x, and the fiducials on the image's
// corners.
[[nodiscard]] Affine pixels_of(const tovriga::Calibration& calibration);

// The angle swept counter-clockwise from `start` to `end` degrees, in (0,
// 360]: an arc from 350 to 10 sweeps 20, across 0; equal angles are a
// whole circle.
[[nodiscard]] double sweep_degrees(double start, double end);

// How many straight pieces draw an arc of `radius` pixels through `sweep`
// radians within a quarter pixel: at least 1, at most 2048.
[[nodiscard]] int pieces_of_arc(double radius, double sweep);

// Appends the points of the arc about `centre` of `radius` from `start`
// through `sweep` radians (negative: clockwise), `pieces` pieces, both ends
// included.
void append_arc(std::vector<Point>& points, Point centre, double radius,
                double start, double sweep, int pieces);

// How many pieces draw an arc of a drawing in pixels within a quarter
// pixel, `pixels` the map's stretch: pieces_of_arc of its radius in pixels.
[[nodiscard]] drawing::ArcPieces pieces_at(double pixels);

// The arc between two polyline vertices whose bulge is `bulge`
// (drawing::append_bulge), in pieces_at(pixels) pieces.
void append_bulge(std::vector<Point>& points, Point from, Point to,
                  double bulge, double pixels);

// Appends the points of an ellipse about `centre` whose major axis ends at
// centre + `major`, minor over major `ratio`, from parameter `start` to
// `end` radians (counter-clockwise; a whole ellipse when they meet, to
// within 1e-5).
void append_ellipse(std::vector<Point>& points, Point centre, Point major,
                    double ratio, double start, double end, double pixels);

// Where a TEXT label is drawn, in the pixels of a calibration (x right, y
// down): between `left` and `right` across, its baseline at `baseline` and
// the top of its capitals at `cap_top`. This is the rectangle tovriga's map
// gives the label, without the 2 pixels it adds on the right and at the
// top, so the label stands on its map rectangle by construction.
struct TextBox {
  double left = 0;
  double right = 0;
  double baseline = 0;
  double cap_top = 0;
};
[[nodiscard]] TextBox text_box(const tovriga::TextGroups& text,
                               const tovriga::Calibration& calibration);

// How a label of `natural` width (its font's advance at the box's height,
// times its width factor) stands in its box: it starts at `start`, and
// its advances are multiplied by `squeeze`. Aligned and fit text (code 72
// of 3 and 5) fill the box; others keep their width, left, centred or
// right by their justification, and are narrowed to the box when wider.
struct TextPlace {
  double start = 0;
  double squeeze = 1;
};
[[nodiscard]] TextPlace place_text(const TextBox& box, double natural,
                                   common::Whole justification);

// The colour, 0xRRGGBB, of colour number `index` (1 to 255) on the white
// background: the white ones, 7 (white on a dark screen) and 255, are
// black here. Numbers outside 1 to 255 give black.
[[nodiscard]] std::uint32_t colour_of(int index);

}  // namespace area_image
