// mapview/image_info.h: the type and size of an image file, from its header.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mapview {

enum class ImageType { kPng, kJpeg, kGif };

struct ImageInfo {
  ImageType type;
  std::int64_t width;
  std::int64_t height;
};

// The type (by its signature bytes) and the size in pixels of the PNG, JPEG
// or GIF file open as `fd`, read from its header alone, so the image is
// never decoded; the file is left positioned at its first byte. Nothing,
// with `why` set, for any other file, a header that cannot be read, or a
// read or seek refused (then `error` is its errno value, else 0).
[[nodiscard]] std::optional<ImageInfo> read_image_info(int fd, std::string& why,
                                                       int& error);

// The media type for a data: URL: "image/png", "image/jpeg", "image/gif".
[[nodiscard]] std::string_view media_type(ImageType type);

}  // namespace mapview
