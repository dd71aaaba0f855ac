/*
 * Supplies the arithmetic between drawing units and pixels. Affine maps are built from simple ones
 * with after(), and their stretch() tells the curve functions how large a curve will be in pixels.
 * From that, pieces_of_arc() picks the number of straight pieces for circles, bulges and ellipses
 * alike, whose points are appended to a list the caller owns. Labels go through text_box() and
 * then place_text(), which works in the box the first returns. Nothing here keeps state between
 * calls.
 */
#include "area-image/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace area_image {

namespace {

constexpr double kPi = std::numbers::pi;

// The standard colours of the colour numbers 0 to 255, 0xRRGGBB.
constexpr std::uint32_t kColours[256] = {
    0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF,
    0xFFFFFF, 0x808080, 0xC0C0C0, 0xFF0000, 0xFF7F7F, 0xA50000, 0xA55252,
    0x7F0000, 0x7F3F3F, 0x4C0000, 0x4C2626, 0x260000, 0x261313, 0xFF3F00,
    0xFF9F7F, 0xA52900, 0xA56752, 0x7F1F00, 0x7F4F3F, 0x4C1300, 0x4C2F26,
    0x260900, 0x261713, 0xFF7F00, 0xFFBF7F, 0xA55200, 0xA57C52, 0x7F3F00,
    0x7F5F3F, 0x4C2600, 0x4C3926, 0x261300, 0x261C13, 0xFFBF00, 0xFFDF7F,
    0xA57C00, 0xA59152, 0x7F5F00, 0x7F6F3F, 0x4C3900, 0x4C4226, 0x261C00,
    0x262113, 0xFFFF00, 0xFFFF7F, 0xA5A500, 0xA5A552, 0x7F7F00, 0x7F7F3F,
    0x4C4C00, 0x4C4C26, 0x262600, 0x262613, 0xBFFF00, 0xDFFF7F, 0x7CA500,
    0x91A552, 0x5F7F00, 0x6F7F3F, 0x394C00, 0x424C26, 0x1C2600, 0x212613,
    0x7FFF00, 0xBFFF7F, 0x52A500, 0x7CA552, 0x3F7F00, 0x5F7F3F, 0x264C00,
    0x394C26, 0x132600, 0x1C2613, 0x3FFF00, 0x9FFF7F, 0x29A500, 0x67A552,
    0x1F7F00, 0x4F7F3F, 0x134C00, 0x2F4C26, 0x092600, 0x172613, 0x00FF00,
    0x7FFF7F, 0x00A500, 0x52A552, 0x007F00, 0x3F7F3F, 0x004C00, 0x264C26,
    0x002600, 0x132613, 0x00FF3F, 0x7FFF9F, 0x00A529, 0x52A567, 0x007F1F,
    0x3F7F4F, 0x004C13, 0x264C2F, 0x002609, 0x135817, 0x00FF7F, 0x7FFFBF,
    0x00A552, 0x52A57C, 0x007F3F, 0x3F7F5F, 0x004C26, 0x264C39, 0x002613,
    0x13581C, 0x00FFBF, 0x7FFFDF, 0x00A57C, 0x52A591, 0x007F5F, 0x3F7F6F,
    0x004C39, 0x264C42, 0x00261C, 0x135858, 0x00FFFF, 0x7FFFFF, 0x00A5A5,
    0x52A5A5, 0x007F7F, 0x3F7F7F, 0x004C4C, 0x264C4C, 0x002626, 0x135858,
    0x00BFFF, 0x7FDFFF, 0x007CA5, 0x5291A5, 0x005F7F, 0x3F6F7F, 0x00394C,
    0x26427E, 0x001C26, 0x135858, 0x007FFF, 0x7FBFFF, 0x0052A5, 0x527CA5,
    0x003F7F, 0x3F5F7F, 0x00264C, 0x26397E, 0x001326, 0x131C58, 0x003FFF,
    0x7F9FFF, 0x0029A5, 0x5267A5, 0x001F7F, 0x3F4F7F, 0x00134C, 0x262F7E,
    0x000926, 0x131758, 0x0000FF, 0x7F7FFF, 0x0000A5, 0x5252A5, 0x00007F,
    0x3F3F7F, 0x00004C, 0x26267E, 0x000026, 0x131358, 0x3F00FF, 0x9F7FFF,
    0x2900A5, 0x6752A5, 0x1F007F, 0x4F3F7F, 0x13004C, 0x2F267E, 0x090026,
    0x171358, 0x7F00FF, 0xBF7FFF, 0x5200A5, 0x7C52A5, 0x3F007F, 0x5F3F7F,
    0x26004C, 0x39267E, 0x130026, 0x1C1358, 0xBF00FF, 0xDF7FFF, 0x7C00A5,
    0x9152A5, 0x5F007F, 0x6F3F7F, 0x39004C, 0x42264C, 0x1C0026, 0x581358,
    0xFF00FF, 0xFF7FFF, 0xA500A5, 0xA552A5, 0x7F007F, 0x7F3F7F, 0x4C004C,
    0x4C264C, 0x260026, 0x581358, 0xFF00BF, 0xFF7FDF, 0xA5007C, 0xA55291,
    0x7F005F, 0x7F3F6F, 0x4C0039, 0x4C2642, 0x26001C, 0x581358, 0xFF007F,
    0xFF7FBF, 0xA50052, 0xA5527C, 0x7F003F, 0x7F3F5F, 0x4C0026, 0x4C2639,
    0x260013, 0x58131C, 0xFF003F, 0xFF7F9F, 0xA50029, 0xA55267, 0x7F001F,
    0x7F3F4F, 0x4C0013, 0x4C262F, 0x260009, 0x581317, 0x000000, 0x656565,
    0x666666, 0x999999, 0xCCCCCC, 0xFFFFFF,
};

}  // namespace

// The matrix product of this map and `first`. The order matters: translation(10,
// 0).after(scaling(2, 2)) takes x = 1 to 12, the other way round to 22.
Affine Affine::after(const Affine& first) const {
  return {a * first.a + c * first.b,     b * first.a + d * first.b,
          a * first.c + c * first.d,     b * first.c + d * first.d,
          a * first.e + c * first.f + e, b * first.e + d * first.f + f};
}

double Affine::stretch() const {
  // The larger singular value of [a c; b d].
  const double p = a * a + b * b + c * c + d * d;
  // q is the determinant. The squares of the two singular values add up to p and multiply to q *
  // q, so the larger is the greater root of a quadratic. For scaling(3, 2), p is 13 and q is 6:
  // sqrt((13 + sqrt(169 - 144)) / 2) = 3.
  const double q = a * d - b * c;
  // For a plain rotation both values are equal and the inner difference is 0; rounding may take it
  // just below, and max() keeps the root from giving NaN.
  return std::sqrt((p + std::sqrt(std::max(0.0, p * p - 4 * q * q))) / 2);
}

bool Affine::usable() const {
  for (const double v : {a, b, c, d, e, f}) {
    if (!std::isfinite(v)) return false;
  }
  // A zero determinant flattens the plane to a line or a point, as scaling(0, 1) does.
  return a * d - b * c != 0;
}

Affine translation(double x, double y) {
  return {1, 0, 0, 1, x, y};
}

Affine rotation(double degrees) {
  const double r = degrees * kPi / 180;
  return {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
}

Affine scaling(double x, double y) {
  return {x, 0, 0, y, 0, 0};
}

// The maps apply from the last line up: base to the origin, scale, turn, move. Scaling must come
// before turning: with scale (2, 1) and 90 degrees, (1, 0) goes to (0, 2), but would go to (0, 1)
// the other way round.
Affine insert_map(Point insertion, Point scale, double degrees, Point base) {
  return translation(insertion.x, insertion.y)
      .after(rotation(degrees))
      .after(scaling(scale.x, scale.y))
      .after(translation(-base.x, -base.y));
}

// The negative y scale turns the picture over, since y grows downwards in the image. With origin_y
// 50, scale_y 2 and image_height 300, y = 200 lands on 300 + 100 - 400 = 0, the top edge.
Affine pixels_of(const tovriga::Calibration& calibration) {
  const double sx = calibration.scale_x;
  const double sy = calibration.scale_y;
  return {sx,
          0,
          0,
          -sy,
          -double{calibration.origin_x} * sx,
          double{calibration.image_height} + double{calibration.origin_y} * sy};
}

double sweep_degrees(double start, double end) {
  // fmod keeps the sign of the difference, so a full turn is added when it is not positive: 350 to
  // 10 gives -340, then 20. Equal angles give 0, then 360.
  double sweep = std::fmod(end - start, 360.0);
  if (sweep <= 0) sweep += 360;
  return sweep;
}

int pieces_of_arc(double radius, double sweep) {
  constexpr int kMost = 2048;
  const double r = std::fabs(radius);
  // An arc this small is within a quarter pixel of its centre, so one piece will do. Beyond it 1 -
  // 0.25 / r lies between 0 and 1, where acos is defined.
  if (!(r > 0.25) || !std::isfinite(sweep)) return 1;
  // A chord of angle t stands 1 - cos(t / 2) radii off the arc.
  const double step = 2 * std::acos(1 - 0.25 / r);
  // A whole circle of radius 100 pixels has a step of about 0.1415 radians; 6.2832 / 0.1415 is
  // 44.4, so it gets 45 pieces. The cap bounds the number of points for huge radii.
  const double pieces = std::ceil(std::fabs(sweep) / step);
  return static_cast<int>(std::clamp(pieces, 1.0, double{kMost}));
}

void append_arc(std::vector<Point>& points, Point centre, double radius,
                double start, double sweep, int pieces) {
  drawing::append_arc(points, {centre, radius, start, sweep}, pieces);
}

drawing::ArcPieces pieces_at(double pixels) {
  // `pixels` is captured by value, so the returned function may outlive this call. The radius of
  // the arc is in drawing units and is turned into pixels here.
  return [pixels](const drawing::Arc& arc) {
    return pieces_of_arc(arc.radius * pixels, arc.sweep);
  };
}

void append_bulge(std::vector<Point>& points, Point from, Point to,
                  double bulge, double pixels) {
  drawing::append_bulge(points, from, to, bulge, pieces_at(pixels));
}

void append_ellipse(std::vector<Point>& points, Point centre, Point major,
                    double ratio, double start, double end, double pixels) {
  // Parameters held as reals: 0 to 2 pi may come out a hair above a whole
  // turn, which is a whole ellipse, not a dot.
  double sweep = std::fmod(end - start, 2 * kPi);
  // This also covers an end before the start: 3 to 1 radians gives -2, then about 4.28.
  if (sweep <= 1e-5) sweep += 2 * kPi;
  const double length = std::hypot(major.x, major.y);
  // The longer half-axis stands in for the radius. An ellipse of ratio up to 1 is that circle
  // squashed, and squashing does not make the gap between chord and curve larger.
  const int pieces = pieces_of_arc(length * pixels, sweep);
  // The major axis turned a quarter counter-clockwise and shortened: (4, 0) with ratio 0.5 gives
  // (0, 2).
  const Point minor = {-major.y * ratio, major.x * ratio};
  // Runs to `pieces` inclusive, so both ends are appended, one point more than there are pieces.
  for (int i = 0; i <= pieces; ++i) {
    const double t = start + sweep * i / pieces;
    const double c = std::cos(t);
    const double s = std::sin(t);
    points.push_back({centre.x + major.x * c + minor.x * s,
                      centre.y + major.y * c + minor.y * s});
  }
}

TextBox text_box(const tovriga::TextGroups& text,
                 const tovriga::Calibration& calibration) {
  // Since y runs downwards, taking 2 pixels off the top means adding to it, while on the right
  // they are subtracted.
  const tovriga::Rectangle r = tovriga::rectangle_of(text, calibration);
  return {r.left, r.right - 2, r.bottom, r.top + 2};
}

TextPlace place_text(const TextBox& box, double natural,
                     common::Whole justification) {
  const double room = box.right - box.left;
  // Without an advance or any room there is nothing to fit, and dividing by `natural` could fail;
  // the label keeps its scale at the left edge.
  if (!(natural > 0) || !(room > 0)) return {box.left, 1};
  // Must come before the other justifications, so that a label too wide is narrowed from the left
  // edge whatever its justification. In a box 30 wide, a natural 20 with justification 3 is
  // stretched by 1.5, and a natural 60 is squeezed by 0.5.
  if (justification == 3 || justification == 5 || natural > room) {
    return {box.left, room / natural};
  }
  if (justification == 1 || justification == 4) {
    return {box.left + (room - natural) / 2, 1};
  }
  if (justification == 2) return {box.right - natural, 1};
  return {box.left, 1};
}

std::uint32_t colour_of(int index) {
  // Also keeps the index within the table.
  if (index < 1 || index > 255) return 0;
  // White (7 and 255) would not show on the white background.
  return kColours[index] == 0xFFFFFF ? 0 : kColours[index];
}

}  // namespace area_image
