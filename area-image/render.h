// area-image/render.h: a drawing drawn into a PNG image through cairo.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "area-image/drawing.h"
#include "common/texts.h"
#include "tovriga/map_line.h"

namespace area_image {

// Blocks inside blocks are drawn to this depth; deeper ones are a problem.
constexpr int kMaxBlockDepth = 12;
// Entities drawn at most, blocks' insides counted each time they are
// drawn, so that blocks that insert each other many times end in time.
constexpr std::int64_t kMaxDrawn = 2'000'000;

struct Canvas {
  int width = 0;  // pixels, each 1 to 32767
  int height = 0;
  // When not empty, only entities on these layers are drawn (lower-cased).
  std::vector<common::Text> layers;
};

struct Rendering {
  std::string png;  // the image file's bytes; empty when cairo failed
  // Entities of model space (and of the blocks it inserts) that are not
  // drawn for their type, by type.
  std::map<common::Text, std::int64_t> not_drawn;
  // What could not be drawn as the drawing says: a block inserting itself,
  // nested too deep or not defined, too many entities.
  std::vector<common::Text> problems;
};

// Draws model space on white, each pixel where `calibration` puts it
// (geometry.h, pixels_of), each entity in its colour, skipping layers that
// are off or frozen, POINT entities and paper space. Labels (TEXT, ATTRIB)
// are drawn into their map rectangles (geometry.h, text_box), MTEXT by its
// insertion point and attachment.
[[nodiscard]] Rendering render(const Drawing& drawing,
                               const tovriga::Calibration& calibration,
                               const Canvas& canvas);

}  // namespace area_image
