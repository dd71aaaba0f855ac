// mapview/mapview.h: the map viewer: draws the areas of a map file over
// their image in one HTML page and checks them.
#pragma once
#include "common/command_line.h"

namespace mapview {

// The options table, the usage line and --help of the program.
extern const common::ProgramUsage kUsage;

// Runs the program on the command line `line`, read by kUsage, and gives
// its exit status: 0 when the page was written (3 with --strict when the
// checks found a problem), 1 when a file could not be read or written or
// memory ran out (and no half page is left), 2 for a usage error.
[[nodiscard]] int run(const common::CommandLine& line);

}  // namespace mapview
