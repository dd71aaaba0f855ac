// tovriga/tovriga.h: the image-map generator.
#pragma once
#include <optional>
#include <vector>

#include "common/numbers.h"
#include "common/texts.h"

namespace tovriga {

struct Options {
  // When not empty, the map takes only TEXT entities on these layers (code
  // 8), compared without regard to case; others are passed over entirely.
  std::vector<common::Text> layers;

  // When given, the width and height of the area's image in pixels, as
  // number texts: the answers to the two size questions, shown after them
  // as if typed instead of being asked.
  struct ImageSize {
    common::Text width;
    common::Text height;
  };
  std::optional<ImageSize> image_size;

  // When given, each grave label inside a plot's outline gets that outline
  // as its area (tovriga/plots.h): the outlines on this layer (any case),
  // or on every layer when it is empty.
  std::optional<common::Text> plots;

  // For a caller that makes the map in-process (gravesite, through
  // common::run_step): the drawing read in place of <path><area>.dxf, the
  // area and the digits as if typed, and the file the map is written to in
  // place of <path>map<area>.txt. Nothing is read from the keyboard.
  struct Given {
    common::Text drawing_name;
    common::Text area;  // a to z
    common::Whole digits = 0;
    common::Text map_name;
  };
  std::optional<Given> given;
};

// Asks for the data path and area, reads the area's drawing twice and writes
// its map file: one HTML area element per grave label.
void run();

// The same with `options`. A run that --layer ends before the map (no TEXT
// entity on a layer named, in a drawing that pass 1 read to its end) says
// so in its diagnostic line (common/diagnostic.h): `tovriga: b.dxf: no TEXT
// entity on layer "GRAVE"; TEXT entities are on: GRAVES, NOTES`.
void run_with_options(const Options& options);

}  // namespace tovriga
