/*
 * Settles, link by link, which page the areas of a map lead to. Both entry points go through
 * read_map, which throws when the map cannot be opened or read; map_identifiers then only
 * collects, while read_area_map also reports problems and claims pages in run.page_files. That
 * table outlasts one map, so the first line to link a page owns it and the order in which maps are
 * read matters.
 */
#include "gravesite/area_map.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <variant>

#include "common/diagnostic.h"
#include "gravesite/site_links.h"
#include "web/lines.h"
#include "web/map_file.h"

namespace gravesite {

namespace {

web::MapFile read_map(const Run& run, const std::string& map) {
  const std::string path = run.options.folder + "/" + map;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw SiteError{path, common::describe_errno(errno)};
  std::string why;
  // The result is tested only after the close, so a failed read leaves no descriptor open.
  std::optional<web::MapFile> file = web::read_map_file(fd, why);
  ::close(fd);
  if (!file) throw SiteError{path, why};
  return *std::move(file);
}

}  // namespace

// Refused links are passed over in silence, and a page linked twice gives its identifier twice.
std::vector<std::string> map_identifiers(const Run& run,
                                         const std::string& map) {
  std::vector<std::string> identifiers;
  for (const web::MapArea& area : read_map(run, map).areas) {
    const auto page = page_of_link(area.href);
    if (const SitePage* site_page = std::get_if<SitePage>(&page)) {
      identifiers.push_back(site_page->identifier);
    }
  }
  return identifiers;
}

AreaMap read_area_map(Run& run, const std::string& map) {
  web::MapFile file = read_map(run, map);
  run.counts.map_lines += file.line_count;
  for (const std::size_t line : file.others) {
    run.problem(ProblemKind::kSkippedLine, map, line,
                std::string(web::kNotAreaLine));
  }
  if (file.other_count > file.others.size()) {
    run.problem(
        ProblemKind::kSkippedLine, map, 0,
        web::more_other_lines_text(file.other_count - file.others.size()));
  }
  AreaMap out;
  for (web::MapArea& area : file.areas) {
    const std::string& alt = area.alt;
    const auto page = page_of_link(area.href);
    std::optional<std::string> why_not;
    if (const std::string* refused = std::get_if<std::string>(&page)) {
      why_not = *refused;
    } else if (const SitePage& site_page = std::get<SitePage>(page);
               !run.page_files.contains(site_page.file)) {
      // A page the file system cannot hold beside those taken is refused
      // here, alone, before its file is made.
      why_not = unmakeable_page(run.page_files, site_page.file, run.page_room);
    }
    if (why_not) {
      run.problem(ProblemKind::kRefusedLink, map, area.number,
                  alt + ": the link " + area.href + " " + *why_not +
                      ": no page, and no link on the area page");
      // Cleared only after the message has quoted it. The area itself stays in the list, so the
      // indexes in area_line keep matching.
      area.href.clear();
      continue;
    }
    const SitePage& site_page = std::get<SitePage>(page);
    area.href = site_page.url;
    // try_emplace leaves an existing owner untouched, so `owner` is then the earlier line.
    const auto [owner, added] =
        run.page_files.try_emplace(site_page.file, PageOwner{map, area.number});
    if (added) {
      Grave& grave = out.graves.emplace_back();
      grave.page = site_page.url;
      grave.file = site_page.file;
      grave.identifier = site_page.identifier;
      grave.alt = alt;
      // The area's index, 2 for the third; it stays right because the vector is never resized here
      // and is moved out whole.
      grave.area_line = static_cast<std::size_t>(&area - file.areas.data());
      out.grave_lines.push_back(area.number);
    } else {
      run.problem(ProblemKind::kSharedPage, map, area.number,
                  alt + ": links " + site_page.url + " as " +
                      (owner->second.map == map
                           ? ""
                           : std::string(owner->second.map) + ":") +
                      "line " + std::to_string(owner->second.line) +
                      " does: one page");
    }
  }
  out.areas = std::move(file.areas);
  return out;
}

}  // namespace gravesite
