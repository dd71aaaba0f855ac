/*
 * Reads and parses all templates once, in the constructor, and afterwards only renders them. A
 * PageKind's value is the position of its template in pages_ and of its origin in sources_, which
 * ties the constructor's loop to render(). Failures on both paths throw a SiteError that names
 * where the template came from.
 */
#include "gravesite/templates.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "gravesite/page_text.h"
#include "gravesite/site_files.h"

namespace gravesite {
namespace {

// Must list the kinds in the order of the enum, because the constructor appends in this order and
// render() indexes by the enumerator's value.
constexpr PageKind kKinds[] = {PageKind::kIndex, PageKind::kArea,
                               PageKind::kGrave, PageKind::kSearch,
                               PageKind::kSearchRows};

// An unknown name gives an empty view, which the caller cannot tell from an empty built-in file.
std::string_view builtin(std::string_view name) {
  for (std::size_t i = 0; i < kBuiltinFileCount; ++i) {
    if (kBuiltinFiles[i].name == name) return kBuiltinFiles[i].text;
  }
  return {};
}

}  // namespace

std::string_view template_name(PageKind kind) {
  switch (kind) {
    case PageKind::kIndex:
      return "index.html";
    case PageKind::kArea:
      return "area.html";
    case PageKind::kGrave:
      return "grave.html";
    case PageKind::kSearch:
      return "search.html";
    case PageKind::kSearchRows:
      return "search-rows.html";
  }
  return {};
}

Templates::Templates(const std::optional<std::string>& folder) {
  // A folder that is missing would leave every built-in template in place
  // without a word.
  struct stat info {};
  if (folder && ::stat(folder->c_str(), &info) != 0) {
    throw SiteError{*folder, std::strerror(errno)};
  }
  // `info` is filled only when a folder was given, so the test of `folder` has to come first. The
  // stat() succeeded here and left no errno to report, hence the fixed ENOTDIR.
  if (folder && !S_ISDIR(info.st_mode)) {
    throw SiteError{*folder, std::strerror(ENOTDIR)};
  }
  // Sets `source` to the path before reading, and to the built-in name only once the folder turns
  // out not to hold the file.
  const auto load = [&](std::string_view name, std::string& source) {
    if (folder) {
      source = *folder + "/" + std::string(name);
      if (std::optional<std::string> own = read_file_if_there(source))
        return *own;
    }
    source = "the built-in " + std::string(name);
    return std::string(builtin(name));
  };
  for (const PageKind kind : kKinds) {
    // Both references serve this pass only: the next emplace_back may move the elements.
    std::string& source = sources_.emplace_back();
    kainjow::mustache::mustache& page =
        pages_.emplace_back(load(template_name(kind), source));
    if (!page.is_valid()) throw SiteError{source, page.error_message()};
    page.set_custom_escape(escape_for_page);
  }
  // The stylesheet is taken as it stands, not parsed as a template, so no later message needs its
  // origin.
  std::string ignored;
  stylesheet_ = load(kStylesheetName, ignored);
}

void Templates::render(PageKind kind, const kainjow::mustache::data& values,
                       std::string& out) {
  const auto at = static_cast<std::size_t>(kind);
  kainjow::mustache::mustache& page = pages_[at];
  page.render(values, [&out](const std::string& text) { out += text; });
  // Asked again after rendering, since the library records a failure instead of throwing it. Text
  // rendered up to then may already be in `out`.
  if (!page.is_valid()) throw SiteError{sources_[at], page.error_message()};
}

}  // namespace gravesite
