// gravesite/summary.h: what a run found, told on standard output.
//
// First the counts, then one line per problem naming its file and line, in
// the order of the files' names and of the lines, then where the site went:
//
//   data: 1 area (b), 36 graves on 36 map lines; 8 register rows; 7 pictures
//   listed 0 lines skipped, 0 areas without an image, 0 pages linked twice, ...
//   graves.csv:9: bb099 is on no map
//   mapb.txt:3: BB003: no row of graves.csv
//   wrote data/site: 38 pages, 6 pictures
//
// Texts from the inputs are shown with their control bytes as \xNN.
#pragma once
#include <cstddef>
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
};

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
  std::size_t pictures_listed = 0;
  std::size_t pictures_shown = 0;
  std::size_t pages = 0;  // every page written
  std::string site;       // where the site went
};

// The whole summary, lines ending in LF.
[[nodiscard]] std::string summary_text(const RunCounts& counts,
                                       std::vector<Problem> problems);

}  // namespace gravesite
