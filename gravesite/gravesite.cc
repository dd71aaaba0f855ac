#include "gravesite/gravesite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "common/command_line.h"
#include "common/diagnostic.h"
#include "common/version.h"
#include "common/writer.h"
#include "gravesite/page_values.h"
#include "gravesite/pictures.h"
#include "gravesite/register.h"
#include "gravesite/site_files.h"
#include "gravesite/site_links.h"
#include "gravesite/summary.h"
#include "gravesite/templates.h"
#include "web/image.h"
#include "web/links.h"
#include "web/map_file.h"
#include "web/output_file.h"

namespace gravesite {
namespace {

constexpr int kWritten = 0;
constexpr int kFileFailed = 1;
constexpr int kProblemsFound = 3;

constexpr std::string_view kRegisterName = "graves.csv";
constexpr std::string_view kListingName = "orientm.txt";

constexpr common::Option kOptions[] = {
    {"output", true, 'o'},
    {"title",        true     },
    {"templates",        true},
    {"strict",        false        },
};

constexpr common::ProgramUsage kUsage = {
    "gravesite", "[OPTION]... FOLDER",
    "Make every page of a burial ground's web site from the data folder\n"
    "FOLDER: the maps map<a>.txt, the area images <a>.png (.jpg, .jpeg,\n"
    ".gif), the marked picture listing orientm.txt with its pictures, and\n"
    "the register graves.csv; and check them.\n"
    "\n"
    "  -o, --output=DIR     write the site to DIR (default FOLDER/site)\n"
    "      --title=TEXT     the site's title (default \"Graves\")\n"
    "      --templates=DIR  take each page's Mustache template, and the\n"
    "                       stylesheet style.css, from DIR where it holds\n"
    "                       them\n"
    "      --strict         exit with status 3 when a problem was found\n"
    "      --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "The site is built beside DIR and put in its place when complete; the\n"
    "checks are summed up on standard output.\n"
    "\n"
    "Exit status: 0 when the site is written; 1 when a file cannot be read\n"
    "or written (the old site is left as it was); 2 for a usage error; 3\n"
    "with --strict when a problem was found (the site is written all the\n"
    "same).\n"
    "Manual: man gravesite\n",
    kOptions, 1};

struct Options {
  std::string folder;
  std::string output;
  std::string title = "Graves";
  std::optional<std::string> templates;
  bool strict = false;
};

int usage_error(std::string_view message) {
  return common::refuse_command_line(kUsage, message);
}

void say(int fd, std::string_view text) {
  (void)common::write_all(fd, text);
}

// The options, or the exit status of a run that ends with them.
std::optional<int> parse_options(int argc, char** argv, Options& options) {
  const common::CommandLine line =
      common::read_command_line(argc, argv, kUsage);
  if (const auto status = common::answer_command_line(line, kUsage)) {
    return status;
  }
  if (line.operands.empty()) return usage_error("missing FOLDER operand");
  options.folder = line.operands[0];
  for (const std::string& value : line.values("output"))
    options.output = value;
  for (const std::string& value : line.values("title"))
    options.title = value;
  for (const std::string& value : line.values("templates")) {
    options.templates = value;
  }
  options.strict = line.given("strict");
  if (options.folder.empty() ||
      (line.given("output") && options.output.empty()) ||
      (options.templates && options.templates->empty())) {
    return usage_error("a folder name is empty");
  }
  if (!line.given("output")) options.output = options.folder + "/site";
  return std::nullopt;
}

// Refuses a place for the site that would take the data folder with it, or
// a folder of other files: the site replaces its folder whole.
std::optional<int> check_site_place(const Options& options) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  const fs::path data = fs::weakly_canonical(options.folder, ignored);
  const fs::path site = fs::weakly_canonical(options.output, ignored);
  const auto [in_site, in_data] =
      std::mismatch(site.begin(), site.end(), data.begin(), data.end());
  if (in_site == site.end()) {
    return usage_error("the site would replace the data folder '" +
                       options.folder + "'; name another with -o");
  }
  struct stat info {};
  if (::stat(options.output.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
      !fs::is_empty(options.output, ignored) &&
      !fs::exists(site / web::kSiteMark, ignored)) {
    return usage_error("'" + options.output +
                       "' holds files that gravesite did not make; name "
                       "another folder with -o, or remove it");
  }
  return std::nullopt;
}

// Where a page is linked from first: the summary names it for the others.
struct PageOwner {
  std::string map;  // "mapb.txt"
  std::size_t line = 0;
};

// What the steps of a run share.
struct Run {
  Options options;
  Site site;
  FolderFiles files;
  Templates templates;
  Register graves;  // the register; empty when there is none
  bool has_register = false;
  PictureList listing;
  std::vector<bool> row_used;                        // by register row
  std::vector<bool> picture_used;                    // by listed picture
  std::vector<std::optional<ShownPicture>> placed;   // by listed picture
  std::unordered_map<std::string, PageOwner> pages;  // by file in the site
  std::vector<Problem> problems;
  RunCounts counts;
  std::optional<SiteWriter> writer;

  explicit Run(const Options& given)
      : options(given),
        site{given.title, std::string(kUsage.name) + " (" +
                              common::kProjectName + ") " +
                              common::kProjectVersion},
        files(given.folder),
        templates(given.templates) {}

  void problem(ProblemKind kind, std::string file, std::size_t line,
               std::string text) {
    problems.push_back({kind, std::move(file), line, std::move(text)});
  }
};

// The register and the picture listing, when the folder holds them.
void read_lists(Run& run) {
  if (const auto path = run.files.find(kRegisterName)) {
    run.graves = read_register(read_whole_file(*path));
    run.has_register = run.graves.names_graves;
    for (const Note& note : run.graves.notes) {
      run.problem(ProblemKind::kOther, std::string(kRegisterName), note.line,
                  note.text);
    }
  }
  if (const auto path = run.files.find(kListingName)) {
    run.listing = read_picture_list(read_whole_file(*path));
    for (const Note& note : run.listing.notes) {
      run.problem(ProblemKind::kOther, std::string(kListingName), note.line,
                  note.text);
    }
  }
  run.row_used.assign(run.graves.rows.size(), false);
  run.picture_used.assign(run.listing.pictures.size(), false);
  run.placed.assign(run.listing.pictures.size(), std::nullopt);
  run.counts.register_rows = run.graves.rows.size();
  run.counts.pictures_listed = run.listing.pictures.size();
}

// Puts the picture file `path` in the site at `file` and gives its size
// as stored, or nothing when it is no picture: then `kind` of problem, of
// `name` on `line` of `problem_file`.
std::optional<ImageSize> place_picture(Run& run, const std::string& path,
                                       const std::string& file,
                                       const std::string& name,
                                       ProblemKind kind,
                                       std::string_view problem_file,
                                       std::size_t line) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw SiteError{path, std::strerror(errno)};
  web::ImageError error;
  const std::optional<web::ImageInfo> info = web::read_image_info(fd, error);
  ::close(fd);
  if (!info) {
    if (error.fault == web::ImageFault::kUnreadable) {
      throw SiteError{path, std::strerror(error.error)};
    }
    run.problem(kind, std::string(problem_file), line,
                name + ": " + web::describe(error) +
                    (kind == ProblemKind::kNoImage
                         ? ": the areas are drawn on a blank canvas"
                         : ": not shown"));
    return std::nullopt;
  }
  run.writer->link_or_copy(path, file);
  return ImageSize{info->width, info->height};
}

// The listed picture `index`, placed in pictures/ the first time a grave
// shows it.
std::optional<ShownPicture> listed_picture(Run& run, std::size_t index) {
  if (run.picture_used[index]) return run.placed[index];
  run.picture_used[index] = true;
  const ListedPicture& listed = run.listing.pictures[index];
  const std::optional<std::string> path = run.files.find(listed.name);
  if (!path) {
    run.problem(ProblemKind::kPictureMissing, std::string(kListingName),
                listed.line, listed.name + " is not in " + run.options.folder);
    return std::nullopt;
  }
  const std::string file = "pictures/" + listed.name;
  if (const std::optional<ImageSize> stored =
          place_picture(run, *path, file, listed.name, ProblemKind::kOther,
                        kListingName, listed.line)) {
    run.placed[index] =
        ShownPicture{url_of(file), as_marked(*stored, listed.landscape),
                     listed.landscape, '\0'};
    ++run.counts.pictures_shown;
  }
  return run.placed[index];
}

// The register rows and the pictures of `grave`.
void find_contents(Run& run, Grave& grave, std::string_view map,
                   std::size_t line) {
  grave.rows = run.graves.rows_of(grave.identifier);
  for (const std::size_t row : grave.rows)
    run.row_used[row] = true;
  if (run.has_register && grave.rows.empty()) {
    run.problem(ProblemKind::kGraveWithoutRow, std::string(map), line,
                grave.alt + ": no row of " + std::string(kRegisterName));
  }
  const GravePictures pictures = pictures_of(run.listing, grave.identifier);
  if (pictures.picture) grave.picture = listed_picture(run, *pictures.picture);
  for (const std::size_t view : pictures.views) {
    if (std::optional<ShownPicture> shown_view = listed_picture(run, view)) {
      const std::string& name = run.listing.pictures[view].name;
      shown_view->letter = name[name.size() - 5];
      grave.views.push_back(*shown_view);
    }
  }
}

// The area's image, placed in images/, or nothing (a problem).
std::optional<ShownPicture> area_image(Run& run, char letter,
                                       const std::string& map) {
  for (const std::string_view extension : {".png", ".jpg", ".jpeg", ".gif"}) {
    const std::string name = std::string(1, letter) + std::string(extension);
    const std::optional<std::string> path = run.files.find(name);
    if (!path) continue;
    // An area image is shown as stored: it has no mark.
    const std::string file = "images/" + name;
    const std::optional<ImageSize> stored =
        place_picture(run, *path, file, path->substr(path->rfind('/') + 1),
                      ProblemKind::kNoImage, map, 0);
    if (!stored) return std::nullopt;
    return ShownPicture{url_of(file), *stored, stored->width > stored->height,
                        '\0'};
  }
  const std::string base(1, letter);
  run.problem(ProblemKind::kNoImage, map, 0,
              "no image " + base + ".png, " + base + ".jpg, " + base +
                  ".jpeg or " + base +
                  ".gif: the areas are drawn on a "
                  "blank canvas");
  return std::nullopt;
}

// The map's area lines, and the graves they link in map order.
struct AreaMap {
  std::vector<MapArea> areas;
  std::vector<Grave> graves;
  std::vector<std::size_t> grave_lines;  // the first line of each grave
};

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

// search.html: its top, the rows of every area as it is made, its end.
class SearchPage {
 public:
  explicit SearchPage(Run& run) : run_(run) {
    constexpr std::string_view kRows = "<!--gravesite: the rows-->";
    std::string page;
    run.templates.render(PageKind::kSearch,
                         search_values(run.site, run.graves, kRows), page);
    const std::size_t at = page.find(kRows);
    if (at == std::string::npos) {
      throw SiteError{"search.html", "the template has no {{{rows}}}"};
    }
    end_ = page.substr(at + kRows.size());
    page.resize(at);
    fd_ = run.writer->open("search.html");
    write_to(fd_, "search.html", page);
  }
  ~SearchPage() {
    if (fd_ >= 0) ::close(fd_);
  }
  SearchPage(const SearchPage&) = delete;
  SearchPage& operator=(const SearchPage&) = delete;

  void add(const AreaInfo& area, std::span<const Grave> graves) {
    std::string rows;
    run_.templates.render(PageKind::kSearchRows,
                          search_rows_values(area, graves, run_.graves), rows);
    write_to(fd_, "search.html", rows);
  }
  void finish() {
    write_to(fd_, "search.html", end_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw SiteError{"search.html", std::strerror(errno)};
  }

 private:
  Run& run_;
  std::string end_;
  int fd_ = -1;
};

// The pages of area `letter`: every grave's, then the area's own.
AreaInfo make_area(Run& run, char letter, const std::string& map,
                   SearchPage& search) {
  AreaInfo area;
  area.letter = letter;
  area.image = area_image(run, letter, map);
  AreaMap read = read_area_map(run, map);
  area.canvas = area.image ? area.image->size : blank_canvas(read.areas);
  area.graves = read.graves.size();
  for (std::size_t i = 0; i < read.graves.size(); ++i) {
    find_contents(run, read.graves[i], map, read.grave_lines[i]);
  }
  std::string page;
  for (std::size_t i = 0; i < read.graves.size(); ++i) {
    page.clear();
    run.templates.render(
        PageKind::kGrave,
        grave_values(run.site, area, read.graves, i, run.graves), page);
    run.writer->write(read.graves[i].file, page);
  }
  page.clear();
  run.templates.render(
      PageKind::kArea,
      area_values(run.site, area, read.areas, read.graves, run.graves), page);
  run.writer->write(area_page(letter), page);
  search.add(area, read.graves);
  run.counts.graves += read.graves.size();
  run.counts.pages += read.graves.size() + 1;
  return area;
}

// The register rows and the listed pictures that no grave took.
void note_unused(Run& run) {
  for (std::size_t i = 0; i < run.row_used.size(); ++i) {
    if (run.row_used[i]) continue;
    const RegisterRow& row = run.graves.rows[i];
    run.problem(ProblemKind::kRowOnNoMap, std::string(kRegisterName), row.line,
                row.grave + " is on no map");
  }
  for (std::size_t i = 0; i < run.picture_used.size(); ++i) {
    if (run.picture_used[i]) continue;
    const ListedPicture& picture = run.listing.pictures[i];
    run.problem(ProblemKind::kPictureOfNoGrave, std::string(kListingName),
                picture.line, picture.name + " belongs to no grave");
  }
}

// Every page of the site, into the output folder.
void make_site(Run& run, const std::string& root) {
  run.writer.emplace(root);
  run.writer->write(web::kSiteMark,
                    "A site made by " + run.site.generator +
                        "; the next run replaces this folder.\n");
  run.writer->write(kStylesheetName, run.templates.stylesheet());
  SearchPage search(run);
  std::vector<AreaInfo> areas;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const std::string wanted = "map" + std::string(1, letter) + ".txt";
    const std::optional<std::string> path = run.files.find(wanted);
    if (!path) continue;
    const std::string map = path->substr(path->rfind('/') + 1);
    areas.push_back(make_area(run, letter, map, search));
    run.counts.letters += letter;
  }
  search.finish();
  std::string page;
  run.templates.render(PageKind::kIndex, index_values(run.site, areas), page);
  run.writer->write("index.html", page);
  run.counts.pages += 2;
  note_unused(run);
}

int file_error(const SiteError& error) {
  say(2, "gravesite: " + common::shown(error.file) + ": " + error.why + "\n");
  return kFileFailed;
}

}  // namespace

int run(int argc, char** argv) {
  Options options;
  if (const std::optional<int> status = parse_options(argc, argv, options)) {
    return *status;
  }
  std::string summary;
  bool problems = false;
  try {
    Run run(options);
    if (const std::optional<int> status = check_site_place(options)) {
      return *status;
    }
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
    summary = summary_text(run.counts, std::move(run.problems));
  } catch (const SiteError& error) {
    return file_error(error);
  } catch (const std::bad_alloc&) {
    return file_error({"gravesite", "out of memory"});
  }
  if (!common::write_all(1, summary)) {
    say(2, "gravesite: cannot write the summary: " +
               std::string(std::strerror(errno != 0 ? errno : ENOSPC)) + "\n");
    return kFileFailed;
  }
  return options.strict && problems ? kProblemsFound : kWritten;
}

}  // namespace gravesite
