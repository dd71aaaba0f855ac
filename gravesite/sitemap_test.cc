/*
 * Compares whole sitemaps byte for byte, so a change in page order, line ends or escaping fails.
 */
#include "gravesite/sitemap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gravesite {
namespace {

TEST(SitemapXml, EveryPageAtTheBaseEscaped) {
  // "%3F" is already in URL form and must come out unchanged; encoding it again would give
  // "%253F".
  const std::vector<std::string> pages = {"index.html", "b/bb012a.htm",
                                          "b/x%3Fy.htm"};
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
      "<url><loc>https://example.org/a&amp;b/index.html</loc></url>\n"
      "<url><loc>https://example.org/a&amp;b/b/bb012a.htm</loc></url>\n"
      "<url><loc>https://example.org/a&amp;b/b/x%3Fy.htm</loc></url>\n"
      "</urlset>\n",
      sitemap_xml("https://example.org/a&b/", pages));
  // With no pages the loop adds nothing, yet the urlset is still opened and closed.
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
      "</urlset>\n",
      sitemap_xml("http://x/", {}));
}

}  // namespace
}  // namespace gravesite
