// web/links.h: the one rule from a link to the page it opens, the encoding
// tovriga writes links in, and how a path of the site is written as a link.
//
// A link here is an href value whose HTML references are already bytes
// (web/map_file.h reads them so); its %XX escapes are still in it. Pure
// functions of their arguments; never fail.
#pragma once
#include <string>
#include <string_view>
#include <variant>

namespace web {

// The file that marks a folder as a site gravesite made, so that it may
// replace it.
inline constexpr std::string_view kSiteMark = ".gravesite";

// A page of the site that a link opens.
struct LinkedPage {
  std::string file;  // from the site's root, %XX decoded: "b/bb012a.htm"
};

// Why a link opens no page of the site: a text for a person, to stand
// after the link ("leads out of the site").
struct RefusedLink {
  std::string why;
};

// The page that `link` opens, relative to a page at the site's root, as a
// browser resolves it: the tabs, LFs and CRs taken out, the control bytes
// and blanks at its start and end dropped, "/" and "\" both separating
// folders, each %XX of a part decoded into its byte, the case kept. Two
// links open one page exactly when their files are equal: "b/a b.htm" and
// "b/a%20b.htm", "b/%C3%A9.htm" and "b/\xC3\xA9.htm", "%4a", "%4A" and
// "J". Refused, with a reason:
// - a link with a scheme (a ":" before its first "/" or "\": "javascript:",
//   "http:", a drive "C:"), an absolute or network path (starting with "/"
//   or "\"), or a part ".." (also as %2E): "leads out of the site";
// - an empty or "." part ("b//x.htm", "./x.htm"): "is no plain path of a
//   file";
// - a part that holds a "/" or a NUL once decoded, or has more than 255
//   bytes: "names no file that can be made";
// - a first part that is one of the site's own files and folders
//   (index.html, search.html, style.css, sitemap.xml, the area pages a.html
//   to z.html, pictures, images, and kSiteMark): "would replace the
//   site's own NAME".
[[nodiscard]] std::variant<LinkedPage, RefusedLink> page_of_link(
    std::string_view link);

// `link` as tovriga writes it into a map: the bytes that would change which
// page it opens (0 to 31, 127, "#", "%", "?" and "\") as % and two
// upper-case hexadecimal digits; every other byte, 128 to 255 included, as
// it is.
[[nodiscard]] std::string encoded_link(std::string_view link);

// `path` as a link: each byte but the letters, the digits, "-", ".", "_",
// "~" and "/" as %XX with upper-case hex digits.
[[nodiscard]] std::string link_of_path(std::string_view path);

}  // namespace web
