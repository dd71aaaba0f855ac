/*
 * Checks the reading of picture headers and whole files through a descriptor, the decoding of
 * bytes into pixels, and the making of thumbnails. Pictures of known size go in, and the type,
 * size, first pixel or fault that comes out is compared with tables written by hand. A descriptor
 * stays the test's own: it is opened and closed here, and rewound where it is read twice. Failures
 * are judged by the fault left in an ImageError, so a refusal for the wrong reason fails a test
 * too. ASSERT guards what later lines depend on, and ends the test at once; EXPECT lets the
 * remaining rows run.
 */
#include "web/image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/test_support.h"

namespace web {
namespace {

using std::string_literals::operator""s;

// The bytes of a file of the project: GG_IMAGES is tests/images/.
std::string project_file(const std::string& path) {
  // The path climbs two folders from tests/images/ to the project's root, so callers name files
  // from there, as in "docs/mapview-example.png".
  return common::file_bytes(std::string(GG_IMAGES) + "/../../" + path);
}

// The fault with which decoding `bytes` fails. If they decode after all, EXPECT_FALSE marks the
// test as failed but does not stop it, and the fault returned is then whatever `error` held. The
// limit of 1 << 20 pixels is far above the small pictures used here, so size is not what refuses
// them.
ImageFault fault_of(std::string_view bytes) {
  ImageError error;
  EXPECT_FALSE(decode_image(bytes, 1 << 20, error));
  return error.fault;
}

// A JPEG of 4 KB whose Huffman table, before the frame header, counts
// 255 codes of each of the 16 lengths: 4,080 codes, where a table holds
// at most 256.
std::string huffman_counts_over_256() {
  // One byte for the table's class and number, then the 16 counts. The s suffix matters: without
  // it "\x00" would be read as an empty C string and the byte would be lost.
  std::string table = "\x00"s + std::string(16, '\xff');
  // The 4,080 symbols are really present, so the segment is complete and only its counts are
  // wrong. Their values repeat after 256, as the cast keeps the low byte.
  for (int i = 0; i < 16 * 255; ++i)
    table += static_cast<char>(i);
  // A JPEG segment's length counts its own two bytes: 1 + 16 + 4,080 + 2 = 4,099, which is 0x1003
  // and is written as 0x10, 0x03, high byte first.
  const std::size_t length = table.size() + 2;
  const std::string out = "\xff\xd8\xff\xc4"s + static_cast<char>(length >> 8) +
                          static_cast<char>(length & 0xff) + table;
  // The end marker follows the table directly; there is no frame or scan in between.
  return out + "\xff\xd9";
}

// The size and first pixel each picture had when stb_image read them, and
// still has: the example image, the README's screenshots, and the pictures
// of tests/images/ (see its README).
TEST(Image, SizesOfTodaysPictures) {
  // The sizes are those stored in the file: exif6.jpg is 24 x 16 here, though its thumbnail
  // further down comes out upright.
  const struct {
    const char* path;
    ImageType type;
    int width;
    int height;
    unsigned char first[4];  // red, green, blue, alpha
    // Zero for the PNG and GIF rows, whose pixels are stored without loss. JPEG decoders may round
    // differently, and the CMYK picture also passes through a colour conversion, hence its 40.
    int tolerance;           // of each of the first pixel's bytes
  } kRows[] = {
      {"examples/b.png",                 ImageType::kPng, 600, 400, {250, 247, 238, 255}, 0},
      {"docs/gravesite-area-1280.png",
       ImageType::kPng,
       1280,                                                   800,
       {61, 74, 61, 255},
       0                                                                                   },
      {"docs/gravesite-grave-390.png",
       ImageType::kPng,
       390,                                                    844,
       {61, 74, 61, 255},
       0                                                                                   },
      {"docs/mapview-example.png",
       ImageType::kPng,
       1060,                                                   540,
       {255, 255, 255, 255},
       0                                                                                   },
      {"docs/tovriga-justification.png",
       ImageType::kPng,
       1060,                                                   560,
       {255, 255, 255, 255},
       0                                                                                   },
      {"tests/images/tiny.png",
       ImageType::kPng,
       40,                                                     30,
       {255, 255, 255, 255},
       0                                                                                   },
      {"tests/images/adam7.png",
       ImageType::kPng,
       13,                                                     7,
       {255, 255, 255, 255},
       0                                                                                   },
      {"tests/images/grey-alpha.png",
       ImageType::kPng,
       3,                                                      11,
       {0, 0, 0, 255},
       0                                                                                   },
      {"tests/images/odd-chunks.png",
       ImageType::kPng,
       7,                                                      5,
       {0, 0, 255, 255},
       0                                                                                   },
      {"tests/images/palette.png",       ImageType::kPng, 9,   3,   {255, 0, 0, 128},     0},
      {"tests/images/tiny.jpg",
       ImageType::kJpeg,
       8,                                                      8,
       {128, 128, 128, 255},
       1                                                                                   },
      {"tests/images/exif6.jpg",
       ImageType::kJpeg,
       24,                                                     16,
       {128, 128, 128, 255},
       1                                                                                   },
      {"tests/images/photo.jpg",
       ImageType::kJpeg,
       48,                                                     36,
       {158, 194, 226, 255},
       4                                                                                   },
      {"tests/images/progressive.jpg",
       ImageType::kJpeg,
       33,                                                     17,
       {247, 1, 12, 255},
       4                                                                                   },
      {"tests/images/cmyk.jpg",
       ImageType::kJpeg,
       20,                                                     12,
       {51, 101, 153, 255},
       40                                                                                  },
      {"tests/images/tiny.gif",          ImageType::kGif, 4,   2,   {0, 0, 0, 255},       0},
 // Outside its first frame: stb_image gave 0, 0, 0, 0.
      {"tests/images/frames.gif",        ImageType::kGif, 10,  8,   {0, 0, 0, 255},       0},
  };
  for (const auto& r : kRows) {
    const std::string path = std::string(GG_IMAGES) + "/../../" + r.path;
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_LE(0, fd) << r.path;
    ImageError error;
    // Declared outside the inner loop, as the bytes that the second pass reads are compared and
    // decoded after it.
    std::string bytes;
    // From the header alone, then from the bytes of the whole file.
    for (const bool whole : {false, true}) {
      // Both passes share one descriptor and therefore one file offset. Without the rewind the
      // second could start wherever the first stopped reading.
      ASSERT_EQ(0, ::lseek(fd, 0, SEEK_SET));
      const std::optional<ImageInfo> info =
          whole ? read_image_file(fd, bytes, error)
                : read_image_info(fd, error);
      ASSERT_TRUE(info) << r.path << ": " << describe(error);
      EXPECT_EQ(r.type, info->type) << r.path;
      EXPECT_EQ(r.width, info->width) << r.path;
      EXPECT_EQ(r.height, info->height) << r.path;
    }
    ::close(fd);
    // Compares with a separate read of the file, so a reader that drops or alters bytes is found
    // even if the picture still decodes.
    EXPECT_EQ(project_file(r.path), bytes) << r.path;

    // The largest picture of the table, 1280 x 800, has 1,024,000 pixels, just under this limit of
    // 1,048,576. A larger row needs a higher limit.
    const std::optional<Pixels> pixels = decode_image(bytes, 1 << 20, error);
    ASSERT_TRUE(pixels) << r.path << ": " << describe(error);
    EXPECT_EQ(r.width, pixels->width) << r.path;
    EXPECT_EQ(r.height, pixels->height) << r.path;
    for (int i = 0; i < 4; ++i) {
      // The difference counts both ways: the red byte of cmyk.jpg, 51 with a tolerance of 40, may
      // be 11 to 91. The cast in the message prints the byte as a number instead of a character.
      EXPECT_LE(std::abs(pixels->at(0, 0)[i] - r.first[i]), r.tolerance)
          << r.path << " byte " << i << ": "
          << static_cast<int>(pixels->at(0, 0)[i]);
    }
  }
  EXPECT_EQ("image/png", media_type(ImageType::kPng));
  EXPECT_EQ("image/jpeg", media_type(ImageType::kJpeg));
  EXPECT_EQ("image/gif", media_type(ImageType::kGif));
}

TEST(Image, FailuresSayWhy) {
  const std::string png = project_file("tests/images/tiny.png");
  std::string damaged = png;
  // Four bytes of chunk name and two of zlib header come before this one, so the compressed stream
  // itself is hit. XOR with a value that is not 0 changes the byte whatever it was, and the length
  // stays the same, so the fault is damage and not a cut.
  damaged[png.find("IDAT") + 6] ^= 0x55;  // inside the compressed data
  const std::string jpeg = project_file("tests/images/tiny.jpg");
  const std::string gif = project_file("tests/images/tiny.gif");
  const struct {
    const char* what;
    // The cuts fall at chosen places. 20 bytes of a PNG hold the signature (8), a chunk's length
    // and name (8) and the width (4), but no height; 8 bytes of a GIF end after the width. Taking
    // 30 bytes off the PNG removes more than its closing chunk of 12.
    std::string bytes;
    ImageFault fault;
  } kRows[] = {
      {"empty",                 "",                        ImageFault::kNotAPicture                },
      {"text",                  "<area coords=\"1\">\r\n", ImageFault::kNotAPicture                },
      {"BMP",                   "BM" + std::string(60,     '\0'),                                    ImageFault::kNotAPicture},
      {"PNG header cut",                       png.substr(0,                                 20),                                       ImageFault::kTruncated},
      {"PNG data cut", png.substr(0,                          png.size() - 30),               ImageFault::kTruncated},
      {"JPEG header cut",       jpeg.substr(0,40),           ImageFault::kTruncated},
      {"JPEG data cut",    jpeg.substr(0,                                          jpeg.size() - 4),
       ImageFault::kTruncated},
      {"GIF header cut",         gif.substr(0,                  8), ImageFault::kTruncated},
      {"PNG data damaged",                       damaged,                                 ImageFault::kDamaged                                                    },
      {"JPEG Huffman counts 4080", huffman_counts_over_256(),
       ImageFault::kDamaged                                                },
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.fault, fault_of(r.bytes)) << r.what;
  }

  ImageError error;
  // tiny.png has 40 * 30 = 1,200 pixels, so a limit of 1,199 is one too few. The bytes are the
  // undamaged ones, which leaves the size as the only reason to refuse.
  EXPECT_FALSE(decode_image(png, 40 * 30 - 1, error));
  EXPECT_EQ(ImageFault::kTooLarge, error.fault);

  // Linux lets a folder be opened for reading but fails the read itself with EISDIR, which gives a
  // read error without a faulty disk.
  const int folder = ::open(".", O_RDONLY | O_DIRECTORY);
  std::string bytes;
  EXPECT_FALSE(read_image_file(folder, bytes, error));
  EXPECT_EQ(ImageFault::kUnreadable, error.fault);
  EXPECT_EQ("unreadable: Is a directory", describe(error));
  // The same descriptor goes through the header reader, which has to report the system's reason in
  // the same words.
  EXPECT_FALSE(read_image_info(folder, error));
  EXPECT_EQ("unreadable: Is a directory", describe(error));
  ::close(folder);
}

// With several worker threads vips sometimes lost the failure of a
// worker, and the damaged PNG decoded as a picture.
TEST(Image, DamagedPngFailsEveryTime) {
  std::string damaged = project_file("tests/images/tiny.png");
  damaged[damaged.find("IDAT") + 6] ^= 0x55;
  // A fault that shows only now and then can pass a single run, so the same bytes are decoded 20
  // times and the message names the run.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(ImageFault::kDamaged, fault_of(damaged)) << "run " << i;
  }
}

// A header of 20,000 x 20,000 pixels before the data of tiny.png, which
// makes no such picture: its size is read, since nothing is decoded, and the
// decoding is refused before it starts.
TEST(Image, HeaderOfLargePictureReadWithoutDecoding) {
  const std::string path = std::string(GG_IMAGES) + "/large-header.png";
  const int fd = ::open(path.c_str(), O_RDONLY);
  ImageError error;
  const std::optional<ImageInfo> info = read_image_info(fd, error);
  ::close(fd);
  ASSERT_TRUE(info) << describe(error);
  EXPECT_EQ(20000, info->width);
  EXPECT_EQ(20000, info->height);
  // 20,000 * 20,000 is 400 million pixels, four times the limit given. The data does not fit the
  // header either, so kTooLarge instead of kDamaged shows that the size is checked first.
  EXPECT_FALSE(decode_image(project_file("tests/images/large-header.png"),
                            100'000'000, error));
  EXPECT_EQ(ImageFault::kTooLarge, error.fault);
}

// Copies fitted into each box, upright as the Exif orientation says, never
// enlarged; no picture and a cut one fail as they do when read.
TEST(MakeThumbnails, FittedUprightNeverEnlarged) {
  // boxes[i] belongs to sizes[i]. The smaller ratio decides: 48 x 36 into 24 x 24 gives min(24/48,
  // 24/36) = 1/2, so 24 x 18. exif6.jpg is stored as 24 x 16, stands upright as 16 x 24 and halves
  // to 8 x 12. For the 96 x 96 box the ratio would be 2, and the picture keeps its size.
  const struct {
    const char* path;
    std::vector<ImageSize> boxes;
    std::vector<ImageSize> sizes;
  } kRows[] = {
      {"tests/images/photo.jpg", {{24, 24}, {12, 12}}, {{24, 18}, {12, 9}}},
      {"tests/images/exif6.jpg", {{8, 12}},            {{8, 12}}          }, // turned
      {"tests/images/photo.jpg", {{96, 96}},           {{48, 36}}         },
      {"tests/images/tiny.png",  {{20, 20}},           {{20, 15}}         },
  };
  for (const auto& r : kRows) {
    const int fd = ::open((std::string(GG_IMAGES) + "/../../" + r.path).c_str(),
                          O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << r.path;
    ImageError error;
    const auto made = make_thumbnails(fd, r.boxes, error);
    ::close(fd);
    ASSERT_TRUE(made) << r.path << ": " << describe(error);
    // Has to stop the test on a mismatch, as the loop below indexes `made` by the rows' count.
    ASSERT_EQ(r.sizes.size(), made->size());
    for (std::size_t i = 0; i < r.sizes.size(); ++i) {
      EXPECT_EQ(r.sizes[i], (*made)[i].size) << r.path << " " << i;
      // Decodes the thumbnail's bytes, so that the width is checked in the picture itself and not
      // only in the size reported beside it.
      const auto read = decode_image((*made)[i].jpeg, 1 << 20, error);
      ASSERT_TRUE(read) << r.path;
      EXPECT_EQ(r.sizes[i].width, read->width) << r.path;
    }
  }
  const common::TempFolder folder;
  common::put_bytes(folder / "cut.jpg",
                    project_file("tests/images/photo.jpg").substr(0, 300));
  const int fd = ::open((folder / "cut.jpg").c_str(), O_RDONLY | O_CLOEXEC);
  ImageError error;
  const ImageSize box{10, 10};
  // The braces make a view of one box from a pointer and a count; `box` has to outlive the call.
  EXPECT_FALSE(make_thumbnails(fd, {&box, 1}, error));
  ::close(fd);
  EXPECT_EQ(ImageFault::kTruncated, error.fault);
}

}  // namespace
}  // namespace web
