/*
 * Turns a link into the file it opens or a reason for refusal, and writes names back as links.
 * page_of_link first cleans the text as a browser would, then splits it, then decodes each part,
 * and only then judges the parts. That order matters, since an escape can spell a dot or a slash.
 * The two encoders escape "%" itself, so one decoding gives the original bytes back.
 */
#include "web/links.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

#include "common/texts.h"

namespace web {
namespace {

constexpr std::size_t kMaxName = 255;  // bytes of one name on Linux

bool is_slash(char byte) {
  return byte == '/' || byte == '\\';
}

// `link` as a browser reads it before it resolves it: "java\tscript:" is
// a scheme to it and " /x" an absolute path.
std::string as_read(std::string_view link) {
  std::string read(link);
  std::erase_if(read, [](char byte) {
    return byte == '\t' || byte == '\n' || byte == '\r';
  });
  const auto is_edge = [](char byte) {
    // Compared unsigned: where char is signed, the bytes from 128 up would be negative and UTF-8
    // letters at the ends would be dropped.
    return static_cast<unsigned char>(byte) <= ' ';
  };
  const auto first = std::find_if_not(read.begin(), read.end(), is_edge);
  const auto last =
      std::find_if_not(read.rbegin(), read.rend(), is_edge).base();
  // In a text of blanks alone `first` is the end and `last` the beginning, which gives an empty
  // string.
  return first < last ? std::string(first, last) : std::string();
}

// `part` with each %XX made its byte.
std::string decoded(std::string_view part) {
  std::string out;
  for (std::size_t i = 0; i < part.size(); ++i) {
    // An escape needs two digits after the "%", so "%4" at the end stays as it is. Output is not
    // decoded again: "%%41" becomes "%A".
    const int high = part[i] == '%' && i + 2 < part.size()
                         ? common::hex_value(part[i + 1])
                         : -1;
    const int low = high >= 0 ? common::hex_value(part[i + 2]) : -1;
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
  constexpr std::string_view kOwn[] = {
      "index.html", "search.html", "style.css", "sitemap.xml",
      "pictures",   "images",      kSiteMark};
  if (std::ranges::find(kOwn, first) != std::end(kOwn)) return true;
  // One letter and ".html" make six bytes: "b.html" is taken, "bb.html" is free.
  return first.size() == 6 && first[0] >= 'a' && first[0] <= 'z' &&
         first.substr(1) == ".html";
}

}  // namespace

std::variant<LinkedPage, RefusedLink> page_of_link(std::string_view link) {
  const std::string read = as_read(link);
  const auto slash = std::find_if(read.begin(), read.end(), is_slash);
  // Without a slash the whole text is searched for ":". In "b/x.htm:y" the colon comes after the
  // slash and is allowed.
  if (read.empty() || slash == read.begin() ||
      std::find(read.begin(), slash, ':') != slash) {
    return RefusedLink{"leads out of the site"};
  }
  std::vector<std::string> parts;
  for (std::size_t start = 0, i = 0; i <= read.size(); ++i) {
    // The extra pass at i == size() closes the last part, so "b/" gives "b" and an empty part.
    if (i < read.size() && !is_slash(read[i])) continue;
    parts.push_back(decoded(std::string_view(read).substr(start, i - start)));
    start = i + 1;
  }
  // Every ".." first: a browser resolves it whatever else the link holds.
  if (std::ranges::find(parts, "..") != parts.end()) {
    return RefusedLink{"leads out of the site"};
  }
  LinkedPage page;
  for (const std::string& part : parts) {
    if (part.empty() || part == ".") {
      return RefusedLink{"is no plain path of a file"};
    }
    if (part.find('/') != std::string::npos ||
        part.find('\0') != std::string::npos || part.size() > kMaxName) {
      return RefusedLink{"names no file that can be made"};
    }
    if (!page.file.empty()) page.file += '/';
    page.file += part;
  }
  if (is_own_file(parts.front())) {
    return RefusedLink{"would replace the site's own " + parts.front()};
  }
  return page;
}

std::string encoded_link(std::string_view link) {
  std::string out;
  out.reserve(link.size());
  for (const char c : link) {
    const auto byte = static_cast<unsigned char>(c);
    // "/" is left alone, as it separates folders.
    if (byte < 32 || byte == 127 || byte == '#' || byte == '%' || byte == '?' ||
        byte == '\\') {
      out += {'%', common::hex_digit(byte >> 4u), common::hex_digit(byte)};
    } else {
      out += c;
    }
  }
  return out;
}

std::string link_of_path(std::string_view path) {
  std::string link;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
        c == '~' || c == '/') {
      link += c;
    } else {
      link += {'%', common::hex_digit(byte >> 4u), common::hex_digit(byte)};
    }
  }
  return link;
}

}  // namespace web
