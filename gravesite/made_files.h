// gravesite/made_files.h: the files of the data folder that gravesite
// makes from others when they are missing or stale: the image <a>.png of
// each drawing <a>.dxf whose area has no image, through area-image's
// procedure, then the map map<a>.txt of each drawing, through tovriga's,
// and the picture listing (picdata.txt, orient.txt, orientm.txt) of the
// pictures' folder, through make-picdata's, peldra2's and talven's: the
// same bytes the programs write.
//
// A file is made again, when stale (an image or a map older than its
// drawing, a map older than the image drawn in this run; a listing older
// than a picture, or lacking one), only while its bytes are those
// gravesite last wrote there, as the site's state file keeps their hashes;
// a file changed by hand is used as it stands, a problem of the run. An
// image gravesite did not draw is never drawn again, --remake or not. Every
// file is written whole or not at all: into a temporary name in the data
// folder, then renamed.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "gravesite/site_run.h"

namespace gravesite {

// What the state file keeps: the hash of each file gravesite wrote into the
// data folder, by its name there.
using MadeHashes = std::map<std::string, std::uint64_t>;  // as in Run

// The hash the state file keeps of `bytes` (64-bit FNV-1a): it tells a
// file that changed from one that did not, and protects nothing.
[[nodiscard]] std::uint64_t hash_of(std::string_view bytes);

// The state file's bytes: its first line, then "made HASH NAME" for each
// file; and the hashes read back from such bytes (lines of another form
// are passed over).
[[nodiscard]] std::string format_state(std::string_view first_line,
                                       const MadeHashes& made);
[[nodiscard]] MadeHashes parse_state(std::string_view bytes);

// Makes the images, the maps and the listing that are missing or stale, or
// all of them with --remake (of the images, those gravesite drew), and lists
// the data folder again when it made any. Says what it made in the summary's
// counts and what it did not remake among the problems. Throws StepError for a
// drawing or a listing that cannot be made, SiteError for a file that cannot be
// written, UsageError for a map to make without --digits.
void make_missing(Run& run);

}  // namespace gravesite
