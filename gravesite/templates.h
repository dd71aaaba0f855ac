// gravesite/templates.h: the templates the pages are made from, and the
// stylesheet.
//
// Every page of the site is a Mustache template rendered with the values
// of gravesite/page_values.h: the built-in ones, or the site keeper's own,
// a file of the same name in the folder of --templates, each of which
// replaces its built-in one. Every value written with {{name}} is escaped
// by escape_for_page (gravesite/page_text.h).
#pragma once
#include <cstddef>
#include <kainjow/mustache.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gravesite/site_error.h"

namespace gravesite {

enum class PageKind { kIndex, kArea, kGrave, kSearch, kSearchRows };

// The template file of each page: index.html, area.html, grave.html,
// search.html, search-rows.html; and the stylesheet's, style.css.
[[nodiscard]] std::string_view template_name(PageKind kind);
inline constexpr std::string_view kStylesheetName = "style.css";

class Templates {
 public:
  // The built-in templates and stylesheet, each replaced by the file of
  // its name in `folder` when one is given and holds it. Throws SiteError
  // for a file that cannot be read, or a template that does not parse.
  explicit Templates(const std::optional<std::string>& folder);

  // Appends the page `kind` rendered with `values` to `out`. Throws
  // SiteError when the template fails while it is rendered.
  void render(PageKind kind, const kainjow::mustache::data& values,
              std::string& out);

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
