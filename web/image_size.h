// web/image_size.h: the size of an image of the site in pixels, as the
// pages and the checks use it.
#pragma once
#include <cstdint>

namespace web {

struct ImageSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
  friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

}  // namespace web
