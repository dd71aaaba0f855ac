// mapview/mapview.h: the map viewer: draws the areas of a map file over
// their image in one HTML page and checks them.
#pragma once

namespace mapview {

// Runs the program on the command line `argv` (`argc` entries) and gives
// its exit status: 0 when the page was written, 1 when a file could not be
// read or written (nothing is left half-written), 2 for a usage error.
[[nodiscard]] int run(int argc, char** argv);

}  // namespace mapview
