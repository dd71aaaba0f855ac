// mapview/checks.h: the checks of a map's areas against one another and
// against the image they belong to.
//
// A rectangle covers the pixels from left to right and from top to bottom,
// right and bottom excluded, as an image map's rect does: 0,0,600,400 fills
// an image of 600 x 400 exactly. A browser orders the corners of an
// inverted rectangle, and so do the checks of what a rectangle covers. A
// polygon holds the pixels whose centre lies inside it (on its edge too,
// for the blank check); it lies outside or partly outside by its vertices,
// overlaps another area where the two share more than one pixel inside
// both (so plots that share an edge do not), and has no area with fewer
// than three distinct vertices.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "web/image.h"
#include "web/image_size.h"
#include "web/map_file.h"

namespace mapview {

enum class ProblemKind {
  kOutside,        // no pixel of the area's box lies in the image
  kPartlyOutside,  // some do, some do not
  kBlank,          // every pixel in it is near the image's commonest colour
  kNoArea,         // right = left or bottom = top; a polygon of fewer
                   // than three distinct vertices
  kInverted,       // right < left or bottom < top (rectangles only)
  kNotSitePage,    // its link opens no page of the site (web/links.h)
  kSharedLink,     // another area's link opens the same page
  kOverlap,        // it shares pixels with another area
};

// A problem of area number `area` (an index into the areas); for
// kSharedLink and kOverlap the first other area and how many in all.
struct Problem {
  ProblemKind kind;
  std::size_t area;
  std::size_t other = 0;
  std::size_t others = 0;
};

struct CheckResult {
  std::vector<Problem> problems;  // by area, then in the order of the kinds
  // The overlap search gave up after kMaxOverlapComparisons comparisons of
  // two rectangles, as only a map of many piled-up areas needs.
  bool overlaps_cut_short = false;
};

constexpr std::size_t kMaxOverlapComparisons = 200'000'000;

// How far each of red, green, blue and alpha of a blank pixel may lie from
// the commonest colour's.
constexpr int kBlankTolerance = 24;

// Checks the areas of `map`: against the image of `size` when given (the
// outside checks, and overlaps counted only within the image, where a click
// can land) and its `pixels` when decoded (the blank check); else against
// one another only. Rectangles that cover no pixel overlap nothing.
[[nodiscard]] CheckResult check_areas(const web::MapFile& map,
                                      std::optional<web::ImageSize> size,
                                      const web::Pixels* pixels);

// What `problem` says, without the area's own line and alt text:
// "partly outside the image (600 x 400)", "overlaps line 5 (BB005)".
[[nodiscard]] std::string describe_problem(const Problem& problem,
                                           const web::MapFile& map,
                                           std::optional<web::ImageSize> size);

// The hint that the map was made for an image of another size: when the
// areas' right edges all lie left of two thirds of the image's width or
// their bottom edges above two thirds of its height, or they reach beyond
// the image by more than a tenth of it. Nothing for no areas.
[[nodiscard]] std::optional<std::string> reach_hint(
    std::span<const web::MapArea> areas, web::ImageSize size);

}  // namespace mapview
