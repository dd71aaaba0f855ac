/*
 * Decides which file of the site a link stands for, or gives the reason it can have none.
 * page_of_link trims the link, checks that it stays in the site, splits it into parts and decodes
 * each, then refuses parts that cannot be file names and paths that collide with the site's own
 * files. What is left becomes the file, the identifier and the URL of a SitePage.
 */
#include "gravesite/site_links.h"

#include <cstddef>
#include <vector>

#include "web/links.h"

namespace gravesite {
namespace {

constexpr std::size_t kMaxName = 255;  // bytes of one name on Linux

int hex_value(char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

// `part` with each %XX made its byte.
std::string decoded(std::string_view part) {
  std::string out;
  for (std::size_t i = 0; i < part.size(); ++i) {
    // An escape needs two hex digits after the percent sign: "%41" gives 4 * 16 + 1 = 65, "A".
    // Otherwise the sign is kept as it stands, as in "100%" or "%4".
    const int high =
        part[i] == '%' && i + 2 < part.size() ? hex_value(part[i + 1]) : -1;
    const int low = high >= 0 ? hex_value(part[i + 2]) : -1;
    if (low < 0) {
      out += part[i];
      continue;
    }
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

bool is_own_file(std::string_view first) {
  for (const std::string_view own :
       {"index.html", "search.html", "style.css", "pictures", "images"}) {
    if (first == own) return true;
  }
  if (first == kSiteMark) return true;
  // One small letter and ".html", such as "b.html".
  return first.size() == 6 && first[0] >= 'a' && first[0] <= 'z' &&
         first.substr(1) == ".html";
}

}  // namespace

std::variant<SitePage, std::string> page_of_link(std::string_view href) {
  // A browser drops the blanks around a link before it follows it.
  while (href.starts_with(' '))
    href.remove_prefix(1);
  while (href.ends_with(' '))
    href.remove_suffix(1);
  if (!web::is_site_link(href)) return "leads out of the site";
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Runs one step past the end so that the last part is pushed too; parts therefore holds at least
  // one entry. Backslashes split as well, since browsers read them as slashes in web addresses.
  for (std::size_t i = 0; i <= href.size(); ++i) {
    if (i < href.size() && href[i] != '/' && href[i] != '\\') continue;
    // Decoding comes after splitting, so "a%2Fb" stays one part holding a slash and is refused
    // below instead of turning into two folders.
    parts.push_back(decoded(href.substr(start, i - start)));
    start = i + 1;
  }
  SitePage page;
  for (const std::string& part : parts) {
    // Empty parts come from a doubled slash or one at either end, as in "a//b" or "a/".
    if (part.empty() || part == ".") return "is no plain path of a file";
    if (part.find('/') != std::string::npos ||
        part.find('\0') != std::string::npos || part.size() > kMaxName) {
      return "names no file that can be made";
    }
    if (!page.file.empty()) page.file += '/';
    page.file += part;
  }
  // The first part alone is compared: "index.html" and "pictures/x.html" are refused,
  // "x/index.html" is not.
  if (is_own_file(parts.front())) {
    return "would replace the site's own " + parts.front();
  }
  const std::string& name = parts.back();
  // "bb012a.html" gives bb012a and "a.b.html" gives a.b; a name whose one dot comes first, such as
  // ".x", is kept whole so that the identifier is not empty.
  const std::size_t dot = name.rfind('.');
  page.identifier =
      dot == 0 || dot == std::string::npos ? name : name.substr(0, dot);
  // Built from the decoded path, so different spellings of one link, such as "%61.txt" and
  // "a.txt", get the same URL.
  page.url = url_of(page.file);
  return page;
}

std::string url_of(std::string_view file) {
  return web::link_of_path(file);
}

}  // namespace gravesite
