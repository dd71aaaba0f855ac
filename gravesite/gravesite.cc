#include "gravesite/gravesite.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "common/diagnostic.h"
#include "common/texts.h"
#include "common/writer.h"
#include "gravesite/area_map.h"
#include "gravesite/contents.h"
#include "gravesite/made_files.h"
#include "gravesite/options.h"
#include "gravesite/page_text.h"
#include "gravesite/page_values.h"
#include "gravesite/search_values.h"
#include "gravesite/site_error.h"
#include "gravesite/site_links.h"
#include "gravesite/site_run.h"
#include "gravesite/sitemap.h"
#include "gravesite/templates.h"
#include "web/canvas.h"
#include "web/links.h"
#include "web/output_file.h"

namespace gravesite {
namespace {

// The statuses this code returns itself; 2 is missing here because it comes by way of usage_error.
constexpr int kWritten = 0;
constexpr int kFileFailed = 1;
constexpr int kProblemsFound = 3;

// One area's map in the data folder.
struct MapName {
  char letter;
  std::string map;  // its file name in the data folder
};

// The page `kind` rendered with `values` as the file `file` of the site,
// written as it is rendered.
void write_page(Run& run, std::string_view file, PageKind kind,
                const Values& values) {
  SiteWriter::Page page(*run.writer, file);
  run.templates.render(kind, values, page);
  page.finish();
}

// The length of the start of `text` up to its last ASCII byte, which is
// never part of a longer UTF-8 character: escaped apart from the rest, it
// cuts no character in two.
std::size_t whole_characters(std::string_view text) {
  const auto last = std::find_if(text.rbegin(), text.rend(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80u;
  });
  return static_cast<std::size_t>(text.rend() - last);
}

// The pages of area `letter`, made from its map `map`: every grave's, then
// the area's own; its rows of search.html are added to `search_rows`.
AreaInfo make_area(Run& run, const MapName& name, PageOut& search_rows) {
  AreaInfo area;
  const char letter = name.letter;
  const std::string& map = name.map;
  area.letter = letter;
  area.image = area_image(run, letter, map);
  AreaMap read = read_area_map(run, map);
  area.canvas = area.image ? area.image->size : web::blank_canvas(read.areas);
  area.graves = read.graves.size();
  for (std::size_t i = 0; i < read.graves.size(); ++i) {
    find_contents(run, read.graves[i], map, read.grave_lines[i]);
  }
  for (std::size_t i = 0; i < read.graves.size(); ++i) {
    write_page(
        run, read.graves[i].file, PageKind::kGrave,
        grave_values(run.site, area, read.areas, read.graves, i, run.graves));
  }
  write_page(run, area_page(letter), PageKind::kArea,
             area_values(run.site, area, read.areas, read.graves, run.graves));
  run.templates.render(PageKind::kSearchRows,
                       search_rows_values(area, read.graves, run.graves),
                       search_rows);
  run.counts.graves += read.graves.size();
  run.counts.pages += read.graves.size() + 1;
  return area;
}

// Every map of the data folder, a to z, and the identifiers of every grave
// they link: a picture stays with the grave whose identifier it is,
// whichever map that grave is on. The maps are read again, one at a time,
// as their pages are made.
std::vector<MapName> find_maps(Run& run) {
  std::vector<MapName> maps;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const std::string wanted = "map" + std::string(1, letter) + ".txt";
    const std::optional<std::string> path = find_file(run, run.files, wanted);
    if (!path) continue;
    std::string map = path->substr(path->rfind('/') + 1);
    for (std::string& identifier : map_identifiers(run, map)) {
      run.identifiers.insert(std::move(identifier));
    }
    maps.push_back({letter, std::move(map)});
    run.counts.letters += letter;
  }
  return maps;
}

// The graves that register rows name and no map does, each once, in the
// order of their first rows, with a page of their own in unmapped/. Their
// files are taken before the maps' pages, which are checked against them.
std::vector<Grave> graves_on_no_map(Run& run) {
  // A page's name stays well below the 255 bytes of a file name.
  constexpr std::size_t kNameBytes = 200;
  std::vector<Grave> graves;
  for (const RegisterRow& row : run.graves.rows) {
    if (run.identifiers.contains(row.grave)) continue;
    run.identifiers.insert(row.grave);
    // The page's name keeps letters, digits, "-" and "_" of the first
    // kNameBytes bytes; two graves whose names differ elsewhere get a
    // number after it.
    std::string name;
    for (const char c : row.grave.substr(0, kNameBytes)) {
      const bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
      name += kept ? c : '_';
    }
    std::string file = "unmapped/" + name + ".htm";
    for (int n = 2; run.page_files.contains(file); ++n) {
      file = "unmapped/" + name + "-" + std::to_string(n) + ".htm";
    }
    run.page_files.try_emplace(file, PageOwner{kRegisterName, row.line});
    Grave& grave = graves.emplace_back();
    grave.file = file;
    grave.page = url_of(file);
    grave.identifier = row.grave;
    grave.alt = common::upper_case(row.grave);
  }
  return graves;
}

// The pages of the graves on no map; their rows of search.html are added
// to `search_rows`. Each row is a problem still: no map shows it.
void make_on_no_map(Run& run, std::vector<Grave>& graves,
                    PageOut& search_rows) {
  for (Grave& grave : graves) {
    const std::vector<std::size_t> rows = run.graves.rows_of(grave.identifier);
    for (const std::size_t row : rows) {
      run.problem(ProblemKind::kRowOnNoMap, std::string(kRegisterName),
                  run.graves.rows[row].line,
                  grave.identifier + " is on no map");
    }
    find_contents(run, grave, kRegisterName,
                  run.graves.rows[rows.front()].line);
  }
  for (std::size_t i = 0; i < graves.size(); ++i) {
    write_page(run, graves[i].file, PageKind::kGrave,
               grave_on_no_map_values(run.site, graves, i, run.graves));
  }
  run.templates.render(PageKind::kSearchRows,
                       search_rows_on_no_map_values(graves, run.graves),
                       search_rows);
  run.counts.pages += graves.size();
}

// sitemap.xml: the index, the search, the area pages and every grave's
// page (those on no map too), in that order, the graves' by their paths.
// No grave's page can be sitemap.xml: the links refuse the site's own
// files.
void write_sitemap(Run& run, std::span<const AreaInfo> areas) {
  std::vector<std::string> pages = {"index.html", "search.html"};
  for (const AreaInfo& area : areas)
    pages.push_back(area_page(area.letter));
  std::vector<std::string> graves;
  for (const auto& [file, owner] : run.page_files)
    graves.push_back(url_of(file));
  std::sort(graves.begin(), graves.end());
  pages.insert(pages.end(), graves.begin(), graves.end());
  run.writer->write(kSitemapName, sitemap_xml(run.options.base_url, pages));
}

// A text no template and no value holds: "<gravesite-rows-", 32 random hex
// digits and ">", so that {{rows}} writes it escaped.
std::string rows_marker() {
  unsigned char bytes[16] = {};
  if (::getrandom(bytes, sizeof bytes, 0) !=
      static_cast<ssize_t>(sizeof bytes)) {
    throw SiteError{std::string(kUsage.name), common::describe_errno(errno)};
  }
  std::string marker = "<gravesite-rows-";
  for (const unsigned char byte : bytes) {
    marker += common::hex_digit(byte >> 4u);
    marker += common::hex_digit(byte);
  }
  return marker + ">";
}

// search.html, with `rows` where its template puts them (as they stand
// for {{{rows}}}, escaped for {{rows}}). The template is rendered with a
// marker for the rows, which then take its place, read back from their
// file: the rows of every grave, the bulk of the site's largest page, are
// never held whole.
void write_search_page(Run& run, ScratchFile& rows) {
  const std::string marker = rows_marker();
  const std::string escaped_marker = escape_for_page(marker);
  std::string frame;
  run.templates.render(PageKind::kSearch,
                       search_values(run.site, run.graves, marker), frame);
  SiteWriter::Page page(*run.writer, "search.html");
  const std::string_view text = frame;
  for (std::size_t at = 0;;) {
    const std::size_t raw = text.find(marker, at);
    const std::size_t escaped = text.find(escaped_marker, at);
    const std::size_t next = std::min(raw, escaped);
    page.append(
        text.substr(at, next == std::string_view::npos ? next : next - at));
    if (next == std::string_view::npos) break;
    if (next == raw) {
      rows.read_back([&page](std::string_view block) { page.append(block); });
      at = raw + marker.size();
      continue;
    }
    // Escaped block by block, a character cut at a block's end is kept
    // for the next, so that it is escaped whole.
    std::string cut;
    rows.read_back([&](std::string_view block) {
      cut.append(block);
      const std::size_t whole = whole_characters(cut);
      page.append(escape_for_page(std::string_view(cut).substr(0, whole)));
      cut.erase(0, whole);
    });
    page.append(escape_for_page(cut));
    at = escaped + escaped_marker.size();
  }
  page.finish();
}

// Every page of the site, into the output folder.
void make_site(Run& run, const std::string& root) {
  const std::vector<MapName> maps = find_maps(run);
  std::vector<Grave> on_no_map = graves_on_no_map(run);
  struct stat old_site {};
  const bool has_old_site =
      ::stat((run.options.output + "/" + std::string(web::kSiteMark)).c_str(),
             &old_site) == 0;
  run.writer.emplace(root, has_old_site ? run.options.output : std::string(),
                     run.options.output);
  run.copies.emplace(cache_folder_of(run.options.output),
                     run.listing.pictures.size());
  run.writer->write(web::kSiteMark,
                    format_state("A site made by " + run.site.generator +
                                     "; the next run replaces this folder.\n",
                                 run.made));
  run.writer->write(kStylesheetName, run.templates.stylesheet());
  ScratchFile search_rows(root, run.options.output + "/search.html");
  std::vector<AreaInfo> areas;
  for (const MapName& map : maps) {
    areas.push_back(make_area(run, map, search_rows));
  }
  make_on_no_map(run, on_no_map, search_rows);
  write_search_page(run, search_rows);
  write_page(run, "index.html", PageKind::kIndex,
             index_values(run.site, areas, on_no_map, run.graves));
  run.counts.pages += 2;
  if (has_old_site) run.counts.changed = run.writer->changed();
  if (!run.options.base_url.empty()) write_sitemap(run, areas);
  run.copies->finish();
  note_unused(run);
}

// The run's one way out with a site: its summary written and flushed,
// then the new site put in the place of the old one, so that a standard
// output that fails leaves the old site as it was (dropping `out` removes
// the new one). Once finish() gives 0 nothing is left that can fail.
// Gives the exit status.
int commit_site_and_summary(web::OutputFolder& out, const Options& options,
                            const std::string& summary, bool problems) {
  errno = 0;
  if (!common::write_all(1, summary)) {
    common::print_error(
        kUsage.name, "cannot write the summary: " +
                         common::describe_errno(errno != 0 ? errno : ENOSPC));
    return kFileFailed;
  }
  if (const int error = out.finish(); error != 0) {
    throw SiteError{options.output, common::describe_errno(error)};
  }
  return options.strict && problems ? kProblemsFound : kWritten;
}

// The files in the folder of --templates that no page takes, a keeper's
// misnamed template ("grave.htm") among them: each a problem of the run.
void note_unknown_templates(Run& run) {
  if (!run.options.templates) return;
  const std::string& folder = *run.options.templates;
  for (const std::string& name : unknown_template_files(folder)) {
    run.problem(ProblemKind::kOther, folder + "/" + name, 0,
                "no page takes this file of --templates");
  }
}

// The files the data folder lacks, the site made beside its place, and
// then the site and its summary committed.
int make_site_in_place(Run& run) {
  const Options& options = run.options;
  if (const std::optional<std::string> state = read_file_if_there(
          options.output + "/" + std::string(web::kSiteMark))) {
    run.old_made = parse_state(*state);
  }
  make_missing(run);
  read_lists(run);
  note_unknown_templates(run);
  web::OutputFolder out;
  if (const int error = out.open(options.output); error != 0) {
    throw SiteError{options.output, common::describe_errno(error)};
  }
  run.page_room = page_path_room(out.path());
  make_site(run, out.path());
  run.counts.folder = options.folder;
  run.counts.site = options.output;
  const bool problems = !run.problems.empty();
  const std::string summary =
      summary_text(run.counts, std::move(run.problems), options.verbose);
  return commit_site_and_summary(out, options, summary, problems);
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
  try {
    // The data folder is listed and the templates read before the place
    // is checked: a folder that cannot be read is status 1.
    Run site_run(options);
    if (const std::optional<int> status = check_site_place(options)) {
      return *status;
    }
    return make_site_in_place(site_run);
  } catch (const SiteError& error) {
    return file_error(error);
  } catch (const StepError& error) {
    (void)common::write_all(2, error.lines);
    return kFileFailed;
  } catch (const UsageError& error) {
    return common::refuse_command_line(kUsage, error.message);
  } catch (const std::bad_alloc&) {
    return file_error({std::string(kUsage.name), "out of memory"});
  }
}

}  // namespace gravesite
