// gravesite/templates.h: the templates the pages are made from, and the
// stylesheet.
//
// Every page of the site is a Mustache template rendered with the values
// of gravesite/page_values.h: the built-in ones, or the site keeper's own,
// a file of the same name in the folder of --templates, each of which
// replaces its built-in one. Every value written with {{name}} is escaped
// by escape_for_page (gravesite/page_text.h), so it stays text in an
// element and between double or single quotes of an attribute.
//
// A template is a file a keeper is handed, so none can crash, hang or
// fill memory: its file must be a regular one of at most 1 MiB, read
// without blocking; its sections may nest 64 deep; it may hold no partial
// ({{>name}}); and a render that repeats a list inside itself, or makes
// more lookups than any real page needs, stops with an error.
#pragma once
#include <cstddef>
#include <cstdint>
#include <kainjow/mustache.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gravesite/page_out.h"
#include "gravesite/site_error.h"
#include "gravesite/values.h"

namespace gravesite {

enum class PageKind { kIndex, kArea, kGrave, kSearch, kSearchRows };

// The template file of each page: index.html, area.html, grave.html,
// search.html, search-rows.html; and the stylesheet's, style.css.
[[nodiscard]] std::string_view template_name(PageKind kind);
inline constexpr std::string_view kStylesheetName = "style.css";

inline constexpr std::uint64_t kMaxTemplateBytes = 1 << 20;
inline constexpr std::size_t kMaxNesting = 64;
// The most values looked up (and list items entered) for one page: far
// more than the page of a grave with a million register rows needs.
inline constexpr std::uint64_t kMaxLookups = std::uint64_t{1} << 26;

// `text`, the template read from `source` (a path, or "the built-in
// NAME"), parsed. Throws SiteError naming "SOURCE:LINE" (the line of the
// tag at fault, from 1) when it does not parse: a tag or a section not
// closed, a section closed that is not open or under another name, a
// delimiter tag that sets no delimiters, a partial, or sections nested
// deeper than kMaxNesting.
[[nodiscard]] kainjow::mustache::mustache parse_template(
    const std::string& source, const std::string& text);

// Appends `page`, parsed by parse_template, rendered with `values` to
// `out`, each item of a list of Values::put_list made as it is entered.
// Throws SiteError{source, why} when a section repeats a list inside an
// item of that list, when the render makes more than `lookups` lookups,
// or when the template fails as it is rendered.
void render_template(kainjow::mustache::mustache& page,
                     const std::string& source, const Values& values,
                     PageOut& out, std::uint64_t lookups = kMaxLookups);

// The names of the entries of `folder` that are neither a page's template
// nor the stylesheet, in byte order: files a keeper put there that no page
// takes ("grave.htm", "notes.txt"). Throws SiteError when the folder
// cannot be listed.
[[nodiscard]] std::vector<std::string> unknown_template_files(
    const std::string& folder);

class Templates {
 public:
  // The built-in templates and stylesheet, each replaced by the file of
  // its name in `folder` when one is given and holds it. Throws SiteError
  // for a folder or file that cannot be read, a file that is not a regular
  // one or is larger than kMaxTemplateBytes, or a template that does not
  // parse (parse_template).
  explicit Templates(const std::optional<std::string>& folder);

  // Appends the page `kind` rendered with `values` to `out`. Throws
  // SiteError when the template fails while it is rendered
  // (render_template).
  void render(PageKind kind, const Values& values, PageOut& out);
  void render(PageKind kind, const Values& values, std::string& out) {
    TextOut text(out);
    render(kind, values, text);
  }

  [[nodiscard]] const std::string& stylesheet() const {
    return stylesheet_;
  }

 private:
  std::vector<kainjow::mustache::mustache> pages_;  // by PageKind
  std::vector<std::string> sources_;  // where each came from, for messages
  std::string stylesheet_;
};

// The built-in files, as embedded at build time.
struct BuiltinFile {
  std::string_view name;
  std::string_view text;
};
extern const BuiltinFile kBuiltinFiles[];
extern const std::size_t kBuiltinFileCount;

}  // namespace gravesite
