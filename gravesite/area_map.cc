#include "gravesite/area_map.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <variant>

#include "gravesite/site_links.h"
#include "web/map_file.h"

namespace gravesite {

AreaMap read_area_map(Run& run, const std::string& map) {
  const std::string path = run.options.folder + "/" + map;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw SiteError{path, std::strerror(errno)};
  std::string why;
  const std::optional<web::MapFile> file = web::read_map_file(fd, why);
  ::close(fd);
  if (!file) throw SiteError{path, why};
  run.counts.map_lines += file->line_count;
  for (const std::size_t line : file->others) {
    run.problem(ProblemKind::kSkippedLine, map, line,
                "not an area line, skipped");
  }
  if (file->other_count > file->others.size()) {
    run.problem(ProblemKind::kSkippedLine, map, 0,
                std::to_string(file->other_count - file->others.size()) +
                    " more lines that are no area lines, skipped");
  }
  AreaMap out;
  for (const web::MapArea& area : file->areas) {
    // The line as written begins <area coords=" and its coordinates run
    // to the next double quote.
    const std::string_view line = file->text_of(area.line);
    const std::size_t from = line.find('"') + 1;
    const std::string alt(file->text_of(area.alt));
    const std::string href(file->text_of(area.href));
    MapArea shown_area{
        std::string(line.substr(from, line.find('"', from) - from)),
        area.left,
        area.top,
        area.right,
        area.bottom,
        "",
        alt};
    const auto page = page_of_link(href);
    if (const std::string* why_not = std::get_if<std::string>(&page)) {
      run.problem(ProblemKind::kRefusedLink, map, area.number,
                  alt + ": the link " + href + " " + *why_not +
                      ": no page, and no link on the area page");
    } else {
      const SitePage& site_page = std::get<SitePage>(page);
      shown_area.href = site_page.url;
      const auto [owner, added] =
          run.pages.try_emplace(site_page.file, PageOwner{map, area.number});
      if (added) {
        Grave& grave = out.graves.emplace_back();
        grave.page = site_page.url;
        grave.file = site_page.file;
        grave.identifier = site_page.identifier;
        grave.alt = alt;
        out.grave_lines.push_back(area.number);
      } else {
        run.problem(
            ProblemKind::kSharedPage, map, area.number,
            alt + ": links " + site_page.url + " as " +
                (owner->second.map == map ? "" : owner->second.map + ":") +
                "line " + std::to_string(owner->second.line) +
                " does: one page");
      }
    }
    out.areas.push_back(std::move(shown_area));
  }
  return out;
}

}  // namespace gravesite
