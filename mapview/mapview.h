// mapview/mapview.h: the map viewer: draws the areas of a map file over
// their image in one HTML page and checks them.
#pragma once

namespace mapview {

// Runs the program on the command line `argv` (`argc` entries) and gives
// its exit status: 0 when the page was written (3 with --strict when the
// checks found a problem), 1 when a file could not be read or written or
// memory ran out (and no half page is left), 2 for a usage error.
[[nodiscard]] int run(int argc, char** argv);

}  // namespace mapview
