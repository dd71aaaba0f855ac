#include "mapview/mapview.h"

#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <latch>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "common/command_line.h"
#include "mapview/image_info.h"
#include "mapview/map_checks.h"
#include "mapview/map_line.h"
#include "mapview/page.h"

namespace mapview {
namespace {

// The old programs' file layer in common/ keeps their rules (a CR alone
// ends a line, byte 26 ends the data, texts end at 32767 bytes, failures
// end the run with the old report), none of which fits a tool of today;
// mapview reads and writes files its own way.

constexpr int kWritten = 0;
constexpr int kFileFailed = 1;

constexpr common::Option kOptions[] = {
    {"output", true, 'o'},
    {"link-image",        false},
};

constexpr common::ProgramUsage kUsage = {
    "mapview", "[OPTION]... MAP [IMAGE]",
    "Draw the areas of an image map file, as tovriga writes it, over their\n"
    "image in one HTML page, and check them.\n"
    "\n"
    "  -o, --output=FILE  write the page to FILE (- for standard output);\n"
    "                     by default MAP with .html in place of its extension\n"
    "      --link-image   refer to IMAGE by its path relative to the page\n"
    "                     instead of embedding it in the page\n"
    "      --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "IMAGE is a PNG, JPEG or GIF file; without it the areas are drawn on a\n"
    "blank canvas. MAP - reads standard input. The checks are summarised on\n"
    "standard output (on standard error when the page goes there).\n"
    "\n"
    "Exit status: 0 when the page is written, whatever the checks found;\n"
    "1 when a file cannot be read or written; 2 for a usage error.\n"
    "Manual: man mapview\n",
    kOptions, 2};

struct Options {
  std::string map;
  std::optional<std::string> image;
  std::optional<std::string> output;  // "-" for standard output
  bool link_image = false;
};

// Writes `text` to standard output or standard error, whole.
void say(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

int usage_error(std::string_view message) {
  return common::refuse_command_line(kUsage, message);
}

int file_error(std::string_view what, std::string_view name,
               std::string_view why) {
  std::string text = "mapview: ";
  text += what;
  text += name;
  text += ": ";
  text += why;
  text += "\n";
  say(2, text);
  return kFileFailed;
}

// The options, or the exit status of a run that ends with them.
std::optional<int> parse_options(int argc, char** argv, Options& options) {
  const common::CommandLine line =
      common::read_command_line(argc, argv, kUsage);
  if (const auto status = common::answer_command_line(line, kUsage)) {
    return status;
  }
  if (line.operands.empty()) return usage_error("missing MAP operand");
  options.map = line.operands[0];
  if (line.operands.size() == 2) options.image = line.operands[1];
  for (const std::string& output : line.values("output")) {
    options.output = output;  // the last one given
  }
  options.link_image = line.given("link-image");
  if (options.link_image && !options.image) {
    return usage_error("--link-image needs an IMAGE");
  }
  if (options.map.empty() || (options.image && options.image->empty()) ||
      (options.output && options.output->empty())) {
    return usage_error("a file name is empty");
  }
  if (!options.output) {
    if (options.map == "-") {
      return usage_error("name the page with -o when MAP is standard input");
    }
    // mapb.txt -> mapb.html; a leading dot is no extension.
    const std::size_t slash = options.map.rfind('/');
    const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = options.map.rfind('.');
    std::string page = options.map;
    if (dot != std::string::npos && dot > name_at) page.resize(dot);
    options.output = page + ".html";
  }
  return std::nullopt;
}

// ---- Reading the map --------------------------------------------------------

// The bytes of the map file: mapped when it is a regular file, so its lines
// are looked at where they stand; read whole from anything else.
class MapBytes {
 public:
  MapBytes() = default;
  MapBytes(const MapBytes&) = delete;
  MapBytes& operator=(const MapBytes&) = delete;
  ~MapBytes() {
    if (mapped_ != nullptr) ::munmap(mapped_, size_);
  }

  // False, with `error` set, when the file cannot be read.
  bool load(int fd, int& error) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      size_ = static_cast<std::size_t>(info.st_size);
      void* const at =
          ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (at != MAP_FAILED) {
        mapped_ = at;
        return true;
      }
      size_ = 0;
    }
    char block[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(fd, block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error = errno;
        return false;
      }
      if (got == 0) return true;
      read_.append(block, static_cast<std::size_t>(got));
    }
  }

  std::string_view bytes() const {
    return mapped_ != nullptr
               ? std::string_view(static_cast<const char*>(mapped_), size_)
               : std::string_view(read_);
  }

 private:
  void* mapped_ = nullptr;
  std::size_t size_ = 0;
  std::string read_;
};

// Room for the areas of a map, left as it comes from the allocator: the
// parts of a large map each fill their own places on their own thread, and
// so each also faults in the fresh pages under them. A vector would fill
// them all with zeros first on one thread, which took 5 to 9 ms for a map
// of 100,000 lines.
class AreaStore {
 public:
  void allocate(std::size_t count) {
    // An Area is an implicit-lifetime type, so the allocation holds Area
    // objects as soon as they are assigned. One byte more, so that an
    // empty map asks for something and nothing is no failure.
    areas_.reset(static_cast<Area*>(std::malloc(count * sizeof(Area) + 1)));
    if (!areas_) throw std::bad_alloc();
  }
  Area* data() const {
    return areas_.get();
  }

 private:
  struct Free {
    void operator()(Area* areas) const {
      std::free(areas);
    }
  };
  std::unique_ptr<Area, Free> areas_;
};

struct MapContents {
  AreaStore store;
  std::span<const Area> areas;  // views into the map's bytes or `unescaped`
  std::vector<std::size_t> skipped;  // the numbers of the other lines
  std::size_t line_count = 0;
};

// The lines of one part of the map, read into the areas from `at` on;
// numbered from `first_line`.
struct MapPart {
  std::string_view bytes;
  std::size_t first_line = 1;
  std::size_t at = 0;
  std::size_t area_count = 0;
  std::vector<std::size_t> skipped;
  std::deque<std::string> unescaped;  // values that held a reference
};

void read_part(MapPart& part, Area* areas) {
  const auto value_of = [&](std::string_view raw) -> std::string_view {
    if (raw.find('&') == std::string_view::npos) return raw;
    return part.unescaped.emplace_back(unescape_attribute(raw));
  };
  std::size_t next = 0;
  std::size_t line = part.first_line;
  std::size_t to = part.at;
  while (const std::optional<CutLine> cut = cut_line(part.bytes, next)) {
    next = cut->next;
    const std::optional<AreaLine> area = parse_area_line(cut->line);
    if (!area) {
      part.skipped.push_back(line++);
      continue;
    }
    areas[to++] = {
        area->left,           area->top,           area->right, area->bottom,
        value_of(area->href), value_of(area->alt), line++};
  }
  part.area_count = to - part.at;
}

// The number of lines of `bytes`, as cut_line cuts them. memchr finds each
// LF: a byte-by-byte count took five times as long.
std::size_t count_lines(std::string_view bytes) {
  std::size_t ends = 0;
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at != end) {
    const auto* lf = static_cast<const char*>(
        std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    if (lf == nullptr) break;
    ++ends;
    at = lf + 1;
  }
  return ends + (!bytes.empty() && bytes.back() != '\n' ? 1 : 0);
}

// Reads the whole map. A large one is cut at line ends into parts read side
// by side, each into its own place among the areas, as many places as it
// has lines; the places of lines that are no areas are closed up after.
// A part per MiB, up to 8: each faults in the fresh pages under its areas,
// and 6 parts of the 6.6 MiB benchmark map ended 2 to 4 ms sooner than 4.
void read_map(std::string_view bytes, MapContents& map,
              std::deque<MapPart>& parts) {
  constexpr std::size_t kBytesPerPart = 1 << 20;
  const std::size_t wanted = std::clamp<std::size_t>(
      bytes.size() / kBytesPerPart, 1,
      std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
  std::size_t from = 0;
  for (std::size_t p = 1; p <= wanted && from < bytes.size(); ++p) {
    std::size_t to = p == wanted ? bytes.size() : bytes.size() / wanted * p;
    to = std::max(to, from + 1);
    const std::size_t lf = bytes.find('\n', to - 1);
    to = p == wanted || lf == std::string_view::npos ? bytes.size() : lf + 1;
    MapPart& part = parts.emplace_back();
    part.bytes = bytes.substr(from, to - from);
    part.first_line = map.line_count + 1;
    part.at = map.line_count;
    map.line_count += count_lines(part.bytes);
    from = to;
  }
  map.store.allocate(map.line_count);
  Area* const areas = map.store.data();
  std::vector<std::thread> threads;
  for (std::size_t p = 1; p < parts.size(); ++p) {
    try {
      threads.emplace_back([&, p] { read_part(parts[p], areas); });
    } catch (const std::system_error&) {
      read_part(parts[p], areas);
    }
  }
  if (!parts.empty()) read_part(parts[0], areas);
  for (std::thread& thread : threads) {
    thread.join();
  }
  std::size_t kept = 0;
  for (const MapPart& part : parts) {
    if (kept != part.at) {
      std::memmove(areas + kept, areas + part.at,
                   part.area_count * sizeof(Area));
    }
    kept += part.area_count;
    map.skipped.insert(map.skipped.end(), part.skipped.begin(),
                       part.skipped.end());
  }
  map.areas = std::span<const Area>(areas, kept);
}

// ---- Writing the page -------------------------------------------------------

// Where the page goes: standard output, a file that is not a regular one
// (/dev/null, a terminal) written in place, or a regular file written
// beside its place and renamed over it.
struct Target {
  std::string path;       // the page's path; symbolic links followed
  std::string temporary;  // the file written before the rename, or empty
  int fd = -1;
};

// Opens the target; an error text when it cannot be.
std::optional<std::string> open_target(const std::string& name,
                                       Target& target) {
  if (name == "-") {
    target.path = "-";
    target.fd = 1;
    return std::nullopt;
  }
  target.path = name;
  struct stat info {};
  if (::stat(name.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return std::string(std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode)) {
      target.fd = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (target.fd < 0) return std::string(std::strerror(errno));
      return std::nullopt;
    }
    // A link to a page is followed, so the rename replaces the page and
    // not the link.
    if (char* real = ::realpath(name.c_str(), nullptr)) {
      target.path = real;
      std::free(real);
    }
  }
  const std::size_t slash = target.path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "" : target.path.substr(0, slash + 1);
  const std::string base =
      slash == std::string::npos ? target.path : target.path.substr(slash + 1);
  target.temporary = folder + "." + base + ".XXXXXX";
  target.fd = ::mkostemp(target.temporary.data(), O_CLOEXEC);
  if (target.fd < 0) {
    target.temporary.clear();
    return std::string(std::strerror(errno));
  }
  return std::nullopt;
}

// Closes the target and renames the written file into its place; an error
// text when that fails, and then nothing of the page is left.
std::optional<std::string> finish_target(Target& target, bool written,
                                         int error) {
  if (target.temporary.empty()) {
    if (target.fd != 1 && ::close(target.fd) != 0 && written) error = errno;
    return error != 0 ? std::optional(std::string(std::strerror(error)))
                      : std::nullopt;
  }
  if (written && error == 0) {
    // mkstemp makes the file for its owner alone; a page is for everyone,
    // as the umask allows.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(target.fd, 0666 & ~mask) != 0) error = errno;
  }
  if (::close(target.fd) != 0 && error == 0) error = errno;
  if (written && error == 0 &&
      ::rename(target.temporary.c_str(), target.path.c_str()) != 0) {
    error = errno;
  }
  if (!written || error != 0) {
    ::unlink(target.temporary.c_str());
    if (error != 0) return std::string(std::strerror(error));
  }
  return std::nullopt;
}

// The image's path as a URL relative to the page's folder.
std::string relative_link(const std::string& image, const std::string& page) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  const fs::path from =
      page == "-" ? fs::current_path(ignored)
                  : fs::absolute(fs::path(page), ignored).parent_path();
  fs::path relative =
      fs::relative(fs::absolute(fs::path(image), ignored), from, ignored);
  if (relative.empty()) relative = image;
  std::string link;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : relative.generic_string()) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain =
        (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || std::strchr("-._~/", c) != nullptr;
    if (plain && byte != 0) {
      link += c;
    } else {
      link += '%';
      link += kHex[byte >> 4];
      link += kHex[byte & 15];
    }
  }
  return link;
}

// "1 area", "2 areas": the count and the word for it.
std::string count_text(std::size_t count, std::string_view one,
                       std::string_view more) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : more);
}

}  // namespace

int run(int argc, char** argv) {
  // Blocks of up to 32 MiB come from the heap and stay with the process
  // when freed. By default glibc maps each block of 128 KiB or more on its
  // own and unmaps it when it is freed, and each unmapping interrupts every
  // CPU that runs a thread of the run to flush its address translations:
  // 3 to 4 ms in all on a virtual machine. A block freed is also used
  // again, with no fresh pages to fault in.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  Options options;
  if (const std::optional<int> status = parse_options(argc, argv, options)) {
    return *status;
  }

  // The map.
  const bool map_from_input = options.map == "-";
  const std::string map_shown = map_from_input ? "standard input" : options.map;
  const int map_fd =
      map_from_input ? 0 : ::open(options.map.c_str(), O_RDONLY | O_CLOEXEC);
  if (map_fd < 0) {
    return file_error("cannot read ", options.map, std::strerror(errno));
  }
  MapBytes bytes;
  int error = 0;
  const bool map_read = bytes.load(map_fd, error);
  if (!map_from_input) ::close(map_fd);
  if (!map_read) {
    return file_error("cannot read ", map_shown, std::strerror(error));
  }

  // The image: its size from the header now, its bytes while the page is
  // written.
  std::optional<PageImage> image;
  if (options.image) {
    const int fd = ::open(options.image->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      return file_error("cannot read ", *options.image, std::strerror(errno));
    }
    std::string why;
    const std::optional<ImageInfo> info = read_image_info(fd, why, error);
    if (!info) {
      ::close(fd);
      return file_error(error != 0 ? "cannot read " : "", *options.image, why);
    }
    image = PageImage{*info, fd, "", *options.image};
  }
  const auto close_image = [&] {
    if (image) ::close(image->fd);
  };

  // The page must not take the place of what it is made from.
  struct stat page_info {};
  if (*options.output != "-" &&
      ::stat(options.output->c_str(), &page_info) == 0 &&
      S_ISREG(page_info.st_mode)) {
    for (const std::optional<std::string>& source :
         {std::optional<std::string>(options.map), options.image}) {
      struct stat source_info {};
      if (source && ::stat(source->c_str(), &source_info) == 0 &&
          source_info.st_dev == page_info.st_dev &&
          source_info.st_ino == page_info.st_ino) {
        close_image();
        return usage_error("the page would replace '" + *source +
                           "'; name another with -o");
      }
    }
  }

  // The map's lines are read while the image is copied into the page,
  // which comes first in it, and checked while they are copied in after
  // it: on a large map each step takes about as long as the one beside it.
  const std::optional<ImageSize> image_size =
      image ? std::optional(ImageSize{image->info.width, image->info.height})
            : std::nullopt;
  MapContents map;
  std::deque<MapPart> parts;  // hold the unescaped values
  PageContent findings;       // size without an image, summary, problems
  const auto read = [&] { read_map(bytes.bytes(), map, parts); };
  const auto examine = [&] {
    const std::span<const Area> areas = map.areas;
    const CheckResult checks = check_areas(areas, image_size);
    PageContent& page = findings;
    // The summary: the counts, then one line per problem in line order.
    page.size = image_size ? *image_size : blank_canvas(areas);
    std::size_t counts[6] = {};
    for (const Problem& p : checks.problems) {
      ++counts[static_cast<int>(p.kind)];
    }
    std::string first = map_shown + ": " +
                        count_text(areas.size(), "area", "areas") + " on " +
                        count_text(map.line_count, "line", "lines") + "; ";
    if (image) {
      first += "image " + *options.image + ", " +
               std::to_string(image->info.width) + " x " +
               std::to_string(image->info.height);
    } else {
      first += "no image: blank canvas " + std::to_string(page.size.width) +
               " x " + std::to_string(page.size.height);
    }
    const auto count = [&](ProblemKind kind) {
      return std::to_string(counts[static_cast<int>(kind)]);
    };
    std::string second;
    if (image) {
      second = count(ProblemKind::kOutside) + " outside the image, " +
               count(ProblemKind::kPartlyOutside) + " partly outside, ";
    }
    second += std::to_string(counts[static_cast<int>(ProblemKind::kNoArea)] +
                             counts[static_cast<int>(ProblemKind::kInverted)]) +
              " with no area or inverted, " + count(ProblemKind::kSharedLink) +
              " sharing a link, " + count(ProblemKind::kOverlap) +
              " overlapping, " +
              count_text(map.skipped.size(), "line skipped", "lines skipped");
    page.summary = {first, second};
    if (checks.overlaps_cut_short) {
      page.summary.push_back("the overlap check stopped after " +
                             std::to_string(kMaxOverlapComparisons) +
                             " comparisons: overlaps may be missing");
    }
    if (checks.problems.empty() && map.skipped.empty()) {
      page.summary.push_back("no problems found");
    }
    for (const Problem& p : checks.problems) {
      const Area& a = areas[p.area];
      page.problems.push_back({map_shown + ":" + std::to_string(a.line) + ": " +
                                   std::string(a.alt) + ": ",
                               describe_problem(p, areas, image_size), p.area,
                               a.line});
    }
    for (const std::size_t line : map.skipped) {
      page.problems.push_back({map_shown + ":" + std::to_string(line) + ": ",
                               "not an area line, skipped", kNoArea, line});
    }
    std::stable_sort(page.problems.begin(), page.problems.end(),
                     [](const ProblemLine& a, const ProblemLine& b) {
                       return a.line < b.line;
                     });
  };

  // The page.
  if (image && options.link_image) {
    image->link = relative_link(*options.image, *options.output);
  }
  Target target;
  if (const std::optional<std::string> why =
          open_target(*options.output, target)) {
    close_image();
    return file_error("cannot write ", *options.output, *why);
  }
  // One worker reads the map, says so, and goes on to check it: a thread
  // started anew for the checks waited up to some milliseconds for a CPU
  // on a busy machine.
  std::latch lines_read(1);
  std::thread worker;
  if (image) {
    try {
      worker = std::thread([&] {
        read();
        lines_read.count_down();
        examine();
      });
    } catch (const std::system_error&) {
      // no thread to be had: one after the other
    }
  }
  if (!worker.joinable()) {
    read();  // the blank canvas is as large as the areas reach
    lines_read.count_down();
    examine();
  }
  PageContent page;
  page.map_name = map_shown;
  page.image = image;
  page.size = image_size ? *image_size : findings.size;
  int read_error = 0;
  bool written = false;
  {
    PageWriter out(target.fd);
    written = write_picture(out, page, read_error);
    lines_read.wait();
    if (written) write_map_element(out, bytes.bytes(), map.skipped);
    if (worker.joinable()) worker.join();
    page.summary = std::move(findings.summary);
    page.problems = std::move(findings.problems);
    if (written) write_summary(out, page);
    written = out.flush() && written;
    error = out.error();
  }
  close_image();
  if (read_error != 0) {
    (void)finish_target(target, false, 0);
    return file_error("cannot read ", *options.image,
                      std::strerror(read_error));
  }
  if (const std::optional<std::string> why =
          finish_target(target, written, error)) {
    return file_error("cannot write ", *options.output, *why);
  }

  std::string summary;
  for (const std::string& line : page.summary) {
    summary += line + "\n";
  }
  for (const ProblemLine& p : page.problems) {
    summary += p.prefix + p.text + "\n";
  }
  if (target.path != "-") summary += "wrote " + *options.output + "\n";
  say(target.path == "-" ? 2 : 1, summary);
  return kWritten;
}

}  // namespace mapview
