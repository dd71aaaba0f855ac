// area-image/drawing.h: what of a drawing its image shows: the layers, the
// block definitions and the entities of model space, each entity with its
// group pairs as read.
//
// Read through tovriga's group pairs (tovriga/group_pairs.h), so a drawing
// reads here as it does for the map: a value line "EOF" ends it, and it
// fails as the pair reads fail (kInputPastEnd for a drawing cut inside a
// pair, kOutOfStringSpace for a line beyond 32767 bytes).
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "common/reader.h"
#include "common/texts.h"

namespace area_image {

struct Pair {
  int code = 0;  // -1 for a code that is no whole number
  common::Text value;

  // Its value as a number; `otherwise` when it is no valid number.
  [[nodiscard]] double number(double otherwise = 0) const;
};

struct Entity {
  common::Text type;         // its code-0 value: LINE, TEXT, ...
  std::vector<Pair> pairs;   // in the order read
  std::vector<Entity> owns;  // the VERTEX entities of a POLYLINE, the
                             // ATTRIB entities of an INSERT
  std::int64_t line = 0;     // of its type name

  // The value of its first pair of `code`, or nothing.
  [[nodiscard]] const common::Text* find(int code) const;
  // That value as a number; `otherwise` when missing or no valid number.
  [[nodiscard]] double number(int code, double otherwise = 0) const;
  // Its layer, code 8; "0" when it has none.
  [[nodiscard]] common::TextView layer() const;
};

// A LAYER table entry: its colour number and whether it is shown (a
// negative colour number turns a layer off, flag 1 of code 70 freezes it).
struct Layer {
  int colour = 7;
  bool shown = true;
};

struct Block {
  double base_x = 0;
  double base_y = 0;
  std::vector<Entity> entities;
};

// Names of layers and blocks are keys lower-cased: CAD programs tell no
// case apart in them.
struct Drawing {
  std::map<common::Text, Layer> layers;
  std::map<common::Text, Block> blocks;
  std::vector<Entity> entities;  // model space, in the order of the file
};

// The drawing read from `reader`, from its first byte to its end or a value
// "EOF". The ENTITIES section, and entities outside any section, are model
// space; a BLOCK ... ENDBLK in the BLOCKS section defines a block; LAYER
// entries of the TABLES section give the layers; the rest is passed over.
[[nodiscard]] Drawing read_drawing(common::ByteReader& reader);

}  // namespace area_image
