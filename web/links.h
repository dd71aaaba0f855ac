// web/links.h: which links lead to a page of the site, how a path is
// written as a link, and the one spelling of a link under which two
// spellings of one page compare equal.
//
// A link here is an href value whose HTML references are already bytes
// (web/map_file.h reads them so); its %XX escapes are still in it. Pure
// functions of their argument; never fail.
#pragma once
#include <string>
#include <string_view>

namespace web {

// True when `link` names a page of the site, relative to the page it stands
// on: it is not empty, has no scheme (no ":" before its first "/" or "\":
// not "javascript:", "data:", "http:" nor a drive "C:"), is no absolute or
// network path (it starts with no "/" or "\"), and no part of it between
// slashes or backslashes is "..", plainly or as %2E. It is judged as a
// browser reads it: with the tabs, LFs and CRs taken out and the control
// bytes and blanks at its start and end dropped.
[[nodiscard]] bool is_site_link(std::string_view link);

// `path` as a link: each byte but the letters, the digits, "-", ".", "_",
// "~" and "/" as %XX with upper-case hex digits.
[[nodiscard]] std::string link_of_path(std::string_view path);

// `link` in its normal form: each %XX that stands for a letter, a digit,
// "-", ".", "_" or "~" is that byte, and every other %XX has upper-case hex
// digits. Two links name one page when their normal forms are equal: "%4a"
// and "%4A", "%41" and "A". The form is `link` itself when it holds no %;
// else it is made in `respelt`, which the view then shows.
[[nodiscard]] std::string_view normal_link(std::string_view link,
                                           std::string& respelt);

}  // namespace web
