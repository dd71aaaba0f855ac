// gravesite/gravesite.h: the site generator: every page of a burial
// ground's web site, made from the maps, the area images, the marked
// picture listing, the pictures and the register of a data folder, and
// checked.
#pragma once
#include "common/command_line.h"

namespace gravesite {

// Runs the program on the command line `line`, read by kUsage
// (gravesite/options.h), and gives its exit status: 0 when the site was
// written, 1 when a file could not be read or written (the old site is
// then left as it was), 2 for a usage error, 3 with --strict when a
// problem was found (the site is written all the same).
[[nodiscard]] int run(const common::CommandLine& line);

}  // namespace gravesite
