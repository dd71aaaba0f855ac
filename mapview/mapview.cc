/*
 * Draws the areas of a map file over their image in one HTML page, and prints a summary of the
 * checks made on them. run guards run_steps against running out of memory; run_steps settles the
 * options, opens the page, reads the map and then the picture, checks, summarises, writes the page
 * and prints. A helper that fails prints its own message and returns an exit status or an empty
 * optional, so its caller only has to stop. Options carries the settled names and flags from the
 * first step to the last.
 */
#include "mapview/mapview.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/command_line.h"
#include "common/diagnostic.h"
#include "common/writer.h"
#include "mapview/checks.h"
#include "mapview/page.h"
#include "mapview/summary.h"
#include "web/canvas.h"
#include "web/image.h"
#include "web/links.h"
#include "web/map_file.h"
#include "web/output_file.h"

namespace mapview {
namespace {

// These must agree with the exit statuses listed in kUsage. A usage error takes its status from
// common::refuse_command_line instead.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kProblemsFound = 3;  // with --strict

// Pictures of more pixels are refused: none of a web site is that large.
constexpr std::int64_t kMaxPixels = 100'000'000;

// The long names are also the keys that read_options looks up, so both must change together. Only
// output takes a value, and '\0' marks an option with no short form.
constexpr common::Option kOptions[] = {
    {"output",     true,  'o' },
    {"link-image", false, '\0'},
    {"strict",     false, '\0'},
};

}  // namespace

constexpr common::ProgramUsage kUsage = {
    "mapview", "[OPTION]... MAP [IMAGE]",
    "Draw the areas of an image map file, as tovriga writes it, over their\n"
    "image in one HTML page, and check them.\n"
    "\n"
    "  -o, --output=FILE  write the page to FILE (- for standard output);\n"
    "                     by default MAP with .html in place of its extension\n"
    "      --link-image   refer to IMAGE by its path relative to the page\n"
    "                     instead of embedding it in the page\n"
    "      --strict       exit with status 3 when the checks found a problem\n"
    "      --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "IMAGE is a PNG, JPEG or GIF file; without it the areas are drawn on a\n"
    "blank canvas. MAP - reads standard input. The checks are summarised on\n"
    "standard output (standard error when the page goes there), each\n"
    "problem with its line of the map: an area outside the image or partly;\n"
    "on blank image (all its pixels near the image's commonest colour); with\n"
    "no area or inverted; a link that is not a page of the site (a scheme\n"
    "such as javascript:, an absolute path or ..: shown, not made a link);\n"
    "the same link as another, however spelt; overlapping; lines that are\n"
    "no area lines, and no area lines. A hint says when the areas cover far\n"
    "less of the image or reach far beyond it (a size answered for another).\n"
    "\n"
    "Exit status: 0 when the page is written, whatever the checks found (3\n"
    "with --strict when they found a problem); 1 when a file cannot be read\n"
    "or written; 2 for a usage error.\n"
    "Manual: man mapview\n",
    kOptions, 2};

namespace {

// Once read_options succeeds, no name here is empty; until then an empty page means that none was
// given. A map of "-" is standard input.
struct Options {
  std::string map;
  std::optional<std::string> image;
  std::string page;  // "-" for standard output
  bool link_image = false;
  bool strict = false;
};

// Writes "mapview: WHAT NAME: WHY" ("cannot read b.png: ...") and gives
// the exit status of a failed run.
int fail(std::string_view what, std::string_view name, std::string_view why) {
  // The two parts are joined as they are, so `what` brings its own trailing space, or is empty
  // when the message starts with the name.
  common::print_error(kUsage.name, std::string(what) + std::string(name), why);
  return kFailed;
}

// mapb.txt -> mapb.html; a leading dot is no extension. (With no slash,
// rfind gives npos, and npos + 1 is 0.)
std::string default_page(const std::string& map) {
  // The dot must come after the first character of the last path component: "a.b/map" gives
  // "a.b/map.html", and "dir/.map" gives "dir/.map.html".
  const std::size_t dot = map.rfind('.');
  const bool extension = dot != std::string::npos && dot > map.rfind('/') + 1;
  return map.substr(0, extension ? dot : map.size()) + ".html";
}

// The options of `line`, or the exit status of a usage error.
std::optional<int> read_options(const common::CommandLine& line,
                                Options& options) {
  if (line.operands.empty())
    return common::refuse_command_line(kUsage, "missing MAP operand");
  options.map = line.operands[0];
  if (line.operands.size() == 2) options.image = line.operands[1];
  // When -o is repeated, the last one wins.
  if (line.given("output")) options.page = line.values("output").back();
  options.link_image = line.given("link-image");
  options.strict = line.given("strict");
  if (options.link_image && !options.image) {
    return common::refuse_command_line(kUsage, "--link-image needs an IMAGE");
  }
  // An empty page is an error only when -o was given; otherwise it is the sign to work out the
  // default below.
  if (options.map.empty() || (options.image && options.image->empty()) ||
      (line.given("output") && options.page.empty())) {
    return common::refuse_command_line(kUsage, "a file name is empty");
  }
  if (options.page.empty()) {
    if (options.map == "-") {
      return common::refuse_command_line(
          kUsage, "name the page with -o when MAP is standard input");
    }
    options.page = default_page(options.map);
  }
  // The page must not take the place of what it is made from.
  for (const std::optional<std::string>& source :
       {std::optional(options.map), options.image}) {
    // The overload taking an error code returns false when the page does not exist yet, where the
    // other would throw. Files are compared by identity, not by spelling, so a link to the source
    // is caught too, as is a MAP named a.html, whose default page is itself.
    std::error_code missing;  // then there is nothing to replace
    if (source && options.page != "-" &&
        std::filesystem::equivalent(*source, options.page, missing)) {
      return common::refuse_command_line(
          kUsage,
          "the page would replace '" + *source + "'; name another with -o");
    }
  }
  return std::nullopt;
}

// The file `name` open for reading ("-" is standard input), or -1.
int open_input(const std::string& name) {
  const int fd = name == "-" ? 0 : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot read ", name, common::describe_errno(errno));
  return fd;
}

// The map file `path`, named `name` in messages.
std::optional<web::MapFile> read_map(const std::string& path,
                                     const std::string& name) {
  const int fd = open_input(path);
  if (fd < 0) return std::nullopt;
  std::string why;
  std::optional<web::MapFile> map = web::read_map_file(fd, why);
  // Closed before the result is looked at, so success and failure both release it. Descriptor 0
  // was not opened here and stays open.
  if (fd != 0) ::close(fd);
  if (!map) fail("cannot read ", name, why);
  return map;
}

// In a Picture that read_picture returns, both optionals are set; run_steps dereferences them
// without a test.
struct Picture {
  std::string bytes;  // of the file
  std::optional<web::ImageInfo> info;
  std::optional<web::Pixels> pixels;
};

std::optional<Picture> read_picture(const std::string& name) {
  const int fd = open_input(name);
  if (fd < 0) return std::nullopt;
  Picture picture;
  web::ImageError error;
  picture.info = web::read_image_file(fd, picture.bytes, error);
  if (fd != 0) ::close(fd);
  // Tested before decoding, so an oversized picture costs no decoding. The width is widened first
  // because 100000 x 100000 is 10,000,000,000, more than 32 bits hold; 10000 x 10000 is exactly
  // the limit and passes.
  if (picture.info &&
      std::int64_t{picture.info->width} * picture.info->height > kMaxPixels) {
    fail("", name,
         "too large to draw: " + std::to_string(picture.info->width) + " x " +
             std::to_string(picture.info->height) + " pixels, the limit is " +
             std::to_string(kMaxPixels) + " pixels");
    return std::nullopt;
  }
  if (picture.info) {
    picture.pixels = web::decode_image(picture.bytes, kMaxPixels, error);
  }
  // Covers both failures: without info nothing was decoded and pixels is still empty, and error
  // comes from whichever step failed.
  if (!picture.pixels) {
    fail("", name, web::describe(error));
    return std::nullopt;
  }
  return picture;
}

// The image's path as a URL relative to the page's folder.
std::string relative_link(const std::string& image, const std::string& page) {
  namespace fs = std::filesystem;
  std::error_code ignored;  // then the path as given
  // Both paths are made absolute first, so they share a starting point: page out/p.html and image
  // img/a.png give ../img/a.png.
  const fs::path folder =   // "-" is a page in the current folder
      fs::absolute(page == "-" ? "page" : page, ignored).parent_path();
  fs::path relative =
      fs::relative(fs::absolute(image, ignored), folder, ignored);
  // fs::relative gives an empty path when it fails.
  if (relative.empty()) relative = image;
  return web::link_of_path(relative.generic_string());
}

int print_summary(const Options& options, const Summary& summary) {
  std::string text;
  for (const std::string& line : summary.lines)
    text += common::shown(line) + "\n";
  for (const ProblemLine& p : summary.problems)
    text += common::shown(p.prefix + p.text) + "\n";
  if (options.page != "-")
    text += "wrote " + common::shown(options.page) + "\n";
  // The summary goes where the page does not.
  const int fd = options.page == "-" ? 2 : 1;
  // Cleared so that an older error is not reported as the cause; if the write fails and leaves it
  // 0, ENOSPC is reported.
  errno = 0;
  if (!common::write_all(fd, text)) {
    return fail("cannot write ", fd == 1 ? "standard output" : "standard error",
                common::describe_errno(errno != 0 ? errno : ENOSPC));
  }
  // Reached only once the summary is written, so a failed write gives status 1 even with --strict.
  return options.strict && !summary.problems.empty() ? kProblemsFound : kDone;
}

int run_steps(const common::CommandLine& line) {
  Options options;
  if (const std::optional<int> status = read_options(line, options)) {
    return *status;
  }
  // The page is opened first, so that one that cannot be written is found
  // before the work, and so that a signal removes it from the start.
  web::OutputFile page;
  if (const int error = page.open(options.page)) {
    return fail("cannot write ", options.page, common::describe_errno(error));
  }
  const std::string name = options.map == "-" ? "standard input" : options.map;
  const std::optional<web::MapFile> map = read_map(options.map, name);
  if (!map) return kFailed;
  std::optional<Picture> picture;
  // No IMAGE leaves picture empty and the run goes on; an IMAGE that cannot be used ends it.
  if (options.image && !(picture = read_picture(*options.image))) {
    return kFailed;
  }
  const web::ImageSize size =
      picture ? web::ImageSize{picture->info->width, picture->info->height}
              : web::blank_canvas(map->areas);
  // The blank canvas is sized from the areas themselves, so its size is not passed as an image to
  // check against.
  const CheckResult checks =
      check_areas(*map, picture ? std::optional(size) : std::nullopt,
                  picture ? &*picture->pixels : nullptr);
  const Summary summary = summarise(name, *map, options.image, size, checks);
  std::optional<PagePicture> shown;
  if (picture) {
    shown = PagePicture{
        *options.image, picture->info->type, picture->bytes,
        options.link_image ? relative_link(*options.image, options.page) : ""};
  }
  write_page(page, {name, *map, shown, size, checks, summary});
  // The outcome of write_page is not tested, so an error in writing the page has to surface here,
  // before the summary says "wrote".
  if (const int error = page.finish()) {
    return fail("cannot write ", options.page, common::describe_errno(error));
  }
  return print_summary(options, summary);
}

}  // namespace

int run(const common::CommandLine& line) {
  // The page is local to run_steps, so it is already destroyed when the message is printed. Other
  // exceptions pass through.
  try {
    return run_steps(line);
  } catch (const std::bad_alloc&) {
    common::print_error(kUsage.name, "out of memory");
    return kFailed;
  }
}

}  // namespace mapview
