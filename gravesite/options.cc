/*
 * Turns the parsed command line into an Options value and judges whether the site may go where it
 * points. options_of copies the values over the defaults, checks them, and derives the output
 * folder last, since that needs the data folder. check_site_place then takes the finished Options
 * and looks at the file system, which options_of leaves alone. Both report a refusal through
 * usage_error, so a caller gets either a result to go on with or an exit status to return.
 */
#include "gravesite/options.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "area-image/area_image.h"
#include "common/diagnostic.h"
#include "common/texts.h"
#include "web/links.h"

namespace gravesite {
namespace {

// A row here makes an option known by name; it takes effect through options_of, which looks it up
// by the same string, and it reaches --help through the text in kUsage. The three have to be
// changed together.
constexpr common::Option kOptions[] = {
    {"output",    true,  'o'     },
    {"title",     true,  '\0'    },
    {"templates", true,  '\0'    },
    {"strict",    false, '\0'    },
    {"pictures",  true,  '\0'    },
    {"digits",    true,  '\0'    },
    {"layer",     true,  'l'     },
    {"plots",     false, '\0',     true},
    {"width",           true,          '\0'   },
    {"remake",           false,         '\0'},
    {"verbose",           false,        'v'  },
    {"base-url",           true,       '\0'},
};

// The digits of a grave number, written plainly: 0 to 9 (a number is
// padded with at most eight zeros).
bool is_digits_answer(std::string_view text) {
  // The length test comes first, so an empty text is refused before text[0] is read; "10" and "07"
  // are refused by it too.
  return text.size() == 1 && text[0] >= '0' && text[0] <= '9';
}

// An address a page may name as its canonical link and a sitemap may list:
// http:// or https:// (any case) and a host, and no byte that would end
// an attribute or a line: no control byte, blank, quote, "<", ">", "\\",
// "#" or "?" (a base is a folder, not a query).
bool web_address(std::string_view url) {
  // Stays empty when neither scheme matches or when nothing follows the scheme, so the one test
  // after the loop refuses both cases; its second half refuses a third slash, where the host would
  // be missing.
  std::string_view rest;
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (url.size() > scheme.size() &&
        common::lowers_to(url.substr(0, scheme.size()), scheme)) {
      rest = url.substr(scheme.size());
    }
  }
  if (rest.empty() || rest.front() == '/') return false;
  for (const char c : url) {
    // Where char is signed, a byte from 0x80 up would be negative and compare below the blank; as
    // unsigned it passes, so a UTF-8 address is accepted.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 127 || c == '"' || c == '\'' || c == '<' ||
        c == '>' || c == '\\' || c == '#' || c == '?') {
      return false;
    }
  }
  return true;
}

// Returns the exit status, so that a refusal is a single return in either caller: the int becomes
// the variant's or the optional's value.
int usage_error(std::string_view message) {
  return common::refuse_command_line(kUsage, message);
}

}  // namespace

// The defaults quoted in this text are words alone; the ones in force are the initial values in
// Options (title, width) and the assignments in options_of (output, pictures).
constexpr common::ProgramUsage kUsage = {
    "gravesite", "[OPTION]... FOLDER",
    "Make every page of a burial ground's web site from the data folder\n"
    "FOLDER: the maps map<a>.txt, the area images <a>.png (.jpg, .jpeg,\n"
    ".gif), the marked picture listing orientm.txt with its pictures, and\n"
    "the register graves.csv; and check them. A map missing is made from\n"
    "the drawing <a>.dxf, and the image <a>.png too when the area has\n"
    "none; the listing from the pictures; each into FOLDER.\n"
    "\n"
    "  -o, --output=DIR     write the site to DIR (default FOLDER/site)\n"
    "      --pictures=DIR   the pictures are in DIR (default FOLDER)\n"
    "      --digits=N       the digits of a grave number, for the maps made\n"
    "                       from drawings (0 to 9)\n"
    "  -l, --layer=NAME     make the maps of the TEXT labels on layer NAME\n"
    "                       alone (any case); may be given more than once\n"
    "      --plots[=LAYER]  give each grave label of the maps made inside a\n"
    "                       plot's closed outline that outline as its area;\n"
    "                       the outlines on LAYER, on every layer when none\n"
    "                       is named\n"
    "      --width=W        the width in pixels of the area images made from\n"
    "                       drawings (default 1200)\n"
    "      --remake         make every map and the listing again, and each\n"
    "                       area image as gravesite made it\n"
    "      --title=TEXT     the site's title (default \"Graves\")\n"
    "      --templates=DIR  take each page's Mustache template, and the\n"
    "                       stylesheet style.css, from DIR where it holds\n"
    "                       them\n"
    "      --strict         exit with status 3 when a problem was found\n"
    "  -v, --verbose        show every problem line, not 10 of each kind\n"
    "      --base-url=URL   the site's address on the web (http:// or\n"
    "                       https://): every page gets its canonical link,\n"
    "                       and the site a sitemap.xml of all its pages\n"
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

std::variant<Options, int> options_of(const common::CommandLine& line) {
  if (line.operands.empty()) return usage_error("missing FOLDER operand");
  Options options;
  options.folder = line.operands[0];
  // In these loops a later value overwrites an earlier one, so the last in the list stands, and
  // without the option the default is left untouched.
  for (const std::string& value : line.values("output"))
    options.output = value;
  for (const std::string& value : line.values("title"))
    options.title = value;
  for (const std::string& value : line.values("templates")) {
    options.templates = value;
  }
  // Set before the loop below, so that --pictures can replace it.
  options.pictures = options.folder;
  for (const std::string& value : line.values("pictures"))
    options.pictures = value;
  for (const std::string& value : line.values("digits"))
    options.digits = value;
  // The one option whose values are all kept, as --layer may be repeated.
  options.layers = line.values("layer");
  options.strict = line.given("strict");
  options.verbose = line.given("verbose");
  options.remake = line.given("remake");
  // Each address is checked, even one that a later --base-url replaces; of --width, by contrast,
  // just the last value is parsed.
  for (const std::string& value : line.values("base-url")) {
    if (!web_address(value)) {
      return usage_error(
          "--base-url needs an http:// or https:// address "
          "without blanks, quotes or control bytes, not '" +
          common::shown(value) + "'");
    }
    // page_values joins the base and a page's path with nothing between, so a base ending in "/x"
    // has to become "/x/".
    options.base_url = value.ends_with('/') ? value : value + "/";
  }
  // given() guards back(), which must not be called on an empty list.
  if (line.given("plots")) options.plots = line.values("plots").back();
  if (line.given("width")) {
    const std::string width = line.values("width").back();
    const std::optional<int> side = area_image::parse_side(width);
    if (!side) {
      return usage_error("--width '" + common::shown(width) +
                         "' is no whole number of pixels from 1 to 32767");
    }
    options.width = *side;
  }
  // An empty folder has to be refused before the default output is built from it, or the site
  // would go to "/site". An empty output is an error just when -o was given, for here it is still
  // empty without it.
  if (options.folder.empty() ||
      (line.given("output") && options.output.empty()) ||
      (options.templates && options.templates->empty()) ||
      options.pictures.empty()) {
    return usage_error("a folder name is empty");
  }
  if (options.digits && !is_digits_answer(*options.digits)) {
    return usage_error("--digits takes a number from 0 to 9, not '" +
                       *options.digits + "'");
  }
  if (!line.given("output")) options.output = options.folder + "/site";
  return options;
}

std::optional<int> check_site_place(const Options& options) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  // Links and ".." are resolved before the comparison, so another spelling of the same folder is
  // recognised; the weak form is used because the site folder need not exist yet.
  const fs::path data = fs::weakly_canonical(options.folder, ignored);
  const fs::path site = fs::weakly_canonical(options.output, ignored);
  // Compares whole path components, not characters. With data /a/data, the sites /a and /a/data
  // are used up by the match and refused, while /a/data/site and /a/dat are not. A site path that
  // could not be resolved comes back empty and is refused as well.
  const auto [in_site, in_data] =
      std::mismatch(site.begin(), site.end(), data.begin(), data.end());
  if (in_site == site.end()) {
    return usage_error("the site would replace the data folder '" +
                       options.folder + "'; name another with -o");
  }
  struct stat info {};
  // A missing or empty folder passes, and so does one holding kSiteMark, which lets a site be made
  // again in place. Both fs calls return false on an error, so a folder that cannot be looked into
  // is refused.
  if (::stat(options.output.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
      !fs::is_empty(options.output, ignored) &&
      !fs::exists(site / web::kSiteMark, ignored)) {
    return usage_error("'" + options.output +
                       "' holds files that gravesite did not make; name "
                       "another folder with -o, or remove it");
  }
  return std::nullopt;
}

}  // namespace gravesite
