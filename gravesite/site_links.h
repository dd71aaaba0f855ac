// gravesite/site_links.h: where a map link's page goes in the site, and
// the links the pages write.
//
// A map link names a grave's page relative to the area page, which stands
// at the site's root: "b/bb012a.htm" is the file b/bb012a.htm of the site.
// Which links open a page, and which page, is web::page_of_link's rule
// (web/links.h), which mapview checks maps by too: only a plain relative
// path inside the site gets a page, and none of the site's own files and
// folders (index.html, search.html, style.css, sitemap.xml, the area pages
// a.html to z.html, pictures/, images/ and the mark .gravesite).
//
// Pure functions of their arguments; never fail.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace gravesite {

struct SitePage {
  std::string file;        // in the site, %XX decoded: "b/bb012a.htm"
  std::string url;         // the same as every page links it
  std::string identifier;  // the file's name less its extension: "bb012a"
};

// The page that `href` (a map link, its references unescaped) names, or
// why it gets none: a text for the summary, after the link.
[[nodiscard]] std::variant<SitePage, std::string> page_of_link(
    std::string_view href);

// Where a page is linked from first: the summary names it for the others.
struct PageOwner {
  // "mapb.txt", or the register for a grave on no map: a name that lives
  // as long as the pages taken (a map's name held for the run).
  std::string_view map;
  std::size_t line = 0;
};

// The pages a run has taken so far, by file ("b/bb012a.htm"), in byte
// order.
using PageFiles = std::map<std::string, PageOwner, std::less<>>;

// Why the page `file` (a SitePage's file) cannot be made beside the pages
// of `taken`, a text for the summary after the link, or nothing when it
// can: "names no file that can be made: " and
// - "b/x.htm is a page, not a folder" when a folder of `file` is a page
//   taken ("b/x.htm/y.htm" after "b/x.htm", "b/bb001.htm" after "b");
// - "it is the folder of the page b/x.htm/y.htm" when a page taken lies
//   in it ("b" after "b/bb001.htm");
// - "its path has 4267 bytes, more than the 4000 the site's folder
//   leaves" when `file` is longer than `room` (page_path_room).
// A `file` taken already is one page for two links, not this function's
// concern: nothing.
[[nodiscard]] std::optional<std::string> unmakeable_page(const PageFiles& taken,
                                                         std::string_view file,
                                                         std::size_t room);

// The most bytes a page's path may have in the site folder `root` (as it
// is opened): PATH_MAX less `root`, a slash and the NUL; 0 when `root`
// leaves none.
[[nodiscard]] std::size_t page_path_room(std::string_view root);

// `file`, a path in the site, as a link: every byte but the letters, the
// digits, "-", ".", "_", "~" and "/" written as %XX.
[[nodiscard]] std::string url_of(std::string_view file);

}  // namespace gravesite
