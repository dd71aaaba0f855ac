// mapview/summary.h: what a run found, as lines for a person: written to
// standard output and shown at the top of the page.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mapview/checks.h"
#include "web/map_file.h"

namespace mapview {

// One problem found: "mapb.txt:12: B012: " and "partly outside the image
// (600 x 400)", of area number `area` or of the map itself.
struct ProblemLine {
  std::string prefix;
  std::string text;
  std::size_t line;                      // in the map; 0 for the whole map
  std::optional<std::size_t> area = {};  // nothing for a line that is no area
};

struct Summary {
  std::vector<std::string> lines;     // what was read, the counts, notes
  std::vector<ProblemLine> problems;  // in line order
};

// The summary of `checks` of `map` (named as the user named it) against
// the image named `image_name` (nothing for the blank canvas) of `size`.
[[nodiscard]] Summary summarise(std::string_view map_name,
                                const web::MapFile& map,
                                std::optional<std::string_view> image_name,
                                web::ImageSize size, const CheckResult& checks);

}  // namespace mapview
