/*
 * Recognises PNG, JPEG and GIF pictures by their first bytes, takes their size from the header and
 * decodes them to RGBA pixels through stb_image. A Source stands between the library and a file or
 * a byte string, and the callbacks note in it why bytes stopped coming. After a failure,
 * failure_of turns those notes and the library's own reason into an ImageError, so each stb_image
 * call needs a Source with fresh state. Decoding reads the header first and loads pixels only
 * within the caller's limit.
 */
#include "web/image.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#define STBI_NO_STDIO  // as web/stb_image.cc compiles it
#include "stb_image.h"

namespace web {
namespace {

// What stb_image reads through its callbacks: a file, or bytes in memory.
// Through the callbacks a picture that ends early is told apart from one
// that is damaged, and a refused read from both.
struct Source {
  int fd = -1;             // read from this file unless it is -1
  std::string_view bytes;  // else from these
  // Never passes bytes.size(), since both callbacks clamp it; the subtractions from the size would
  // wrap around otherwise.
  std::size_t at = 0;
  bool past_end = false;  // bytes were asked for after the last
  int error = 0;          // the errno value of a refused read
};

// May return fewer bytes than asked; only a return of 0 counts as the end. A refused read also
// returns 0 and so sets past_end along with error.
int read_bytes(void* user, char* data, int size) {
  auto& source = *static_cast<Source*>(user);
  const auto wanted = static_cast<std::size_t>(size);
  std::size_t got = 0;
  if (source.fd < 0) {
    got = std::min(wanted, source.bytes.size() - source.at);
    std::memcpy(data, source.bytes.data() + source.at, got);
    source.at += got;
  } else {
    ssize_t n = -1;
    do {
      n = ::read(source.fd, data, wanted);
    } while (n < 0 && errno == EINTR);
    if (n < 0) source.error = errno;
    got = n < 0 ? 0 : static_cast<std::size_t>(n);
  }
  if (got == 0 && wanted > 0) source.past_end = true;
  return static_cast<int>(got);
}

void skip_bytes(void* user, int count) {
  auto& source = *static_cast<Source*>(user);
  if (source.fd >= 0) {
    // Seeking past the end of a file succeeds, so a skip that overshoots shows only when the next
    // read returns 0.
    if (::lseek(source.fd, count, SEEK_CUR) < 0) source.error = errno;
    return;
  }
  const std::size_t left = source.bytes.size() - source.at;
  if (static_cast<std::size_t>(count) > left) source.past_end = true;
  source.at += std::min(static_cast<std::size_t>(count), left);
}

int at_end(void* user) {
  const auto& source = *static_cast<Source*>(user);
  // A file's end is known only once a read has returned nothing; bytes in memory are at their end
  // as soon as the last is taken.
  return source.fd < 0 ? source.at == source.bytes.size() : source.past_end;
}

constexpr stbi_io_callbacks kCallbacks{read_bytes, skip_bytes, at_end};

// Why stb_image failed on `source`. A PNG whose data ends early fails as
// "outofdata" after a short read, which is no read past the end.
ImageError failure_of(const Source& source) {
  // Asked first, because a refused read sets past_end too and would pass for a truncated file.
  if (source.error != 0) return {ImageFault::kUnreadable, source.error};
  const std::string_view reason =
      stbi_failure_reason() != nullptr ? stbi_failure_reason() : "";
  if (reason == "outofmem") return {ImageFault::kOutOfMemory};
  if (source.past_end || reason == "outofdata") return {ImageFault::kTruncated};
  return {ImageFault::kDamaged};
}

// The type by the first bytes of the file, `head`, then the size from the
// header read from `source`.
std::optional<ImageInfo> info_from(Source& source, std::string_view head,
                                   ImageError& error) {
  ImageType type;
  if (head.starts_with("\x89PNG\r\n\x1a\n")) {
    type = ImageType::kPng;
  } else if (head.starts_with("\xff\xd8\xff")) {
    type = ImageType::kJpeg;
  } else if (head.starts_with("GIF87a") || head.starts_with("GIF89a")) {
    type = ImageType::kGif;
  } else {
    error = {ImageFault::kNotAPicture};
    return std::nullopt;
  }
  int width = 0, height = 0, components = 0;
  if (stbi_info_from_callbacks(&kCallbacks, &source, &width, &height,
                               &components) == 0 ||
      width <= 0 || height <= 0) {
    error = failure_of(source);
    return std::nullopt;
  }
  return ImageInfo{type, width, height};
}

std::optional<ImageInfo> image_info(std::string_view bytes, ImageError& error) {
  Source source{-1, bytes};
  return info_from(source, bytes.substr(0, 8), error);
}

}  // namespace

std::string describe(const ImageError& error) {
  // The texts stand in the order of ImageFault, whose value is the index; a new fault needs its
  // text at the same place.
  static constexpr std::string_view kTexts[] = {
      "not a PNG, JPEG or GIF picture",
      "truncated: the file ends before the picture does",
      "unreadable: ",
      "damaged: its bytes make no picture",
      "too large for a picture of the web",
      "too large for the memory there is",
  };
  std::string text(kTexts[static_cast<int>(error.fault)]);
  if (error.fault == ImageFault::kUnreadable)
    text += std::strerror(error.error);
  return text;
}

std::string_view media_type(ImageType type) {
  static constexpr std::string_view kTypes[] = {"image/png", "image/jpeg",
                                                "image/gif"};
  return kTypes[static_cast<int>(type)];
}

std::optional<ImageInfo> read_image_info(int fd, ImageError& error) {
  char head[8];
  ssize_t got = -1;
  do {
    // pread leaves the file position alone; the seek below puts it at 0, as stb_image must see the
    // signature again.
    got = ::pread(fd, head, sizeof head, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0 || ::lseek(fd, 0, SEEK_SET) < 0) {
    error = {ImageFault::kUnreadable, errno};
    return std::nullopt;
  }
  Source source{fd, {}};
  return info_from(
      source, std::string_view(head, static_cast<std::size_t>(got)), error);
}

std::optional<ImageInfo> read_image_file(int fd, std::string& bytes,
                                         ImageError& error) {
  constexpr int kBlockBytes = 1 << 20;
  try {
    Source source{fd, {}};
    bytes.clear();
    for (int got = 1; got != 0;) {
      const std::size_t old = bytes.size();
      bytes.resize(old + kBlockBytes);
      got = read_bytes(&source, bytes.data() + old, kBlockBytes);
      bytes.resize(old + static_cast<std::size_t>(got));
      if (source.error != 0) {
        error = {ImageFault::kUnreadable, source.error};
        return std::nullopt;
      }
      // Tested after each block, so bytes outgrows the limit by at most one block: a file of
      // exactly 268435456 bytes passes, one byte more fails.
      if (bytes.size() > static_cast<std::size_t>(kMaxImageBytes)) {
        error = {ImageFault::kTooLarge};
        return std::nullopt;
      }
    }
    return image_info(bytes, error);
  } catch (const std::bad_alloc&) {
    error = {ImageFault::kOutOfMemory};
    return std::nullopt;
  }
}

void Pixels::Free::operator()(unsigned char* pixels) const {
  // stb_image allocated the pixels, so its own function must release them, not the delete[] of a
  // plain unique_ptr.
  stbi_image_free(pixels);
}

std::optional<Pixels> decode_image(std::string_view bytes,
                                   std::int64_t max_pixels, ImageError& error) {
  const std::optional<ImageInfo> info = image_info(bytes, error);
  if (!info) return std::nullopt;
  // Multiplied in 64 bits: 65536 x 65536 would overflow an int.
  if (std::int64_t{info->width} * info->height > max_pixels) {
    error = {ImageFault::kTooLarge};
    return std::nullopt;
  }
  Source source{-1, bytes};
  Pixels pixels;
  int components = 0;
  // The 4 asks for red, green, blue and alpha whatever the file holds; components receives the
  // file's own channel count and is not used.
  pixels.rgba.reset(stbi_load_from_callbacks(
      &kCallbacks, &source, &pixels.width, &pixels.height, &components, 4));
  if (!pixels.rgba) {
    error = failure_of(source);
    return std::nullopt;
  }
  return pixels;
}

}  // namespace web
