// gravesite/area_map.h: one area's map read into the site: its area lines
// and the graves they link, in map order.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "gravesite/page_values.h"
#include "gravesite/site_run.h"
#include "web/map_file.h"

namespace gravesite {

struct AreaMap {
  // The map's areas, each href made its page's link as the site writes
  // it, or empty when the link is refused.
  std::vector<web::MapArea> areas;
  std::vector<Grave> graves;
  std::vector<std::size_t> grave_lines;  // the first line of each grave
};

// The map `map` of the data folder. Each link gets the page
// web::page_of_link gives it, when that page is not linked already (in
// this map or an earlier one); a link refused, a page linked twice and a
// line that is no area line are problems of the run; the pages taken go
// into run.page_files, which names `map` for them (so `map` must stay
// alive as long as the pages are looked up). Throws SiteError when the map
// cannot be read.
[[nodiscard]] AreaMap read_area_map(Run& run, const std::string& map);

// The identifiers of the graves whose pages the links of the map `map`
// name, before any page is made; nothing is a problem yet. Throws
// SiteError when the map cannot be read.
[[nodiscard]] std::vector<std::string> map_identifiers(const Run& run,
                                                       const std::string& map);

}  // namespace gravesite
