// area-image/pen.h: lines, fills and glyphs put into a cairo image.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "area-image/geometry.h"

namespace area_image {

// Draws into `cr` (not owned) in the font DejaVu Sans, lines 1.5 pixels
// wide with round joins and caps. Colours are 0xRRGGBB. A path with a
// point farther than cairo's coordinates reach is left out whole.
class Pen {
 public:
  explicit Pen(cairo_t* cr);

  // The height of a capital per unit of font size.
  [[nodiscard]] double cap_ratio() const {
    return cap_ratio_;
  }
  // How far `text` (UTF-8) advances at font size 1.
  [[nodiscard]] double advance(const std::string& text);

  // The points through `map` as a line, closed or not.
  void stroke(const std::vector<Point>& points, const Affine& map,
              std::uint32_t colour, bool closed);
  // The closed paths through `map` filled by the even-odd rule, with an
  // edge of the lines' width; nothing when one of them is left out.
  void fill(const std::vector<std::vector<Point>>& paths, const Affine& map,
            std::uint32_t colour);
  // `text` in glyphs of size 1 through `glyphs`; nothing when it stands
  // too far off or is too small or too large to draw.
  void show(const std::string& text, const Affine& glyphs,
            std::uint32_t colour);

 private:
  void set_colour(std::uint32_t colour);
  bool path_of(const std::vector<Point>& points, const Affine& map,
               bool closed);

  cairo_t* cr_;
  double cap_ratio_ = 0.73;
};

}  // namespace area_image
