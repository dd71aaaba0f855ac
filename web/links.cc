/*
 * Judges whether a link stays inside the site and turns paths into links. is_site_link cleans a
 * copy of the link, has normal_link make escaped dots plain, and then checks scheme, start and
 * parts. Both link writers share needs_no_escape and kHex, so what link_of_path returns is already
 * in normal form.
 */
#include "web/links.h"

#include <algorithm>
#include <cstddef>

namespace web {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int hex_value(char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

bool needs_no_escape(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
         byte == '_' || byte == '~';
}

}  // namespace

bool is_site_link(std::string_view link) {
  // A browser drops these before it reads a URL, so "java\tscript:" is a
  // scheme to it and " /x" an absolute path.
  std::string read(link);
  std::erase_if(read, [](char byte) {
    return byte == '\t' || byte == '\n' || byte == '\r';
  });
  const auto is_edge = [](char byte) {
    // Where char is signed, bytes from 128 up are negative; without the cast they would be dropped
    // as blanks.
    return static_cast<unsigned char>(byte) <= ' ';
  };
  const auto first = std::find_if_not(read.begin(), read.end(), is_edge);
  const auto last =
      std::find_if_not(read.rbegin(), read.rend(), is_edge).base();
  // With nothing but blanks the searches cross: `first` is the end, `last` the beginning.
  if (first >= last) return false;
  // `path` may view `read` or `respelt`, so both must outlive the checks.
  std::string respelt;
  const std::string_view path =
      normal_link(std::string_view(first, last), respelt);
  const auto is_slash = [](char byte) { return byte == '/' || byte == '\\'; };
  const auto slash = std::find_if(path.begin(), path.end(), is_slash);
  if (slash == path.begin() || std::find(path.begin(), slash, ':') != slash) {
    return false;
  }
  // The ++ steps over the slash at `stop`; "b/" thus ends with an empty part, which is allowed.
  for (auto part = path.begin();; ++part) {
    const auto stop = std::find_if(part, path.end(), is_slash);
    if (std::string_view(part, stop) == "..") return false;
    if (stop == path.end()) return true;
    part = stop;
  }
}

std::string link_of_path(std::string_view path) {
  std::string link;
  for (const char byte : path) {
    if (needs_no_escape(byte) || byte == '/') {
      link += byte;
    } else {
      // Unsigned before the shift, or the index could be negative: byte C3 gives 12 and 3, "%C3".
      const auto high = static_cast<unsigned char>(byte) >> 4;
      link += {'%', kHex[high], kHex[byte & 15]};
    }
  }
  return link;
}

std::string_view normal_link(std::string_view link, std::string& respelt) {
  std::size_t i = link.find('%');
  if (i == std::string_view::npos) return link;
  respelt.assign(link.substr(0, i));
  for (; i < link.size(); ++i) {
    const int high =
        link[i] == '%' && i + 2 < link.size() ? hex_value(link[i + 1]) : -1;
    const int low = high >= 0 ? hex_value(link[i + 2]) : -1;
    // A % without two hex digits stands for itself, and reading resumes one byte on: "%%41"
    // becomes "%A".
    if (low < 0) {
      respelt += link[i];
      continue;
    }
    const auto byte = static_cast<char>(high * 16 + low);
    respelt += needs_no_escape(byte) ? std::string(1, byte)
                                     : std::string{'%', kHex[high], kHex[low]};
    // The loop's own ++i passes the third byte. Output is not read again, so "%2541" stays as it
    // is.
    i += 2;
  }
  return respelt;
}

}  // namespace web
