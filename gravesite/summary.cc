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

// "a, c" for the areas "ac".

std::string area_list(std::string_view letters) {
  std::string out;
  for (const char letter : letters) {
    if (!out.empty()) out += ", ";
    out += letter;
  }
  return out;
}

using Found = std::array<std::size_t, kProblemKinds>;

// How many problems of each kind there are.
Found count_kinds(const std::vector<Problem>& problems) {
  Found found{};
  for (const Problem& p : problems)
    ++found[static_cast<std::size_t>(p.kind)];
  return found;
}

// The line of what was read, then a line for each file the run made.
std::string inputs_text(const RunCounts& counts) {
  std::string out = common::shown(counts.folder) + ": " +
                    count_text(counts.letters.size(), "area", "areas");
  if (!counts.letters.empty()) out += " (" + area_list(counts.letters) + ")";
  out += ", " + count_text(counts.graves, "grave", "graves") + " on " +
         count_text(counts.map_lines, "map line", "map lines") + "; " +
         count_text(counts.register_rows, "register row", "register rows");
  if (!counts.register_form.empty()) out += " (" + counts.register_form + ")";
  out +=
      "; " +
      count_text(counts.pictures_listed, "picture listed", "pictures listed") +
      "\n";
  for (const std::string& made : counts.made)
    out += common::shown(made) + "\n";
  return out;
}

// The line of how many problems of each kind were found.
std::string kinds_text(const Found& found) {
  const auto of = [&](ProblemKind kind, std::string_view one,
                      std::string_view more) {
    return count_text(found[static_cast<std::size_t>(kind)], one, more);
  };
  return of(ProblemKind::kSkippedLine, "line skipped", "lines skipped") + ", " +
         of(ProblemKind::kNoImage, "area without an image",
            "areas without an image") +
         ", " +
         of(ProblemKind::kSharedPage, "page linked twice",
            "pages linked twice") +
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
         of(ProblemKind::kPictureMissing, "picture missing",
            "pictures missing") +
         ", " +
         of(ProblemKind::kPictureUnlisted, "picture not listed",
            "pictures not listed") +
         ", " +
         of(ProblemKind::kPictureTwice, "picture claimed twice",
            "pictures claimed twice") +
         ", " + of(ProblemKind::kStale, "stale file", "stale files") + ", " +
         of(ProblemKind::kOther, "other problem", "other problems") + "\n";
}

// `problems` kind by kind in the order of how much they matter: what could
// not be used at all first, the graves without a row, which a register
// being filled in has many of, last; in each kind by file and line.
void sort_by_weight(std::vector<Problem>& problems) {
  constexpr ProblemKind kOrder[kProblemKinds] = {
      ProblemKind::kOther,          ProblemKind::kStale,
      ProblemKind::kSkippedLine,    ProblemKind::kRefusedLink,
      ProblemKind::kSharedPage,     ProblemKind::kNoImage,
      ProblemKind::kPictureMissing, ProblemKind::kPictureUnlisted,
      ProblemKind::kPictureTwice,   ProblemKind::kPictureOfNoGrave,
      ProblemKind::kRowOnNoMap,     ProblemKind::kGraveWithoutRow};
  std::array<std::size_t, kProblemKinds> rank{};
  for (std::size_t i = 0; i < kProblemKinds; ++i) {
    rank[static_cast<std::size_t>(kOrder[i])] = i;
  }
  std::stable_sort(
      problems.begin(), problems.end(),
      [&rank](const Problem& a, const Problem& b) {
        const std::size_t ra = rank[static_cast<std::size_t>(a.kind)];
        const std::size_t rb = rank[static_cast<std::size_t>(b.kind)];
        if (ra != rb) return ra < rb;
        return a.file != b.file ? a.file < b.file : a.line < b.line;
      });
}

// A line for each of the sorted `problems`, at most 10 of a kind unless
// `verbose`, then how many more of the kind there are.
std::string problems_text(const std::vector<Problem>& problems,
                          const Found& found, bool verbose) {
  constexpr std::size_t kShownOfAKind = 10;
  std::string out;
  for (std::size_t at = 0; at < problems.size();) {
    const ProblemKind kind = problems[at].kind;
    const std::size_t of_kind = found[static_cast<std::size_t>(kind)];
    const std::size_t shown =
        verbose ? of_kind : std::min(of_kind, kShownOfAKind);
    for (std::size_t i = at; i < at + shown; ++i) {
      const Problem& p = problems[i];
      out += common::shown(p.file);
      if (p.line != 0) out += ":" + std::to_string(p.line);
      out += ": " + common::shown(p.text) + "\n";
    }
    if (shown < of_kind) {
      out += "... and " + std::to_string(of_kind - shown) +
             " more (--verbose shows all)\n";
    }
    at += of_kind;
  }
  if (problems.empty()) out += "no problems found\n";
  return out;
}

// The line of where the site went and what it holds.
std::string site_text(const RunCounts& counts) {
  std::string out = "wrote " + common::shown(counts.site) + ": " +
                    count_text(counts.pages, "page", "pages") + ", " +
                    count_text(counts.pictures_shown, "picture", "pictures");
  if (counts.changed) {
    out += "; " + count_text(*counts.changed, "file changed", "files changed");
  }
  out += "\n";
  return out;
}

}  // namespace

std::string summary_text(const RunCounts& counts, std::vector<Problem> problems,
                         bool verbose) {
  const Found found = count_kinds(problems);
  std::string out = inputs_text(counts) + kinds_text(found);
  sort_by_weight(problems);
  out += problems_text(problems, found, verbose);
  out += site_text(counts);
  return out;
}

}  // namespace gravesite
