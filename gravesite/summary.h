// gravesite/summary.h: what a run found, told on standard output.
//
// First the counts and the files the run made in the data folder, then the
// problems, each naming its file and line: kind by kind in the order of how
// much they matter, in each kind by file and line, at most 10 lines of a
// kind unless every line is asked for; then where the site went:
//
//   data: 2 areas (b, c), 36 graves on 36 map lines; 8 register rows; ...
//   made mapb.txt from b.dxf: 36 areas
//   0 lines skipped, 0 areas without an image, 0 pages linked twice, ...
//   graves.csv:9: bb099 is on no map
//   mapb.txt:3: BB003: no row of graves.csv
//   wrote data/site: 38 pages, 6 pictures; 3 files changed
//
// Texts from the inputs are shown with their control bytes as \xNN.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace gravesite {

enum class ProblemKind {
  kSkippedLine,       // a map line that is no area line
  kNoImage,           // an area without an image, or with a bad one
  kSharedPage,        // an area line linking a page another one links
  kRefusedLink,       // a link that gets no page
  kRowOnNoMap,        // a register row whose grave is on no map
  kGraveWithoutRow,   // a grave on a map without a register row
  kPictureOfNoGrave,  // a listed picture that belongs to no grave
  kPictureMissing,    // a listed picture of a grave not in the folder
  kOther,             // a register or listing line not used, a bad picture
  kPictureUnlisted,   // a picture in the folder that the listing lacks
  kPictureTwice,      // a picture that two graves claim
  kStale,             // a file made from others that changed since
};
inline constexpr std::size_t kProblemKinds = 12;

struct Problem {
  ProblemKind kind = ProblemKind::kOther;
  std::string file;      // its name in the data folder: "mapb.txt"
  std::size_t line = 0;  // 0: the file as a whole
  std::string text;
};

struct RunCounts {
  std::string folder;      // as given
  std::string letters;     // of the areas: "bcd"
  std::size_t graves = 0;  // pages of graves
  std::size_t map_lines = 0;
  std::size_t register_rows = 0;
  std::string register_form;  // "separated by ';', read as Windows-1252"
  std::size_t pictures_listed = 0;
  std::size_t pictures_shown = 0;
  std::size_t pages = 0;  // every page written
  // The files of the site whose bytes are not the old site's; nothing
  // when there was no old site.
  std::optional<std::size_t> changed;
  std::string site;               // where the site went
  std::vector<std::string> made;  // "made mapb.txt from b.dxf: 36 areas"
};

// The whole summary, lines ending in LF; every problem line when `verbose`,
// else at most 10 of each kind and a line saying how many more there are.
[[nodiscard]] std::string summary_text(const RunCounts& counts,
                                       std::vector<Problem> problems,
                                       bool verbose);

}  // namespace gravesite
