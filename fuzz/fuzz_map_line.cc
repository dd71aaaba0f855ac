// The map-file reader over arbitrary bytes: every line is an area or is
// counted as none, each area line puts itself together again from its
// parts, the page its link opens is opened by that page's own link, and the
// checks and the summary run over the areas found, with and without an image.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/diagnostic.h"
#include "common/html.h"
#include "fuzz/fuzz_support.h"
#include "mapview/checks.h"
#include "mapview/summary.h"
#include "web/links.h"
#include "web/map_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes = fuzz::bytes_of(data, size);
  const web::MapFile map = web::parse_map(bytes);
  FUZZ_CHECK(map.areas.size() + map.other_count == map.line_count);
  FUZZ_CHECK(map.others.size() ==
             std::min(map.other_count, web::kListedOthers));
  std::size_t last = 0;
  for (const web::MapArea& a : map.areas) {
    FUZZ_CHECK(a.number > last && a.number <= map.line_count);
    last = a.number;
    const std::string line(a.line);
    const std::string_view href = a.href;
    FUZZ_CHECK(line.find('\n') == std::string::npos);
    const std::string opening = web::is_polygon(a)
                                    ? "<area shape=\"poly\" coords=\""
                                    : "<area coords=\"";
    const std::size_t at = opening.size();
    const std::size_t coords_end = line.find('"', at);
    FUZZ_CHECK(coords_end != std::string::npos);
    FUZZ_CHECK(line.substr(at, coords_end - at) == a.coords);
    FUZZ_CHECK(opening + line.substr(at, coords_end - at) + "\" href=\"" +
                   common::escaped_html(href) + "\" alt=\"" +
                   common::escaped_html(a.alt) + "\">" ==
               line);
    for (const double v : {a.left, a.top, a.right, a.bottom}) {
      FUZZ_CHECK(std::isfinite(v));
    }
    const std::vector<double> vertices = web::polygon_of(a);
    FUZZ_CHECK(vertices.size() % 2 == 0 &&
               vertices.empty() != web::is_polygon(a));
    for (std::size_t k = 0; k < vertices.size(); k += 2) {
      FUZZ_CHECK(a.left <= vertices[k] && vertices[k] <= a.right);
      FUZZ_CHECK(a.top <= vertices[k + 1] && vertices[k + 1] <= a.bottom);
    }
    // The page a link opens is opened by that page's own link too.
    const auto linked = web::page_of_link(href);
    if (const auto* page = std::get_if<web::LinkedPage>(&linked)) {
      const auto again = web::page_of_link(web::link_of_path(page->file));
      FUZZ_CHECK(std::holds_alternative<web::LinkedPage>(again) &&
                 std::get<web::LinkedPage>(again).file == page->file);
    }
  }

  for (const std::optional<web::ImageSize> image :
       {std::optional<web::ImageSize>(),
        std::optional(web::ImageSize{600, 400})}) {
    const mapview::CheckResult result =
        mapview::check_areas(map, image, nullptr);
    for (const mapview::Problem& p : result.problems) {
      FUZZ_CHECK(p.area < map.areas.size());
      if (p.kind == mapview::ProblemKind::kSharedLink ||
          p.kind == mapview::ProblemKind::kOverlap) {
        FUZZ_CHECK(p.other < map.areas.size() && p.other != p.area);
        FUZZ_CHECK(p.others >= 1);
      }
    }
    const mapview::Summary summary = mapview::summarise(
        "map.txt", map,
        image ? std::optional<std::string_view>("b.png") : std::nullopt,
        image.value_or(web::ImageSize{200, 100}), result);
    for (const mapview::ProblemLine& p : summary.problems) {
      for (const char c : common::shown(p.prefix + p.text)) {
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 32 && c != 127);
      }
    }
  }
  return 0;
}
