// mapview/map_checks.h: the checks of a map's areas against one another and
// against the image they belong to.
//
// A rectangle covers the pixels from left to right and from top to bottom,
// right and bottom excluded, as an image map's rect does: 0,0,600,400 fills
// an image of 600 x 400 exactly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mapview {

// One area as the checks see it. The views stay valid while the checks and
// the descriptions run.
struct Area {
  double left;
  double top;
  double right;
  double bottom;
  std::string_view link;  // unescaped: two areas name one page when equal
  std::string_view alt;   // unescaped
  std::size_t line;       // its line number in the map file, from 1
};

struct ImageSize {
  std::int64_t width;
  std::int64_t height;
};

enum class ProblemKind {
  kOutside,        // no pixel of the rectangle lies in the image
  kPartlyOutside,  // some do, some do not
  kNoArea,         // right = left or bottom = top, and not inverted
  kInverted,       // right < left or bottom < top
  kSharedLink,     // another area has the same link
  kOverlap,        // the rectangle shares pixels with another area's
};

// A problem of area number `area` (an index into the areas checked).
// `other` is the first other area involved (by index) for kSharedLink and
// kOverlap, and `others` how many other areas are involved in all.
struct Problem {
  ProblemKind kind;
  std::size_t area;
  std::size_t other = 0;
  std::size_t others = 0;
};

struct CheckResult {
  std::vector<Problem> problems;  // by area, then in the order of the kinds
  // The overlap search gave up: `kMaxOverlapComparisons` rectangle pairs
  // were compared, as only a map of many piled-up areas needs.
  bool overlaps_cut_short = false;
};

// Pairs of rectangles the overlap search compares at most.
constexpr std::size_t kMaxOverlapComparisons = 200'000'000;

// Checks `areas`: against the image when `image` is given (the outside
// checks, and overlaps counted only within the image, where a click can
// land), else against one another only. Rectangles with no area or inverted
// overlap nothing.
[[nodiscard]] CheckResult check_areas(std::span<const Area> areas,
                                      std::optional<ImageSize> image);

// What `problem` says, without the area's own line and alt text:
// "partly outside the image (600 x 400)", "overlaps line 5 (BB005)".
[[nodiscard]] std::string describe_problem(const Problem& problem,
                                           std::span<const Area> areas,
                                           std::optional<ImageSize> image);

}  // namespace mapview
