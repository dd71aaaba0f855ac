/*
 * Turns the bytes of a listing into a PictureList and looks up one grave's pictures in it.
 * read_picture_list takes two lines at a time and hands each good pair to add, which keeps
 * by_name_ in step with pictures; pictures_of goes through find and so through that map. Results
 * are positions in pictures, so they hold only while its order stays.
 */
#include "gravesite/pictures.h"

#include "common/texts.h"
#include "web/lines.h"

namespace gravesite {
namespace {

constexpr char kLandscape = '\xa3';  // byte 163

}  // namespace

std::optional<std::size_t> PictureList::find(std::string_view name) const {
  const auto found = by_name_.find(common::lower_case(name));
  if (found == by_name_.end()) return std::nullopt;
  return found->second;
}

void PictureList::add(ListedPicture picture) {
  // The size before push_back is the position the picture will get. For a repeated name
  // try_emplace changes nothing, and at leads to the first one.
  const auto [at, added] = by_name_.try_emplace(picture.name, pictures.size());
  if (!added) {
    notes.push_back(
        {picture.line, picture.name + " is listed on line " +
                           std::to_string(pictures[at->second].line) +
                           " already"});
    return;
  }
  pictures.push_back(std::move(picture));
}

PictureList read_picture_list(std::string_view bytes) {
  PictureList list;
  std::size_t at = 0;
  std::size_t number = 0;
  while (at < bytes.size()) {
    ListedPicture picture;
    picture.line = ++number;
    picture.name = common::lower_case(web::next_line(bytes, at));
    if (at >= bytes.size()) {
      list.notes.push_back({picture.line, "a name line without its mark line"});
      break;
    }
    const std::string_view mark = web::next_line(bytes, at);
    ++number;
    if (mark.size() != 2 || (mark[0] != kLandscape && mark[0] != '%') ||
        mark[1] < '0' || mark[1] > '9') {
      list.notes.push_back(
          {number, "not a mark (byte 163 or %) and a view digit: " +
                       picture.name + " is not used"});
      // Both lines of the pair are consumed by now, so the next name line is still read as a name.
      continue;
    }
    picture.landscape = mark[0] == kLandscape;
    picture.views = mark[1] - '0';
    list.add(std::move(picture));
  }
  return list;
}

GravePictures pictures_of(const PictureList& list,
                          std::string_view identifier) {
  GravePictures found;
  const std::string name = common::lower_case(identifier);
  found.picture = list.find(name + ".jpg");
  if (!found.picture) return found;
  const int views = list.pictures[*found.picture].views;
  // Digit 3 tries m, n and o, and a letter that is not listed is passed over; digit 0 tries none.
  for (int letter = 0; letter < views; ++letter) {
    if (const auto view =
            list.find(name + static_cast<char>('m' + letter) + ".jpg")) {
      found.views.push_back(*view);
    }
  }
  return found;
}

}  // namespace gravesite
