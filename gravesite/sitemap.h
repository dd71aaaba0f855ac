// gravesite/sitemap.h: sitemap.xml, the list of every page of the site at
// its address on the web, for search engines.
//
// Pure function; never fails.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace gravesite {

inline constexpr std::string_view kSitemapName = "sitemap.xml";

// The sitemap of the pages `pages` (each from the site's root, in URL
// form: "b/bb012a.htm") of the site at `base_url` (ending in "/"), in the
// order given: an XML declaration, a urlset and a url with its loc for
// each page, "&", "<", ">", "'" and the double quote written as
// references. Every line ends in LF.
[[nodiscard]] std::string sitemap_xml(std::string_view base_url,
                                      std::span<const std::string> pages);

}  // namespace gravesite
