#include "gravesite/gravesite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "common/diagnostic.h"
#include "common/writer.h"
#include "gravesite/area_map.h"
#include "gravesite/contents.h"
#include "gravesite/options.h"
#include "gravesite/page_values.h"
#include "gravesite/site_error.h"
#include "gravesite/site_links.h"
#include "gravesite/site_run.h"
#include "gravesite/sitemap.h"
#include "web/canvas.h"
#include "web/links.h"
#include "web/output_file.h"

namespace gravesite {
namespace {

constexpr int kWritten = 0;
constexpr int kFileFailed = 1;
constexpr int kProblemsFound = 3;

// The pages of area `letter`: every grave's, then the area's own; its rows
// of search.html are added to `search_rows`.
AreaInfo make_area(Run& run, char letter, const std::string& map,
                   std::string& search_rows) {
  AreaInfo area;
  area.letter = letter;
  area.image = area_image(run, letter, map);
  AreaMap read = read_area_map(run, map);
  area.canvas = area.image ? area.image->size : web::blank_canvas(read.areas);
  area.graves = read.graves.size();
  for (std::size_t i = 0; i < read.graves.size(); ++i) {
    find_contents(run, read.graves[i], map, read.grave_lines[i]);
  }
  std::string page;
  for (std::size_t i = 0; i < read.graves.size(); ++i) {
    page.clear();
    run.templates.render(
        PageKind::kGrave,
        grave_values(run.site, area, read.areas, read.graves, i, run.graves),
        page);
    run.writer->write(read.graves[i].file, page);
  }
  page.clear();
  run.templates.render(
      PageKind::kArea,
      area_values(run.site, area, read.areas, read.graves, run.graves), page);
  run.writer->write(area_page(letter), page);
  run.templates.render(PageKind::kSearchRows,
                       search_rows_values(area, read.graves, run.graves),
                       search_rows);
  run.counts.graves += read.graves.size();
  run.counts.pages += read.graves.size() + 1;
  return area;
}

// sitemap.xml: the index, the search, the area pages and every grave's
// page, in that order, the graves' by their paths.
void write_sitemap(Run& run, std::span<const AreaInfo> areas) {
  if (run.pages.contains(std::string(kSitemapName))) {
    const PageOwner& owner = run.pages.at(std::string(kSitemapName));
    run.problem(ProblemKind::kOther, owner.map, owner.line,
                "a grave's page is sitemap.xml: no sitemap written");
    return;
  }
  std::vector<std::string> pages = {"index.html", "search.html"};
  for (const AreaInfo& area : areas)
    pages.push_back(area_page(area.letter));
  std::vector<std::string> graves;
  for (const auto& [file, owner] : run.pages)
    graves.push_back(url_of(file));
  std::sort(graves.begin(), graves.end());
  pages.insert(pages.end(), graves.begin(), graves.end());
  run.writer->write(kSitemapName, sitemap_xml(run.options.base_url, pages));
}

// Every page of the site, into the output folder.
void make_site(Run& run, const std::string& root) {
  run.writer.emplace(root);
  run.copies.emplace(cache_folder_of(run.options.output),
                     run.listing.pictures.size());
  run.writer->write(web::kSiteMark,
                    "A site made by " + run.site.generator +
                        "; the next run replaces this folder.\n");
  run.writer->write(kStylesheetName, run.templates.stylesheet());
  std::string search_rows;
  std::vector<AreaInfo> areas;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const std::string wanted = "map" + std::string(1, letter) + ".txt";
    const std::optional<std::string> path = run.files.find(wanted);
    if (!path) continue;
    const std::string map = path->substr(path->rfind('/') + 1);
    areas.push_back(make_area(run, letter, map, search_rows));
    run.counts.letters += letter;
  }
  std::string page;
  run.templates.render(PageKind::kSearch,
                       search_values(run.site, run.graves, search_rows), page);
  run.writer->write("search.html", page);
  page.clear();
  run.templates.render(PageKind::kIndex, index_values(run.site, areas), page);
  run.writer->write("index.html", page);
  run.counts.pages += 2;
  if (!run.options.base_url.empty()) write_sitemap(run, areas);
  run.copies->finish();
  note_unused(run);
}

// The site made in its place, and the summary of the run.
std::string make_site_in_place(Run& run, bool& problems) {
  const Options& options = run.options;
  read_lists(run);
  web::OutputFolder out;
  if (const int error = out.open(options.output); error != 0) {
    throw SiteError{options.output, std::strerror(error)};
  }
  make_site(run, out.path());
  if (const int error = out.finish(); error != 0) {
    throw SiteError{options.output, std::strerror(error)};
  }
  run.counts.folder = options.folder;
  run.counts.site = options.output;
  problems = !run.problems.empty();
  return summary_text(run.counts, std::move(run.problems));
}

int file_error(const SiteError& error) {
  common::print_error(kUsage.name, error.file, error.why);
  return kFileFailed;
}

}  // namespace

int run(const common::CommandLine& line) {
  const std::variant<Options, int> read = options_of(line);
  if (const int* status = std::get_if<int>(&read)) return *status;
  const Options& options = std::get<Options>(read);
  std::string summary;
  bool problems = false;
  try {
    // The data folder is listed and the templates read before the place
    // is checked: a folder that cannot be read is status 1.
    Run site_run(options);
    if (const std::optional<int> status = check_site_place(options)) {
      return *status;
    }
    summary = make_site_in_place(site_run, problems);
  } catch (const SiteError& error) {
    return file_error(error);
  } catch (const std::bad_alloc&) {
    return file_error({std::string(kUsage.name), "out of memory"});
  }
  if (!common::write_all(1, summary)) {
    common::print_error(
        kUsage.name,
        "cannot write the summary: " +
            std::string(std::strerror(errno != 0 ? errno : ENOSPC)));
    return kFileFailed;
  }
  return options.strict && problems ? kProblemsFound : kWritten;
}

}  // namespace gravesite
