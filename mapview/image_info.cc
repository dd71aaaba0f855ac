/*
 * Tells the type of an image from its first eight bytes and its size from the header as stb_image
 * parses it. read_image_info peeks with pread, rewinds the descriptor, then gives stb_image three
 * callbacks that share one Source. Those callbacks have no way to return an errno value, so they
 * leave it in the Source, which is looked at before the parser's own verdict. They also move the
 * file offset, hence a second rewind on success.
 */
#include "mapview/image_info.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "stb_image.h"

namespace mapview {
namespace {

// stb_image reads the header through these, so a large image costs no
// more than a small one: only the bytes up to the size are read.
struct Source {
  int fd;
  // Set at the end of the file and on an error alike, since both must stop the parser; `error`
  // tells the two apart.
  bool ended = false;
  int error = 0;
};

int read_bytes(void* user, char* data, int size) {
  auto* source = static_cast<Source*>(user);
  for (;;) {
    const ssize_t got =
        ::read(source->fd, data, static_cast<std::size_t>(size));
    if (got >= 0) {
      if (got == 0) source->ended = true;
      return static_cast<int>(got);
    }
    if (errno == EINTR) continue;
    source->error = errno;
    source->ended = true;
    return 0;
  }
}

// stb_image may pass a negative count to step back, which SEEK_CUR handles too. A seek past the
// end succeeds; the next read then gets 0 bytes and sets `ended`.
void skip_bytes(void* user, int count) {
  auto* source = static_cast<Source*>(user);
  if (::lseek(source->fd, count, SEEK_CUR) < 0) {
    source->error = errno;
    source->ended = true;
  }
}

int at_end(void* user) {
  return static_cast<Source*>(user)->ended ? 1 : 0;
}

}  // namespace

std::optional<ImageInfo> read_image_info(int fd, std::string& why, int& error) {
  error = 0;
  unsigned char head[8] = {};
  ssize_t got = -1;
  do {
    // A short file gives fewer than 8 bytes, so each test below checks `got` before it compares.
    got = ::pread(fd, head, sizeof head, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    error = errno;
    why = std::strerror(error);
    return std::nullopt;
  }
  // The signature decides the type, so that no other format stb_image
  // knows (BMP, PSD, TGA and more) passes for an image of the web.
  ImageType type;
  if (got == 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) {
    type = ImageType::kPng;
  } else if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 &&
             head[2] == 0xFF) {
    type = ImageType::kJpeg;
  } else if (got >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 ||
                          std::memcmp(head, "GIF89a", 6) == 0)) {
    type = ImageType::kGif;
  } else {
    why = "not a PNG, JPEG or GIF image";
    return std::nullopt;
  }

  // pread left the offset where the caller had it, which need not be 0.
  if (::lseek(fd, 0, SEEK_SET) < 0) {
    error = errno;
    why = std::strerror(error);
    return std::nullopt;
  }
  Source source{fd};
  const stbi_io_callbacks callbacks{read_bytes, skip_bytes, at_end};
  int width = 0;
  int height = 0;
  int components = 0;
  const bool known = stbi_info_from_callbacks(&callbacks, &source, &width,
                                              &height, &components) != 0;
  // Comes before `known`: a failed read looks like a truncated image to the parser, and its reason
  // would hide the errno value.
  if (source.error != 0) {
    error = source.error;
    why = std::strerror(error);
    return std::nullopt;
  }
  if (!known || width <= 0 || height <= 0) {
    why = "not a readable PNG, JPEG or GIF image";
    if (const char* reason = stbi_failure_reason()) {
      why += " (";
      why += reason;
      why += ")";
    }
    return std::nullopt;
  }
  if (::lseek(fd, 0, SEEK_SET) < 0) {
    error = errno;
    why = std::strerror(error);
    return std::nullopt;
  }
  return ImageInfo{type, width, height};
}

std::string_view media_type(ImageType type) {
  switch (type) {
    case ImageType::kPng:
      return "image/png";
    case ImageType::kJpeg:
      return "image/jpeg";
    case ImageType::kGif:
      return "image/gif";
  }
  return "application/octet-stream";
}

}  // namespace mapview
