#include "web/links.h"

#include <cstddef>

namespace web {
namespace {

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
  std::string read;
  for (const char byte : link) {
    if (byte != '\t' && byte != '\n' && byte != '\r') read += byte;
  }
  const auto is_edge = [](char byte) {
    return static_cast<unsigned char>(byte) <= ' ';
  };
  std::size_t start = 0;
  std::size_t end = read.size();
  while (start < end && is_edge(read[start]))
    ++start;
  while (end > start && is_edge(read[end - 1]))
    --end;
  if (start == end) return false;
  const std::string path =
      normal_link(std::string_view(read).substr(start, end - start));
  const std::size_t slash = path.find_first_of("/\\");
  if (slash == 0 || path.find(':') < slash) return false;
  std::size_t part = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    if (path.compare(part, i - part, "..") == 0) return false;
    part = i + 1;
  }
  return true;
}

std::string normal_link(std::string_view link) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(link.size());
  for (std::size_t i = 0; i < link.size(); ++i) {
    const int high =
        link[i] == '%' && i + 2 < link.size() ? hex_value(link[i + 1]) : -1;
    const int low = high >= 0 ? hex_value(link[i + 2]) : -1;
    if (low < 0) {
      out += link[i];
      continue;
    }
    const auto byte = static_cast<char>(high * 16 + low);
    if (needs_no_escape(byte)) {
      out += byte;
    } else {
      out += '%';
      out += kHex[high];
      out += kHex[low];
    }
    i += 2;
  }
  return out;
}

}  // namespace web
