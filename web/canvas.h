// web/canvas.h: what an area's map is drawn on when it has no image: a
// blank canvas as large as its areas reach, shown by a one-pixel image
// stretched to that size.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "web/image_size.h"
#include "web/map_file.h"

namespace web {

constexpr std::int64_t kMaxCanvas = 16384;

// As large as the areas reach (their corners in any order) and a margin
// of 20 pixels, at least 200 x 100, at most kMaxCanvas each way.
[[nodiscard]] ImageSize blank_canvas(std::span<const MapArea> areas);

// The canvas's image, one transparent pixel of a GIF that the page draws
// as large as the canvas, as a data: URL for an img's src.
inline constexpr std::string_view kBlankImage =
    "data:image/gif;base64,"
    "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";

}  // namespace web
