#include "web/canvas.h"

#include <algorithm>
#include <cmath>

namespace web {

ImageSize blank_canvas(std::span<const MapArea> areas) {
  double right = 0;
  double bottom = 0;
  for (const MapArea& a : areas) {
    right = std::max({right, a.left, a.right});
    bottom = std::max({bottom, a.top, a.bottom});
  }
  // The reach is cut to the most first, so that no large value overflows
  // on its way to a whole number.
  const auto side = [](double reach, std::int64_t least) {
    const double size =
        std::ceil(std::min(reach, static_cast<double>(kMaxCanvas))) + 20;
    return std::clamp(static_cast<std::int64_t>(size), least, kMaxCanvas);
  };
  return {side(right, 200), side(bottom, 100)};
}

}  // namespace web
