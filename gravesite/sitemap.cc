/*
 * Builds the sitemap in one string, passing both halves of each address through the same escaper
 * before they enter the XML.
 */
#include "gravesite/sitemap.h"

namespace gravesite {
namespace {

// One pass over the input, so the "&" of a reference just written is not escaped again: "a&b"
// gives "a&amp;b".
void add_escaped(std::string& out, std::string_view text) {
  for (const char c : text) {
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
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

std::string sitemap_xml(std::string_view base_url,
                        std::span<const std::string> pages) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
  for (const std::string& page : pages) {
    out += "<url><loc>";
    add_escaped(out, base_url);
    add_escaped(out, page);
    out += "</loc></url>\n";
  }
  return out + "</urlset>\n";
}

}  // namespace gravesite
