// gravesite/contents.h: what the pages show besides the maps: the register
// rows and the pictures of each grave, and each area's image, put in the
// site as they are first shown.
//
// A file that cannot be read or written throws SiteError; everything else
// that is wrong is a problem of the run.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "gravesite/page_values.h"
#include "gravesite/site_run.h"

namespace gravesite {

// The register and the picture listing, when the folder holds them, and
// the pictures the listing lacks. A register that cannot be read or that
// names no grave throws SiteError.
void read_lists(Run& run);

// The path of the file `name` in `files` (FolderFiles::find); each other
// file whose name differs only in case is a problem of the run, once.
[[nodiscard]] std::optional<std::string> find_file(Run& run,
                                                   const FolderFiles& files,
                                                   std::string_view name);

// The register rows and the pictures of `grave`, the first area line of
// which is `line` of `map`.
void find_contents(Run& run, Grave& grave, std::string_view map,
                   std::size_t line);

// The image of area `letter`, placed in images/, or nothing (a problem of
// `map`).
[[nodiscard]] std::optional<ShownPicture> area_image(Run& run, char letter,
                                                     const std::string& map);

// The register rows and the listed pictures that no grave took, as
// problems.
void note_unused(Run& run);

}  // namespace gravesite
