#include "gravesite/contents.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "gravesite/site_links.h"
#include "web/image.h"

namespace gravesite {
namespace {

// Puts the picture file `path` in the site at `file` and gives its size
// as stored, or nothing when it is no picture: then `kind` of problem, of
// `name` on `line` of `problem_file`.
std::optional<web::ImageSize> place_picture(Run& run, const std::string& path,
                                            const std::string& file,
                                            const std::string& name,
                                            ProblemKind kind,
                                            std::string_view problem_file,
                                            std::size_t line) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw SiteError{path, std::strerror(errno)};
  web::ImageError error;
  const std::optional<web::ImageInfo> info = web::read_image_info(fd, error);
  ::close(fd);
  if (!info) {
    if (error.fault == web::ImageFault::kUnreadable) {
      throw SiteError{path, std::strerror(error.error)};
    }
    run.problem(kind, std::string(problem_file), line,
                name + ": " + web::describe(error) +
                    (kind == ProblemKind::kNoImage
                         ? ": the areas are drawn on a blank canvas"
                         : ": not shown"));
    return std::nullopt;
  }
  run.writer->link_or_copy(path, file);
  return web::ImageSize{info->width, info->height};
}

// The listed picture `index`, placed in pictures/ the first time a grave
// shows it, as a grave's picture or as an extra view (`view`), with its
// copies at the size shown.
std::optional<ShownPicture> listed_picture(Run& run, std::size_t index,
                                           bool view) {
  if (run.picture_used[index]) return run.placed[index];
  run.picture_used[index] = true;
  const ListedPicture& listed = run.listing.pictures[index];
  const std::optional<std::string> path = run.files.find(listed.name);
  if (!path) {
    run.problem(ProblemKind::kPictureMissing, std::string(kListingName),
                listed.line, listed.name + " is not in " + run.options.folder);
    return std::nullopt;
  }
  const std::string file = "pictures/" + listed.name;
  if (const std::optional<web::ImageSize> stored =
          place_picture(run, *path, file, listed.name, ProblemKind::kOther,
                        kListingName, listed.line)) {
    run.placed[index] =
        ShownPicture{url_of(file), as_marked(*stored, listed.landscape),
                     listed.landscape, '\0'};
    run.copies->add(*path, listed.name, shown_box(view, listed.landscape),
                    *run.writer, *run.placed[index]);
    ++run.counts.pictures_shown;
  }
  return run.placed[index];
}

}  // namespace

void read_lists(Run& run) {
  if (const auto path = run.files.find(kRegisterName)) {
    run.graves = read_register(read_whole_file(*path));
    run.has_register = run.graves.names_graves;
    for (const Note& note : run.graves.notes) {
      run.problem(ProblemKind::kOther, std::string(kRegisterName), note.line,
                  note.text);
    }
  }
  if (const auto path = run.files.find(kListingName)) {
    run.listing = read_picture_list(read_whole_file(*path));
    for (const Note& note : run.listing.notes) {
      run.problem(ProblemKind::kOther, std::string(kListingName), note.line,
                  note.text);
    }
  }
  run.row_used.assign(run.graves.rows.size(), false);
  run.picture_used.assign(run.listing.pictures.size(), false);
  run.placed.assign(run.listing.pictures.size(), std::nullopt);
  run.counts.register_rows = run.graves.rows.size();
  run.counts.pictures_listed = run.listing.pictures.size();
}

void find_contents(Run& run, Grave& grave, std::string_view map,
                   std::size_t line) {
  grave.rows = run.graves.rows_of(grave.identifier);
  for (const std::size_t row : grave.rows)
    run.row_used[row] = true;
  if (run.has_register && grave.rows.empty()) {
    run.problem(ProblemKind::kGraveWithoutRow, std::string(map), line,
                grave.alt + ": no row of " + std::string(kRegisterName));
  }
  const GravePictures pictures = pictures_of(run.listing, grave.identifier);
  if (pictures.picture)
    grave.picture = listed_picture(run, *pictures.picture, false);
  for (const std::size_t view : pictures.views) {
    if (std::optional<ShownPicture> shown_view =
            listed_picture(run, view, true)) {
      const std::string& name = run.listing.pictures[view].name;
      shown_view->letter = name[name.size() - 5];
      grave.views.push_back(*shown_view);
    }
  }
}

// The area's image, placed in images/, or nothing (a problem).
std::optional<ShownPicture> area_image(Run& run, char letter,
                                       const std::string& map) {
  for (const std::string_view extension : {".png", ".jpg", ".jpeg", ".gif"}) {
    const std::string name = std::string(1, letter) + std::string(extension);
    const std::optional<std::string> path = run.files.find(name);
    if (!path) continue;
    // An area image is shown as stored: it has no mark.
    const std::string file = "images/" + name;
    const std::optional<web::ImageSize> stored =
        place_picture(run, *path, file, path->substr(path->rfind('/') + 1),
                      ProblemKind::kNoImage, map, 0);
    if (!stored) return std::nullopt;
    return ShownPicture{url_of(file), *stored, stored->width > stored->height,
                        '\0'};
  }
  const std::string base(1, letter);
  run.problem(ProblemKind::kNoImage, map, 0,
              "no image " + base + ".png, " + base + ".jpg, " + base +
                  ".jpeg or " + base +
                  ".gif: the areas are drawn on a "
                  "blank canvas");
  return std::nullopt;
}

void note_unused(Run& run) {
  for (std::size_t i = 0; i < run.row_used.size(); ++i) {
    if (run.row_used[i]) continue;
    const RegisterRow& row = run.graves.rows[i];
    run.problem(ProblemKind::kRowOnNoMap, std::string(kRegisterName), row.line,
                row.grave + " is on no map");
  }
  for (std::size_t i = 0; i < run.picture_used.size(); ++i) {
    if (run.picture_used[i]) continue;
    const ListedPicture& picture = run.listing.pictures[i];
    run.problem(ProblemKind::kPictureOfNoGrave, std::string(kListingName),
                picture.line, picture.name + " belongs to no grave");
  }
}

}  // namespace gravesite
