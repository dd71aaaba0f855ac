/*
 * Puts small JPEG files together byte by byte and checks the orientation read from them. The
 * builders nest: tiff() makes the block, exif() wraps it in its segment, jpeg_with() sets that
 * between the start and end markers, and orientation_of() sends the result through a pipe. The
 * files hold no image data, only the segments.
 */
#include "make-picdata/exif.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace make_picdata {
namespace {

// High byte first: 0x0112 becomes 01 12 here and 12 01 in le16().
std::string be16(unsigned value) {
  return {static_cast<char>(value >> 8 & 0xFF),
          static_cast<char>(value & 0xFF)};
}
std::string le16(unsigned value) {
  return {static_cast<char>(value & 0xFF),
          static_cast<char>(value >> 8 & 0xFF)};
}

// The length counts its own two bytes but not the marker, so a body of 14 bytes is announced as
// 16. It is big-endian whatever the byte order of a TIFF block inside.
std::string segment(unsigned char marker, const std::string& body) {
  return std::string("\xFF") + static_cast<char>(marker) +
         be16(static_cast<unsigned>(body.size() + 2)) + body;
}

// A TIFF block with one IFD of one SHORT entry, `tag` = `value`, in either
// byte order; with `in_thumbnail` the entry stands in the second IFD (the
// thumbnail's) and the first is empty.
std::string tiff(bool big_endian, unsigned tag, unsigned value,
                 bool in_thumbnail = false) {
  auto u16 = big_endian ? be16 : le16;
  // Joins two 16-bit halves, the high one first only for big-endian: 8 gives 00 00 00 08 or 08 00
  // 00 00.
  auto u32 = [&](unsigned v) {
    return big_endian ? be16(v >> 16) + be16(v & 0xFFFF)
                      : le16(v & 0xFFFF) + le16(v >> 16);
  };
  // An IFD entry takes 12 bytes: tag, type 3 for SHORT, a count of 1, and a value field of four
  // bytes. A SHORT fills the first two of these in either byte order, so the zeros follow it.
  const std::string entry =
      u16(tag) + u16(3) + u32(1) + u16(value) + std::string(2, '\0');
  // The header is 8 bytes long, so the offset 8 puts the first IFD right behind it.
  std::string out = std::string(big_endian ? "MM" : "II") + u16(42) + u32(8);
  // An empty IFD still takes 6 bytes, 2 for its count and 4 for the offset of the next, hence 8 +
  // 6 = 14.
  if (in_thumbnail) {
    out += u16(0) + u32(14);  // IFD0: no entries, IFD1 at byte 14
  }
  return out + u16(1) + entry + u32(0);
}

std::string jpeg_with(const std::string& app_segments) {
  return "\xFF\xD8" + app_segments +
         segment(0xDB, std::string(1, '\0') + std::string(64, '\1')) +
         "\xFF\xD9";
}

std::string exif(const std::string& tiff_block) {
  // The explicit length keeps the two NULs, at the first of which a plain C string would end.
  return segment(0xE1, std::string("Exif\0\0", 6) + tiff_block);
}

// The orientation read from `bytes` through a pipe, as from a file that
// cannot be read twice.
int orientation_of(const std::string& bytes) {
  int ends[2];
  // The -1 for a failed pipe or write lies outside 1 to 8, so it cannot pass for an orientation.
  if (pipe(ends) != 0) return -1;
  const bool written = write(ends[1], bytes.data(), bytes.size()) ==
                       static_cast<ssize_t>(bytes.size());
  // The writing end has to be closed before the read: otherwise a reader that wants more bytes
  // would wait for ever instead of meeting the end of the file.
  close(ends[1]);
  const int orientation = written ? read_exif_orientation(ends[0]) : -1;
  close(ends[0]);
  return orientation;
}

TEST(ReadExifOrientation, EachOrientationInEitherByteOrder) {
  const std::string jfif =
      segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
  for (unsigned value = 1; value <= 8; ++value) {
    for (const bool big_endian : {true, false}) {
      EXPECT_EQ(
          static_cast<int>(value),
          orientation_of(jpeg_with(exif(tiff(big_endian, 0x0112, value)))))
          << value << " big endian " << big_endian;
    }
    // After a JFIF segment, as many cameras and editors write it.
    EXPECT_EQ(static_cast<int>(value),
              orientation_of(jpeg_with(jfif + exif(tiff(true, 0x0112, value)))))
        << value;
  }
}

TEST(ReadExifOrientation, AsStoredWhenThereIsNoUsableOrientation) {
  // Orientation 6 is a valid value other than 1, so a row that wrongly used it would show. Cut to
  // 20 bytes, the segment keeps its 4 bytes of marker and length, 6 of "Exif", 8 of TIFF header
  // and the IFD's count of 2, which announces an entry that does not follow.
  const std::string picture = exif(tiff(true, 0x0112, 6));
  const struct {
    const char* what;
    std::string bytes;
  } kRows[] = {
      {"no Exif block",            jpeg_with("")           },
      {"another tag",              jpeg_with(exif(tiff(true, 0x0131, 6)))},
      {"the thumbnail's orientation",
       jpeg_with(exif(tiff(true,                                              0x0112, 6, true)))},
      {"orientation 0",   jpeg_with(exif(tiff(false,0x0112, 0)))},
      {"orientation 9",                   jpeg_with(exif(tiff(false,                                           0x0112, 9)))},
      {"Exif block cut short",
       std::string("\xFF\xD8",                                          2) + picture.substr(0, 20)},
      {"no JPEG at all",                          "GIF89a"                                   },
      {"empty file",                    ""},
  };
  for (const auto& r : kRows)
    EXPECT_EQ(1, orientation_of(r.bytes)) << r.what;
}

TEST(TurnsAQuarter, FiveToEight) {
  // Runs from 0 to 9 to take in the values just outside the valid range.
  for (int orientation = 0; orientation <= 9; ++orientation) {
    EXPECT_EQ(orientation >= 5 && orientation <= 8,
              turns_a_quarter(orientation))
        << orientation;
  }
}

}  // namespace
}  // namespace make_picdata
