#include "area-image/pen.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace area_image {

namespace {

// Beyond this many pixels from the image, cairo's fixed-point coordinates
// (24.8 bits) would wrap; such a path is left out.
constexpr double kFarthest = 4e6;
// Glyphs larger than this many pixels are filled as paths: cairo keeps a
// glyph drawn as a mask of its size.
constexpr double kLargestMaskGlyph = 256;

}  // namespace

Pen::Pen(cairo_t* cr) : cr_(cr) {
  cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr_, 1);
  cairo_text_extents_t capital;
  cairo_text_extents(cr_, "H", &capital);
  cap_ratio_ = capital.y_bearing < 0 ? -capital.y_bearing : 0.73;
  // Lines of 1.5 pixels: a line of 1 pixel between two pixel rows shows
  // as two rows of half its colour, which a light colour hardly shows.
  cairo_set_line_width(cr_, 1.5);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
}

double Pen::advance(const std::string& text) {
  cairo_text_extents_t extents;
  cairo_set_font_size(cr_, 1);
  cairo_text_extents(cr_, text.c_str(), &extents);
  return extents.x_advance;
}

// Glyphs of size 1 through `glyphs` into the image.
void Pen::show(const std::string& text, const Affine& glyphs,
               std::uint32_t colour) {
  if (!glyphs.usable()) return;
  const Point at = glyphs.apply({0, 0});
  const double size = glyphs.stretch();
  if (std::fabs(at.x) > kFarthest || std::fabs(at.y) > kFarthest ||
      size > kFarthest / 16 || size < 0.05) {
    return;
  }
  const cairo_matrix_t matrix = {glyphs.a, glyphs.b, glyphs.c,
                                 glyphs.d, glyphs.e, glyphs.f};
  set_colour(colour);
  cairo_save(cr_);
  cairo_set_matrix(cr_, &matrix);
  cairo_set_font_size(cr_, 1);
  cairo_move_to(cr_, 0, 0);
  if (size > kLargestMaskGlyph) {
    cairo_text_path(cr_, text.c_str());
    cairo_restore(cr_);
    cairo_fill(cr_);
  } else {
    cairo_show_text(cr_, text.c_str());
    cairo_restore(cr_);
  }
  cairo_new_path(cr_);
}

void Pen::set_colour(std::uint32_t colour) {
  cairo_set_source_rgb(cr_, ((colour >> 16) & 255) / 255.0,
                       ((colour >> 8) & 255) / 255.0, (colour & 255) / 255.0);
}

// The points through `map` as a path; false, with no path, when one lies
// too far off to be drawn.
bool Pen::path_of(const std::vector<Point>& points, const Affine& map,
                  bool closed) {
  if (points.empty()) return false;
  bool first = true;
  for (const Point& p : points) {
    const Point q = map.apply(p);
    if (!(std::fabs(q.x) <= kFarthest && std::fabs(q.y) <= kFarthest)) {
      cairo_new_path(cr_);
      return false;
    }
    if (first) {
      cairo_move_to(cr_, q.x, q.y);
      first = false;
    } else {
      cairo_line_to(cr_, q.x, q.y);
    }
  }
  if (closed) cairo_close_path(cr_);
  return true;
}

void Pen::stroke(const std::vector<Point>& points, const Affine& map,
                 std::uint32_t colour, bool closed) {
  if (!path_of(points, map, closed)) return;
  set_colour(colour);
  cairo_stroke(cr_);
}

void Pen::fill(const std::vector<std::vector<Point>>& paths, const Affine& map,
               std::uint32_t colour) {
  bool any = false;
  for (const std::vector<Point>& path : paths) {
    if (!path_of(path, map, true)) {
      cairo_new_path(cr_);
      return;
    }
    any = true;
  }
  if (!any) return;
  set_colour(colour);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
  // A fill has an edge of the lines' width too, so that a thin solid
  // shows as a line does.
  cairo_fill_preserve(cr_);
  cairo_stroke(cr_);
}

}  // namespace area_image
