// mapview/page.h: the HTML page that shows a map's areas over their image.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "mapview/checks.h"
#include "mapview/summary.h"
#include "web/image.h"
#include "web/map_file.h"
#include "web/output_file.h"

namespace mapview {

// The picture of the page: the image embedded as a data: URL, or by its
// `link` when there is one.
struct PagePicture {
  std::string_view name;  // as named on the command line: the alt text
  web::ImageType type;
  std::string_view bytes;  // of the image file
  std::string link;        // a URL relative to the page, for --link-image
};

struct PageContent {
  std::string_view map_name;  // as named on the command line
  const web::MapFile& map;
  std::optional<PagePicture> picture;  // nothing for the blank canvas
  web::ImageSize size;                 // of the image or the canvas
  const CheckResult& checks;
  const Summary& summary;
};

// Writes the page to `out`: the summary; the picture; the map element with
// each area line as written, but that of an area whose link the checks
// found to be no page of the site with its href renamed data-href, so that
// it is shown but leads nowhere; the table. Control bytes show as U+FFFD.
void write_page(web::OutputFile& out, const PageContent& page);

}  // namespace mapview
