// make-picdata/exif.h: the Exif orientation of a JPEG picture, which tells how
// the picture is turned when it is shown.
#pragma once

namespace make_picdata {

// The orientation, 1 to 8, that the Exif block of the JPEG file open as
// `fd` gives for the picture (not its thumbnail), read from the file's
// current position on. 1, the picture as stored, when the file has no Exif
// block, no orientation or one outside 1 to 8, or when a read fails: the
// orientation only turns a picture whose size was read already.
[[nodiscard]] int read_exif_orientation(int fd);

// True for the orientations 5 to 8, which turn the picture a quarter, so
// that its shown width is its stored height and the other way round.
[[nodiscard]] bool turns_a_quarter(int orientation);

}  // namespace make_picdata
