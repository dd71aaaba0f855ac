// web/image.h: the pictures of a web site: PNG, JPEG and GIF files, their
// type and size read from the header, their pixels decoded.
//
// The type comes from the first bytes of the file, so that no other format
// passes for a picture of the web; the size and the pixels come from
// libvips (loaded on the first picture read), through its loader of that
// one format. Every failure is an
// ImageError that tells a person why. A failure of a picture whose bytes do
// not end as its format ends (PNG: the IEND chunk, JPEG: FF D9, GIF: byte
// 59) is kTruncated, any other kDamaged.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "web/image_size.h"

namespace web {

enum class ImageType { kPng, kJpeg, kGif };

struct ImageInfo {
  ImageType type;
  int width;
  int height;
};

enum class ImageFault {
  kNotAPicture,  // the first bytes are those of no PNG, JPEG or GIF
  kTruncated,    // the header or the data ends early
  kUnreadable,   // a read was refused: `error` holds its errno value
  kDamaged,      // the bytes are there but make no picture
  kTooLarge,     // more pixels than the caller allows, or bytes
  kOutOfMemory,
  kNoDecoder,  // libvips cannot be loaded or started
};

struct ImageError {
  ImageFault fault = ImageFault::kDamaged;
  int error = 0;  // for kUnreadable
};

// What `error` means, for a message after the file's name: "not a PNG, JPEG
// or GIF picture", "truncated: the file ends before the picture does",
// "unreadable: Permission denied", ...
[[nodiscard]] std::string describe(const ImageError& error);

// The media type of a data: URL: "image/png", "image/jpeg", "image/gif".
[[nodiscard]] std::string_view media_type(ImageType type);

// The type and size of the picture in the file open as `fd`, from its
// header alone: nothing is decoded, whatever the size; the bytes up to the
// size are read from the file's first byte on (and, after a failure, the
// last bytes of a regular file), and the file is left somewhere after them.
[[nodiscard]] std::optional<ImageInfo> read_image_info(int fd,
                                                       ImageError& error);

// All the bytes of the picture file open as `fd`, read from where it stands
// to its end, into `bytes`, and its type and size. kTooLarge for a file of
// more than kMaxImageBytes (or one that never ends).
constexpr std::int64_t kMaxImageBytes = std::int64_t{1} << 28;
[[nodiscard]] std::optional<ImageInfo> read_image_file(int fd,
                                                       std::string& bytes,
                                                       ImageError& error);

// Decoded pixels: 4 bytes each, red, green, blue and alpha, row by row
// from the top left, in memory that free() releases.
struct Pixels {
  struct Free {
    void operator()(unsigned char* pixels) const;
  };
  int width = 0;
  int height = 0;
  std::unique_ptr<unsigned char[], Free> rgba;

  [[nodiscard]] const unsigned char* at(int x, int y) const {
    return rgba.get() + (static_cast<std::int64_t>(y) * width + x) * 4;
  }
};

// The pixels of the picture file whose bytes are `bytes` (the first frame
// of a GIF). kTooLarge, before anything is decoded, for a picture of more
// than `max_pixels` pixels.
[[nodiscard]] std::optional<Pixels> decode_image(std::string_view bytes,
                                                 std::int64_t max_pixels,
                                                 ImageError& error);

// Copies of the picture in the file open as `fd` (read from its first
// byte), one for each of `boxes`, as JPEG bytes: each the picture turned
// upright as its Exif orientation says and shrunk to fit into its box,
// never enlarged. The picture is decoded once, a JPEG shrunk while it is
// decoded (to 1/2, 1/4 or 1/8 of its size, as far as both its sides stay
// at least the first box's longer side), so the first box should be the
// largest. Fails as read_image_info does, and kDamaged or kTruncated when
// its pixels cannot all be made.
struct Thumbnail {
  std::string jpeg;
  ImageSize size;
};
[[nodiscard]] std::optional<std::vector<Thumbnail>> make_thumbnails(
    int fd, std::span<const ImageSize> boxes, ImageError& error);

}  // namespace web
