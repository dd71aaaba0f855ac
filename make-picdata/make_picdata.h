// make-picdata/make_picdata.h: the picture listing of folders of JPEG
// pictures, in the form peldra2 reads as picdata.txt.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace make_picdata {

// Exit statuses.
constexpr int kAllListed = 0;
constexpr int kSomeLeftOut = 1;  // or the listing could not be written

// Writes the listing of every folder of `folders` to standard output, CR LF
// lines: for each folder a heading and an empty line, then for each picture,
// in byte order of the names, "File NAME", "JPEG image is W x H" (the size
// as the picture is shown, its Exif orientation applied) and an empty line.
// A picture is an entry whose name ends in .jpg in any case, symbolic links
// followed; folders are passed over. Each entry that cannot be listed is
// left out with a line on standard error saying why: a name holding a byte
// below 32 (CR, LF, byte 26, ...), a dangling link, a file that is not a
// readable JPEG picture, a name ending in .jpeg. Gives kAllListed when every
// picture was listed, else kSomeLeftOut.
[[nodiscard]] int list_folders(const std::vector<std::string>& folders);

// What the listing of some folders holds and lacks.
struct Problem {
  std::string path;  // the picture or the folder
  std::string what;  // "left out: not a JPEG picture"
};
struct PictureListing {
  std::string text;               // the listing's bytes, as list_folders
  std::vector<Problem> problems;  // each entry or folder left out, in order
  std::size_t pictures = 0;       // listed
};

// The listing of `folders` that list_folders writes, without writing
// anything: its lines on standard error are the problems, each as
// "make-picdata: PATH: WHAT".
[[nodiscard]] PictureListing list_pictures(
    const std::vector<std::string>& folders);

}  // namespace make_picdata
