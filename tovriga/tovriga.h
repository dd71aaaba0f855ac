// tovriga/tovriga.h: the image-map generator.
#pragma once
#include <vector>

#include "common/texts.h"

namespace tovriga {

struct Options {
  // When not empty, the map takes only TEXT entities on these layers (code
  // 8), compared without regard to case; others are passed over entirely.
  std::vector<common::Text> layers;
};

// Asks for the data path and area, reads the area's drawing twice and writes
// its map file: one HTML area element per grave label.
void run();
void run_with_options(const Options& options);

}  // namespace tovriga
