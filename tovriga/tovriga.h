// tovriga/tovriga.h: the image-map generator.
#pragma once

namespace tovriga {

// Asks for the data path and area, reads the area's drawing twice and writes
// its map file: one HTML area element per grave label.
void run();

}  // namespace tovriga
