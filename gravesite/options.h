// gravesite/options.h: gravesite's command line, and the place it may
// put the site in.
#pragma once
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/command_line.h"

namespace gravesite {

// The options table, the usage line and --help of the program.
extern const common::ProgramUsage kUsage;

struct Options {
  std::string folder;  // the data folder
  std::string output;  // where the site goes: FOLDER/site unless -o
  std::string title = "Graves";
  std::optional<std::string> templates;  // the keeper's own, when given
  std::string pictures;                  // the pictures' folder: FOLDER unless
                                         // --pictures
  std::optional<std::string> digits;     // --digits, for the maps made
  std::vector<std::string> layers;       // --layer, for the maps made
  std::string base_url;  // --base-url, ending in "/"; empty when not given
  // --plots, for the maps made: the outlines' layer, empty for every layer.
  std::optional<std::string> plots;
  int width = 1200;  // --width, of the area images made from drawings
  bool strict = false;
  bool verbose = false;  // every problem line, not 10 of each kind
  bool remake = false;   // the maps and the listing made again
};

// The options of the command line `line` (read by kUsage), or the exit
// status 2 of a usage error, written to standard error.
[[nodiscard]] std::variant<Options, int> options_of(
    const common::CommandLine& line);

// Refuses, as a usage error written to standard error (status 2), a place
// for the site that would take the data folder with it, or a folder of
// other files: the site replaces its folder whole. Nothing when the place
// will do.
[[nodiscard]] std::optional<int> check_site_place(const Options& options);

}  // namespace gravesite
