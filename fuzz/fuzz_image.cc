// web's image unit over arbitrary bytes: the header read from a file, the
// whole file read, and the decoding agree on the type and the size, a
// failure is one of the unit's faults with its text, and nothing reads or
// writes outside its memory. The decoding is limited to 4 million pixels,
// so that memory stays bounded.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "web/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static fuzz::MemoryFile file;
  const std::string_view bytes = fuzz::bytes_of(data, size);
  file.fill(bytes);
  const int fd = ::open(file.name().c_str(), O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  web::ImageError error;
  const std::optional<web::ImageInfo> header = web::read_image_info(fd, error);
  FUZZ_CHECK(header || !web::describe(error).empty());
  FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);
  std::string read;
  const std::optional<web::ImageInfo> whole =
      web::read_image_file(fd, read, error);
  ::close(fd);
  FUZZ_CHECK(read == bytes);
  FUZZ_CHECK(header.has_value() == whole.has_value());
  if (!whole) {
    FUZZ_CHECK(error.fault != web::ImageFault::kUnreadable);
    return 0;
  }
  FUZZ_CHECK(header->type == whole->type && header->width == whole->width &&
             header->height == whole->height);
  FUZZ_CHECK(whole->width > 0 && whole->height > 0);

  const std::optional<web::Pixels> pixels =
      web::decode_image(bytes, 4'000'000, error);
  if (pixels) {
    FUZZ_CHECK(pixels->width == whole->width &&
               pixels->height == whole->height);
    // Every byte is there to be read.
    unsigned sum = 0;
    for (int y = 0; y < pixels->height; ++y) {
      sum += pixels->at(pixels->width - 1, y)[3];
    }
    (void)sum;
  } else if (std::int64_t{whole->width} * whole->height > 4'000'000) {
    FUZZ_CHECK(error.fault == web::ImageFault::kTooLarge);
  } else {
    FUZZ_CHECK(error.fault == web::ImageFault::kTruncated ||
               error.fault == web::ImageFault::kDamaged ||
               error.fault == web::ImageFault::kOutOfMemory);
  }
  return 0;
}
