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
    const std::size_t coords_end = line.find('"', 14);
    FUZZ_CHECK(coords_end != std::string::npos);
    FUZZ_CHECK("<area coords=\"" + line.substr(14, coords_end - 14) +
                   "\" href=\"" + common::escaped_html(href) + "\" alt=\"" +
                   common::escaped_html(a.alt) + "\">" ==
               line);
    for (const double v : {a.left, a.top, a.right, a.bottom}) {
      FUZZ_CHECK(std::isfinite(v));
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
