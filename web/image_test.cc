/*
 * Tests the picture reader on pictures made in memory: PNG and JPEG from stb_image_write, GIF from
 * bytes put together by hand. One test writes each picture to a temporary folder and checks that
 * the header read, the whole-file read and the decoding give the expected type, size and colours.
 * The other cuts or damages such pictures, or opens a folder as if it were a picture file, and
 * checks which fault is named.
 */
#include "web/image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/test_support.h"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace web {
namespace {

void append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

// A picture of `width` x `height` pixels: red on the left half, blue on
// the right.
std::string picture(ImageType type, int width, int height) {
  std::vector<unsigned char> rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool left = x < width / 2;
      rgb.insert(rgb.end(), {static_cast<unsigned char>(left ? 255 : 0), 0,
                             static_cast<unsigned char>(left ? 0 : 255)});
    }
  }
  std::string out;
  if (type == ImageType::kPng) {
    stbi_write_png_to_func(append, &out, width, height, 3, rgb.data(),
                           width * 3);
  } else if (type == ImageType::kJpeg) {
    stbi_write_jpg_to_func(append, &out, width, height, 3, rgb.data(), 95);
  } else {
    // A GIF of one colour, blue, of 8 pixels: a table of two colours, then
    // one image whose LZW codes (3 bits each, from the lowest) are "clear,
    // 1" for each pixel, then the end.
    using std::string_literals::operator""s;
    const char w = static_cast<char>(width);
    const char h = static_cast<char>(height);
    // The s suffix keeps the zero bytes that a plain literal would end at. Width and height each
    // get a zero high byte, so they must stay below 256, and their product must be 8, as with 4 x
    // 2.
    out = "GIF89a"s + w + '\0' + h + "\0\x80\0\0"s + "\0\0\0\0\0\xff"s +
          "\x2c\0\0\0\0"s + w + '\0' + h + "\0\0\x02\x07"s +
          "\x0c\xc3\x30\x0c\xc3\x30\x05\0\x3b"s;
  }
  return out;
}

ImageFault fault_of(std::string_view bytes) {
  ImageError error;
  EXPECT_FALSE(decode_image(bytes, 1 << 20, error));
  return error.fault;
}

TEST(Image, TypeSizeAndPixels) {
  common::TempFolder folder;
  const struct {
    ImageType type;
    std::string_view media;
  } kRows[] = {
      {ImageType::kPng,  "image/png" },
      {ImageType::kJpeg, "image/jpeg"},
      {ImageType::kGif,  "image/gif" },
  };
  for (const auto& r : kRows) {
    const std::string bytes = picture(r.type, 4, 2);
    EXPECT_EQ(r.media, media_type(r.type));
    common::put_bytes(folder / "picture", bytes);
    const int fd = ::open((folder / "picture").c_str(), O_RDONLY);
    ImageError error;
    std::string read;
    // From the header alone, then from the bytes of the whole file.
    for (const bool whole : {false, true}) {
      // read_image_file starts where the descriptor stands, and the header pass has moved it, so
      // each pass goes back to the first byte.
      ASSERT_EQ(0, ::lseek(fd, 0, SEEK_SET));
      const std::optional<ImageInfo> info =
          whole ? read_image_file(fd, read, error) : read_image_info(fd, error);
      ASSERT_TRUE(info) << r.media << ": " << describe(error);
      EXPECT_EQ(r.type, info->type);
      EXPECT_EQ(4, info->width);
      EXPECT_EQ(2, info->height);
    }
    EXPECT_EQ(bytes, read);
    ::close(fd);

    // A limit of 8 is just what 4 x 2 needs, which shows that the limit itself is allowed.
    const std::optional<Pixels> pixels = decode_image(bytes, 8, error);
    ASSERT_TRUE(pixels) << r.media << ": " << describe(error);
    EXPECT_EQ(4, pixels->width);
    EXPECT_EQ(2, pixels->height);
    // The last pixel, at byte (1 * 4 + 3) * 4 = 28 of 32. The bounds below leave room for the loss
    // of JPEG.
    const unsigned char* right = pixels->at(3, 1);
    EXPECT_LT(right[0], 20) << r.media;
    EXPECT_GT(right[2], 230) << r.media;
    EXPECT_EQ(255, right[3]) << r.media;
    if (r.type != ImageType::kGif) {
      EXPECT_GT(pixels->at(0, 0)[0], 230);
    }
  }
}

TEST(Image, FailuresSayWhy) {
  const std::string png = picture(ImageType::kPng, 40, 30);
  // Ends after the signature (8 bytes), the first chunk's length and name (8) and the width (4),
  // before the height.
  const std::string png_head = png.substr(0, 20);
  // The last 30 bytes are the closing chunk (12), the checksum of the data chunk (4) and 14 bytes
  // of compressed data.
  const std::string png_cut = png.substr(0, png.size() - 30);
  std::string damaged = png;
  // Skips the four letters and the two-byte zlib header. No byte is removed, so the fault must
  // come out as damage and not as truncation.
  damaged[png.find("IDAT") + 6] ^= 0x55;  // inside the compressed data
  const std::string jpeg_head = picture(ImageType::kJpeg, 8, 8).substr(0, 40);
  const std::string gif_head = picture(ImageType::kGif, 4, 2).substr(0, 8);
  // stb_image can read BMP files, so it is the check of the first bytes that must refuse this one.
  const std::string bmp = "BM" + std::string(60, '\0');
  const struct {
    const char* what;
    std::string bytes;
    ImageFault fault;
  } kRows[] = {
      {"empty",            "",                        ImageFault::kNotAPicture},
      {"text",             "<area coords=\"1\">\r\n", ImageFault::kNotAPicture},
      {"BMP",              bmp,                       ImageFault::kNotAPicture},
      {"PNG header cut",   png_head,                  ImageFault::kTruncated  },
      {"PNG data cut",     png_cut,                   ImageFault::kTruncated  },
      {"JPEG header cut",  jpeg_head,                 ImageFault::kTruncated  },
      {"GIF header cut",   gif_head,                  ImageFault::kTruncated  },
      {"PNG data damaged", damaged,                   ImageFault::kDamaged    },
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.fault, fault_of(r.bytes)) << r.what;
  }

  ImageError error;
  EXPECT_FALSE(decode_image(png, 40 * 30 - 1, error));
  EXPECT_EQ(ImageFault::kTooLarge, error.fault);

  // A folder opens for reading, but reading from it fails with EISDIR, which gives a refused read
  // without special file rights.
  const int folder = ::open(".", O_RDONLY | O_DIRECTORY);
  std::string bytes;
  EXPECT_FALSE(read_image_file(folder, bytes, error));
  EXPECT_EQ(ImageFault::kUnreadable, error.fault);
  EXPECT_EQ("unreadable: Is a directory", describe(error));
  EXPECT_FALSE(read_image_info(folder, error));
  EXPECT_EQ("unreadable: Is a directory", describe(error));
  ::close(folder);
}

}  // namespace
}  // namespace web
