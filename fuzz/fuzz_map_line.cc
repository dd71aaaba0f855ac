// The map-line reader over arbitrary bytes: the lines cut from them, each
// line taken apart, its values unescaped, and the checks run over the areas
// found. A line taken apart must put itself together again from its parts,
// and its values must escape back to the bytes they were read from.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "mapview/map_checks.h"
#include "mapview/map_line.h"

namespace {

// An unescaped value written back as tovriga writes the four references.
std::string escaped(std::string_view value) {
  std::string out;
  for (const char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes = fuzz::bytes_of(data, size);
  std::vector<std::string> links;  // the areas' views point into these
  std::vector<std::string> alts;
  std::vector<mapview::AreaLine> found;
  std::string rebuilt;  // the bytes again, from the lines and their ends
  std::size_t next = 0;
  links.reserve(size);
  alts.reserve(size);
  while (const std::optional<mapview::CutLine> cut =
             mapview::cut_line(bytes, next)) {
    FUZZ_CHECK(cut->next > next && cut->next <= bytes.size());
    FUZZ_CHECK(cut->line.find('\n') == std::string_view::npos);
    rebuilt.append(cut->line);
    rebuilt.append(bytes.substr(next + cut->line.size(),
                                cut->next - next - cut->line.size()));
    next = cut->next;

    const std::optional<mapview::AreaLine> area =
        mapview::parse_area_line(cut->line);
    if (!area) continue;
    FUZZ_CHECK("<area coords=\"" + std::string(area->coords) + "\" href=\"" +
                   std::string(area->href) + "\" alt=\"" +
                   std::string(area->alt) + "\">" ==
               cut->line);
    for (const double v : {area->left, area->top, area->right, area->bottom}) {
      FUZZ_CHECK(std::isfinite(v));
    }
    links.push_back(mapview::unescape_attribute(area->href));
    alts.push_back(mapview::unescape_attribute(area->alt));
    FUZZ_CHECK(escaped(links.back()) == area->href);
    FUZZ_CHECK(escaped(alts.back()) == area->alt);
    found.push_back(*area);
  }
  FUZZ_CHECK(rebuilt == bytes);

  std::vector<mapview::Area> areas;
  for (std::size_t i = 0; i < found.size(); ++i) {
    areas.push_back({found[i].left, found[i].top, found[i].right,
                     found[i].bottom, links[i], alts[i], i + 1});
  }
  for (const std::optional<mapview::ImageSize> image :
       {std::optional<mapview::ImageSize>(),
        std::optional(mapview::ImageSize{600, 400})}) {
    const mapview::CheckResult result = mapview::check_areas(areas, image);
    for (const mapview::Problem& p : result.problems) {
      FUZZ_CHECK(p.area < areas.size());
      if (p.kind == mapview::ProblemKind::kSharedLink ||
          p.kind == mapview::ProblemKind::kOverlap) {
        FUZZ_CHECK(p.other < areas.size() && p.other != p.area);
        FUZZ_CHECK(p.others >= 1);
      }
      (void)mapview::describe_problem(p, areas, image);
    }
  }
  return 0;
}
