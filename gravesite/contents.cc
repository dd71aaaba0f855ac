#include "gravesite/contents.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "common/diagnostic.h"
#include "common/texts.h"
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
  if (fd < 0) throw SiteError{path, common::describe_errno(errno)};
  web::ImageError error;
  const std::optional<web::ImageInfo> info = web::read_image_info(fd, error);
  ::close(fd);
  if (!info) {
    if (error.fault == web::ImageFault::kUnreadable) {
      throw SiteError{path, common::describe_errno(error.error)};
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
  const std::optional<std::string> path =
      find_file(run, run.pictures, listed.name);
  if (!path) {
    if (!run.no_picture_there) {
      run.problem(ProblemKind::kPictureMissing, std::string(kListingName),
                  listed.line,
                  listed.name + " is not in " + run.options.pictures);
    }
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

// The register, when the folder holds one. One that cannot be read, or
// that names no grave, ends the run: a site without its names is no site.
void read_register_file(Run& run) {
  std::optional<std::string> path = find_file(run, run.files, kRegisterName);
  if (!path) path = run.files.find_any(kRegisterName);
  if (!path) return;
  run.graves = read_register(read_whole_file(*path, kMaxRegisterBytes));
  if (!run.graves.names_graves) {
    throw SiteError{*path,
                    "no column is named grave (with a comma, a semicolon or "
                    "a tab between the fields of the first row)"};
  }
  run.has_register = true;
  // Moved: a register of a million rows may hold a note on each.
  for (Note& note : run.graves.notes) {
    run.problem(ProblemKind::kOther, std::string(kRegisterName), note.line,
                std::move(note.text));
  }
  std::vector<Note>().swap(run.graves.notes);
  std::string& form = run.counts.register_form;
  if (run.graves.separator == ';') form = "separated by ';'";
  if (run.graves.separator == '\t') form = "separated by tabs";
  if (run.graves.windows_1252) {
    form += std::string(form.empty() ? "" : ", ") + "read as Windows-1252";
  }
}

// A JPEG picture of the pictures' folder that the listing does not hold;
// the area images of a data folder that holds its pictures are none.
void note_unlisted(Run& run) {
  const bool in_data_folder = run.options.pictures == run.options.folder;
  for (const std::string& name : run.pictures.names()) {
    if (!common::lowers_to(name.size() >= 4
                               ? std::string_view(name).substr(name.size() - 4)
                               : std::string_view(),
                           ".jpg")) {
      continue;
    }
    if (in_data_folder && name.size() == 5) continue;
    if (run.listing.find(name)) continue;
    run.problem(ProblemKind::kPictureUnlisted, name, 0,
                "a picture in " + run.options.pictures + " that " +
                    std::string(kListingName) + " does not list: not shown");
  }
}

}  // namespace

std::optional<std::string> find_file(Run& run, const FolderFiles& files,
                                     std::string_view name) {
  std::optional<std::string> path = files.find(name);
  if (!path) return path;
  const std::string used = path->substr(path->rfind('/') + 1);
  for (const std::string& other : files.passed_over(name)) {
    if (!run.told_passed_over.insert(files.folder() + "/" + other).second) {
      continue;
    }
    run.problem(ProblemKind::kOther, other, 0,
                "not used: its name differs from " + used +
                    " only in case, and " + used + " is used");
  }
  return path;
}

void read_lists(Run& run) {
  read_register_file(run);
  if (const auto path = find_file(run, run.files, kListingName)) {
    run.listing = read_picture_list(read_whole_file(*path));
    for (const Note& note : run.listing.notes) {
      run.problem(ProblemKind::kOther, std::string(kListingName), note.line,
                  note.text);
    }
  }
  // When no listed picture is in the folder looked in, the pictures are
  // most likely elsewhere: one line says where they were looked for.
  run.no_picture_there =
      !run.listing.pictures.empty() &&
      std::none_of(run.listing.pictures.begin(), run.listing.pictures.end(),
                   [&run](const ListedPicture& picture) {
                     return run.pictures.find(picture.name).has_value();
                   });
  if (run.no_picture_there) {
    run.problem(ProblemKind::kPictureMissing, std::string(kListingName), 0,
                "none of its " + std::to_string(run.listing.pictures.size()) +
                    " pictures is in " + run.options.pictures +
                    "; name their folder with --pictures");
  }
  note_unlisted(run);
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
    const ListedPicture& listed = run.listing.pictures[view];
    const std::string_view stem =
        std::string_view(listed.name).substr(0, listed.name.size() - 4);
    // A view that is another grave's own picture stays with that grave.
    if (run.identifiers.contains(std::string(stem))) {
      run.problem(ProblemKind::kPictureTwice, std::string(kListingName),
                  listed.line,
                  listed.name + ": the picture of grave " + std::string(stem) +
                      " and view " + listed.name[listed.name.size() - 5] +
                      " of grave " + grave.identifier + "; shown as " +
                      std::string(stem) + "'s picture alone");
      continue;
    }
    if (std::optional<ShownPicture> shown_view =
            listed_picture(run, view, true)) {
      shown_view->letter = listed.name[listed.name.size() - 5];
      grave.views.push_back(*shown_view);
    }
  }
}

// The area's image, placed in images/, or nothing (a problem).
std::optional<ShownPicture> area_image(Run& run, char letter,
                                       const std::string& map) {
  for (const std::string_view extension : {".png", ".jpg", ".jpeg", ".gif"}) {
    const std::string name = std::string(1, letter) + std::string(extension);
    const std::optional<std::string> path = find_file(run, run.files, name);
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
