#include "web/image.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "common/diagnostic.h"
#include "web/vips.h"

namespace web {
namespace {

std::optional<ImageType> type_of(std::string_view head) {
  if (head.starts_with("\x89PNG\r\n\x1a\n")) return ImageType::kPng;
  if (head.starts_with("\xff\xd8\xff")) return ImageType::kJpeg;
  if (head.starts_with("GIF87a") || head.starts_with("GIF89a")) {
    return ImageType::kGif;
  }
  return std::nullopt;
}

// Whether `tail`, the last bytes of a picture of `type`, are those its
// format ends with.
bool ends_whole(ImageType type, std::string_view tail) {
  switch (type) {
    case ImageType::kPng:
      return tail.ends_with("IEND\xae\x42\x60\x82");
    case ImageType::kJpeg:
      return tail.ends_with("\xff\xd9");
    case ImageType::kGif:
      return tail.ends_with(";");
  }
  return false;
}

// The picture of `type` from `source`, its header read and nothing
// decoded: vips loads lazily, and its pixels are made, top to bottom, only
// when they are asked for. The loader of `type` alone reads it, so that no
// other decoder of vips is reachable from a file. A damaged or cut picture
// fails when its pixels are made, not silently as a partial picture.
VipsImage* load(ImageType type, VipsSource* source) {
  VipsImage* image = nullptr;
  const auto access = VIPS_ACCESS_SEQUENTIAL;
  const auto fail_on = VIPS_FAIL_ON_ERROR;
  int status = -1;
  switch (type) {
    case ImageType::kPng:
      status = vips()->pngload_source(source, &image, "access", access,
                                      "fail_on", fail_on, nullptr);
      break;
    case ImageType::kJpeg:
      status = vips()->jpegload_source(source, &image, "access", access,
                                       "fail_on", fail_on, nullptr);
      break;
    case ImageType::kGif:
      status = vips()->gifload_source(source, &image, "access", access,
                                      "fail_on", fail_on, nullptr);
      break;
  }
  if (status != 0) {
    if (image != nullptr) vips()->object_unref(image);
    return nullptr;
  }
  return image;
}

// The picture of `type` in `source`, its header read (see load), or
// nothing, with `error` set. `tail` gives the last bytes of the file after
// a failure, or nothing when they cannot be known.
template <typename Tail>
Held<VipsImage> open_image(ImageType type, VipsSource* source, const Tail& tail,
                           ImageError& error) {
  if (source == nullptr) {
    error = {ImageFault::kNoDecoder};
    return nullptr;
  }
  Held<VipsImage> image(load(type, source));
  vips()->error_clear();
  if (!image || image->Xsize <= 0 || image->Ysize <= 0) {
    const std::optional<std::string> last = tail();
    error = {last && !ends_whole(type, *last) ? ImageFault::kTruncated
                                              : ImageFault::kDamaged};
    return nullptr;
  }
  return image;
}

// The last bytes of `bytes`, as many as ends_whole looks at.
std::string_view last_bytes(std::string_view bytes) {
  return bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), 8));
}

// The picture whose bytes are `bytes`, its type, and its header read, or
// nothing, with `error` set.
Held<VipsImage> open_bytes(std::string_view bytes, ImageType& type,
                           ImageError& error) {
  const std::optional<ImageType> found = type_of(bytes.substr(0, 8));
  if (!found) {
    error = {ImageFault::kNotAPicture};
    return nullptr;
  }
  type = *found;
  const Held<VipsSource> source(
      vips() ? vips()->source_new_from_memory(bytes.data(), bytes.size())
             : nullptr);
  return open_image(
      type, source.get(),
      [bytes] { return std::optional<std::string>(last_bytes(bytes)); }, error);
}

// Reads up to `size` bytes at `offset` of `fd`, or fewer at its end.
ssize_t read_at(int fd, char* data, std::size_t size, off_t offset) {
  ssize_t got = -1;
  do {
    got = ::pread(fd, data, size, offset);
  } while (got < 0 && errno == EINTR);
  return got;
}

// The last bytes of the regular file open as `fd`, or nothing.
std::optional<std::string> tail_of(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  char last[8];
  const off_t from = status.st_size > 8 ? status.st_size - 8 : 0;
  const ssize_t got = read_at(fd, last, sizeof last, from);
  if (got < 0) return std::nullopt;
  return std::string(last, static_cast<std::size_t>(got));
}

}  // namespace

std::string describe(const ImageError& error) {
  static constexpr std::string_view kTexts[] = {
      "not a PNG, JPEG or GIF picture",
      "truncated: the file ends before the picture does",
      "unreadable: ",
      "damaged: its bytes make no picture",
      "too large for a picture of the web",
      "too large for the memory there is",
      "cannot be read here: libvips.so.42 cannot be loaded or started",
  };
  std::string text(kTexts[static_cast<int>(error.fault)]);
  if (error.fault == ImageFault::kUnreadable)
    text += common::describe_errno(error.error);
  return text;
}

std::string_view media_type(ImageType type) {
  static constexpr std::string_view kTypes[] = {"image/png", "image/jpeg",
                                                "image/gif"};
  return kTypes[static_cast<int>(type)];
}

std::optional<ImageInfo> read_image_info(int fd, ImageError& error) {
  char head[8];
  const ssize_t got = read_at(fd, head, sizeof head, 0);
  if (got < 0 || ::lseek(fd, 0, SEEK_SET) < 0) {
    error = {ImageFault::kUnreadable, errno};
    return std::nullopt;
  }
  const std::string_view first(head, static_cast<std::size_t>(got));
  if (!type_of(first)) {
    error = {ImageFault::kNotAPicture};
    return std::nullopt;
  }
  // vips reads through a copy of the descriptor, which shares its offset.
  const Held<VipsSource> source(vips() ? vips()->source_new_from_descriptor(fd)
                                       : nullptr);
  const Held<VipsImage> image = open_image(
      *type_of(first), source.get(), [fd] { return tail_of(fd); }, error);
  if (!image) return std::nullopt;
  return ImageInfo{*type_of(first), image->Xsize, image->Ysize};
}

std::optional<ImageInfo> read_image_file(int fd, std::string& bytes,
                                         ImageError& error) {
  constexpr std::size_t kBlockBytes = 1 << 20;
  try {
    bytes.clear();
    for (ssize_t got = 1; got != 0;) {
      const std::size_t old = bytes.size();
      bytes.resize(old + kBlockBytes);
      do {
        got = ::read(fd, bytes.data() + old, kBlockBytes);
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        error = {ImageFault::kUnreadable, errno};
        bytes.resize(old);
        return std::nullopt;
      }
      bytes.resize(old + static_cast<std::size_t>(got));
      if (bytes.size() > static_cast<std::size_t>(kMaxImageBytes)) {
        error = {ImageFault::kTooLarge};
        return std::nullopt;
      }
    }
  } catch (const std::bad_alloc&) {
    error = {ImageFault::kOutOfMemory};
    return std::nullopt;
  }
  ImageType type;
  const Held<VipsImage> image = open_bytes(bytes, type, error);
  if (!image) return std::nullopt;
  return ImageInfo{type, image->Xsize, image->Ysize};
}

void Pixels::Free::operator()(unsigned char* pixels) const {
  std::free(pixels);  // vips gives g_malloc's memory, malloc's since GLib 2.46
}

std::optional<Pixels> decode_image(std::string_view bytes,
                                   std::int64_t max_pixels, ImageError& error) {
  ImageType type;
  const Held<VipsImage> image = open_bytes(bytes, type, error);
  if (!image) return std::nullopt;
  const int width = image->Xsize, height = image->Ysize;
  if (std::int64_t{width} * height > max_pixels) {
    error = {ImageFault::kTooLarge};
    return std::nullopt;
  }
  // sRGB (grey, CMYK and 16-bit pictures converted), 8 bits, with alpha
  // (255 where the picture has none); then the pixels are made.
  VipsImage* step = nullptr;
  Held<VipsImage> rgb, rgba;
  if (vips()->colourspace(image.get(), &step, VIPS_INTERPRETATION_sRGB,
                          nullptr) == 0) {
    rgb.reset(step);
    if (vips()->image_get_format(rgb.get()) != VIPS_FORMAT_UCHAR &&
        vips()->cast_uchar(rgb.get(), &step, nullptr) == 0) {
      rgb.reset(step);
    }
    if (vips()->image_get_bands(rgb.get()) == 4) {
      rgba = std::move(rgb);
    } else if (vips()->image_get_bands(rgb.get()) == 3 &&
               vips()->bandjoin_const1(rgb.get(), &step, 255.0, nullptr) == 0) {
      rgba.reset(step);
    }
  }
  Pixels pixels;
  std::size_t size = 0;
  if (rgba && vips()->image_get_format(rgba.get()) == VIPS_FORMAT_UCHAR) {
    pixels.rgba.reset(static_cast<unsigned char*>(
        vips()->image_write_to_memory(rgba.get(), &size)));
  }
  vips()->error_clear();
  if (!pixels.rgba || size != std::size_t{4} * static_cast<std::size_t>(width) *
                                  static_cast<std::size_t>(height)) {
    error = {ends_whole(type, last_bytes(bytes)) ? ImageFault::kDamaged
                                                 : ImageFault::kTruncated};
    return std::nullopt;
  }
  pixels.width = width;
  pixels.height = height;
  return pixels;
}

namespace {

// `image` fitted into `box`, never enlarged, into `fitted`
// (in memory), and that as JPEG bytes; nothing when vips fails. Cubic
// (Catmull-Rom) interpolation: on a 2000 x 1500 picture made 1280 x 960 it
// took 24 ms, Lanczos 29 ms, and the picture's decoding some 50 ms.
std::optional<Thumbnail> fitted_copy(VipsImage* image, ImageSize box,
                                     Held<VipsImage>& fitted) {
  const double scale = std::min(
      {1.0, static_cast<double>(box.width) / static_cast<double>(image->Xsize),
       static_cast<double>(box.height) / static_cast<double>(image->Ysize)});
  VipsImage* step = nullptr;
  if (scale >= 1.0) {
    fitted.reset(static_cast<VipsImage*>(vips()->object_ref(image)));
  } else if (vips()->resize(image, &step, scale, "kernel", VIPS_KERNEL_CUBIC,
                            nullptr) == 0) {
    const Held<VipsImage> resized(step);
    fitted.reset(vips()->image_copy_memory(resized.get()));
  }
  if (!fitted) return std::nullopt;
  void* buffer = nullptr;
  std::size_t length = 0;
  // Quality 82 keeps a picture of a stone's lettering sharp; no metadata:
  // the copy is upright already and carries no camera's details.
  if (vips()->jpegsave_buffer(fitted.get(), &buffer, &length, "Q", 82, "strip",
                              TRUE, nullptr) != 0) {
    return std::nullopt;
  }
  Thumbnail thumbnail{
      std::string(static_cast<const char*>(buffer), length),
      {fitted->Xsize, fitted->Ysize}
  };
  vips()->free(buffer);
  return thumbnail;
}

}  // namespace

std::optional<std::vector<Thumbnail>> make_thumbnails(
    int fd, std::span<const ImageSize> boxes, ImageError& error) {
  char head[8];
  const ssize_t got = read_at(fd, head, sizeof head, 0);
  if (got < 0 || ::lseek(fd, 0, SEEK_SET) < 0) {
    error = {ImageFault::kUnreadable, errno};
    return std::nullopt;
  }
  const std::optional<ImageType> type =
      type_of(std::string_view(head, static_cast<std::size_t>(got)));
  if (!type) {
    error = {ImageFault::kNotAPicture};
    return std::nullopt;
  }
  if (vips() == nullptr) {
    error = {ImageFault::kNoDecoder};
    return std::nullopt;
  }
  std::vector<Thumbnail> thumbnails;
  if (boxes.empty()) return thumbnails;
  // The loader of `type` alone reads the file (see load). A JPEG is read
  // again shrunk while decoding by the largest factor that still leaves
  // both sides at least as long as the first box's longer side, whichever
  // way up the picture turns.
  Held<VipsSource> source(vips()->source_new_from_descriptor(fd));
  Held<VipsImage> image(source ? load(*type, source.get()) : nullptr);
  if (image && *type == ImageType::kJpeg) {
    const std::int64_t longer = std::max(boxes[0].width, boxes[0].height);
    const std::int64_t shorter = std::min(image->Xsize, image->Ysize);
    int shrink = 1;
    while (shrink < 8 && shorter / (shrink * 2) >= longer)
      shrink *= 2;
    if (shrink > 1 && ::lseek(fd, 0, SEEK_SET) == 0) {
      image.reset();
      source.reset(vips()->source_new_from_descriptor(fd));
      VipsImage* step = nullptr;
      if (source && vips()->jpegload_source(source.get(), &step, "access",
                                            VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                            VIPS_FAIL_ON_ERROR, "shrink",
                                            shrink, nullptr) == 0) {
        image.reset(step);
      }
    }
  }
  // Decoded once, into memory (a sequential read cannot be turned), and
  // turned upright as it is read from there; each box is then fitted from
  // the copy before it, the largest from the picture.
  Held<VipsImage> from;
  if (image) {
    const Held<VipsImage> whole(vips()->image_copy_memory(image.get()));
    VipsImage* step = nullptr;
    if (whole && vips()->autorot(whole.get(), &step, nullptr) == 0) {
      from.reset(step);
    }
  }
  for (const ImageSize box : boxes) {
    Held<VipsImage> fitted;
    std::optional<Thumbnail> made;
    if (from) made = fitted_copy(from.get(), box, fitted);
    if (!made) {
      vips()->error_clear();
      const std::optional<std::string> last = tail_of(fd);
      error = {last && !ends_whole(*type, *last) ? ImageFault::kTruncated
                                                 : ImageFault::kDamaged};
      return std::nullopt;
    }
    thumbnails.push_back(std::move(*made));
    from = std::move(fitted);
  }
  vips()->error_clear();
  return thumbnails;
}

}  // namespace web
