// gravesite/pictures.h: the marked picture listing, orientm.txt, and which
// of its pictures belong to a grave.
//
// The listing holds pairs of lines: a picture's name, then its mark line,
// the byte 163 for a landscape picture or "%" for any other, followed by
// its view digit: 0 when the picture has no extra view, 1 to 9 when its
// highest extra view has the letter m to u. Lines end in CR LF or LF.
//
// The picture of the grave "bb012a" is bb012a.jpg; its extra views are the
// names with one view letter before ".jpg", from m up to the letter of the
// picture's view digit (bb012am.jpg, bb012an.jpg, ...), those the listing
// holds: the digit tells the highest letter, not how many there are. Names
// are compared in any case.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gravesite/note.h"

namespace gravesite {

struct ListedPicture {
  std::string name;  // lower-cased
  bool landscape = false;
  int views = 0;         // the view digit
  std::size_t line = 0;  // of the name line
};

class PictureList {
 public:
  std::vector<ListedPicture> pictures;  // in the listing's order
  std::vector<Note> notes;              // in line order

  // The picture named `name` (any case), when listed; the first of a name
  // listed twice.
  [[nodiscard]] std::optional<std::size_t> find(std::string_view name) const;
  void add(ListedPicture picture);

 private:
  std::unordered_map<std::string, std::size_t> by_name_;
};

// The listing held in `bytes`. Never fails: a pair that is not a name and
// a mark line with its digit is a note, and the listing goes on.
[[nodiscard]] PictureList read_picture_list(std::string_view bytes);

struct GravePictures {
  std::optional<std::size_t> picture;  // in the list's pictures
  std::vector<std::size_t> views;      // in letter order
};

// The pictures of the grave `identifier` (any case) in `list`; no extra
// view without the picture, whose digit names them.
[[nodiscard]] GravePictures pictures_of(const PictureList& list,
                                        std::string_view identifier);

}  // namespace gravesite
