// gravesite/site_links.h: where a map link's page goes in the site, and
// the links the pages write.
//
// A map link names a grave's page relative to the area page, which stands
// at the site's root: "b/bb012a.htm" is the file b/bb012a.htm of the site.
// Which links open a page, and which page, is web::page_of_link's rule
// (web/links.h), which mapview checks maps by too: only a plain relative
// path inside the site gets a page, and none of the site's own files and
// folders (index.html, search.html, style.css, the area pages a.html to
// z.html, pictures/, images/ and the mark .gravesite).
//
// Pure functions of their arguments; never fail.
#pragma once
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

// `file`, a path in the site, as a link: every byte but the letters, the
// digits, "-", ".", "_", "~" and "/" written as %XX.
[[nodiscard]] std::string url_of(std::string_view file);

}  // namespace gravesite
