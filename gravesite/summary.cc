/*
 * Builds the report of a run as one string and prints nothing itself. The tallies of the second
 * line are counted here from the list of problems, while the other figures come ready in
 * RunCounts. The list is taken by value, so sorting it for the problem lines leaves the caller's
 * order alone.
 */
#include "gravesite/summary.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/diagnostic.h"

namespace gravesite {
namespace {

// Only a count of exactly 1 takes the singular, so zero reads "0 lines skipped".
std::string count_text(std::size_t count, std::string_view one,
                       std::string_view more) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : more);
}

}  // namespace

std::string summary_text(const RunCounts& counts,
                         std::vector<Problem> problems) {
  // One slot for each ProblemKind, indexed by the enumerator's value, 0 for kSkippedLine to 8 for
  // kOther. The size must grow with the enum: operator[] does not check, and a tenth kind would be
  // counted past the end.
  std::array<std::size_t, 9> found{};
  for (const Problem& p : problems)
    ++found[static_cast<std::size_t>(p.kind)];
  const auto of = [&](ProblemKind kind, std::string_view one,
                      std::string_view more) {
    return count_text(found[static_cast<std::size_t>(kind)], one, more);
  };
  // The letters hold one character for each area, so their length is the number of areas: "bcd"
  // gives "3 areas (bcd)".
  std::string out = common::shown(counts.folder) + ": " +
                    count_text(counts.letters.size(), "area", "areas");
  if (!counts.letters.empty()) out += " (" + counts.letters + ")";
  out +=
      ", " + count_text(counts.graves, "grave", "graves") + " on " +
      count_text(counts.map_lines, "map line", "map lines") + "; " +
      count_text(counts.register_rows, "register row", "register rows") + "; " +
      count_text(counts.pictures_listed, "picture listed", "pictures listed") +
      "\n";
  out +=
      of(ProblemKind::kSkippedLine, "line skipped", "lines skipped") + ", " +
      of(ProblemKind::kNoImage, "area without an image",
         "areas without an image") +
      ", " +
      of(ProblemKind::kSharedPage, "page linked twice", "pages linked twice") +
      ", " + of(ProblemKind::kRefusedLink, "link refused", "links refused") +
      ", " +
      of(ProblemKind::kRowOnNoMap, "register row on no map",
         "register rows on no map") +
      ", " +
      of(ProblemKind::kGraveWithoutRow, "grave without a register row",
         "graves without a register row") +
      ", " +
      of(ProblemKind::kPictureOfNoGrave, "picture of no grave",
         "pictures of no grave") +
      ", " +
      of(ProblemKind::kPictureMissing, "picture missing", "pictures missing") +
      ", " + of(ProblemKind::kOther, "other problem", "other problems") + "\n";
  std::stable_sort(
      problems.begin(), problems.end(), [](const Problem& a, const Problem& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
      });
  for (const Problem& p : problems) {
    out += common::shown(p.file);
    // Without a line number the file's name is followed directly by the text, as in "mapb.txt:
    // ...".
    if (p.line != 0) out += ":" + std::to_string(p.line);
    out += ": " + common::shown(p.text) + "\n";
  }
  if (problems.empty()) out += "no problems found\n";
  out += "wrote " + common::shown(counts.site) + ": " +
         count_text(counts.pages, "page", "pages") + ", " +
         count_text(counts.pictures_shown, "picture", "pictures") + "\n";
  return out;
}

}  // namespace gravesite
