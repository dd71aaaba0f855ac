/*
 * Builds a Drawing from a stream of code and value pairs. read_drawing() hands a code-0 pair to
 * Collector::begin() and other pairs to take(), which adds them to the entity being read. An
 * entity is complete only when the next one begins or the input ends; Collector::end() then files
 * it by the section it stands in: as a layer, in a block, in model space, or nowhere. The lookups
 * on Entity and Pair serve both this filing and the later users of the drawing.
 */
#include "area-image/drawing.h"

#include <cmath>
#include <utility>

#include "common/number_parse.h"
#include "tovriga/group_pairs.h"

namespace area_image {

using namespace common;

namespace {

// Fractions, NaN and codes beyond a million give -1. Without this a code of 0.5 would be cut to 0
// and start an entity.
int code_of(Real code) {
  const double whole = std::floor(double{code});
  if (whole != double{code} || std::fabs(whole) > 1e6) return -1;
  return static_cast<int>(whole);
}

// Where the entities being read go.
class Collector {
 public:
  explicit Collector(Drawing& drawing) : drawing_(drawing) {}

  void begin(TextView type, std::int64_t line) {
    end();
    entity_.emplace();
    entity_->type = type;
    entity_->line = line;
  }

  void take(int code, TextView value) {
    // Pairs ahead of the first code 0 belong to no entity and are dropped.
    if (entity_) entity_->pairs.push_back({code, Text(value)});
  }

  // Puts the entity being read where it belongs.
  void end() {
    if (!entity_) return;
    Entity entity = std::move(*entity_);
    // Cleared before the filing, so that a second end() without a begin() between them does
    // nothing.
    entity_.reset();
    const Text& type = entity.type;
    if (type == "SECTION") {
      const Text* name = entity.find(2);
      section_ = name ? *name : Text();
      return;
    }
    if (type == "ENDSEC") {
      section_.clear();
      return;
    }
    if (section_ == "TABLES") {
      if (type == "LAYER") take_layer(entity);
      return;
    }
    if (section_ == "BLOCKS") {
      if (type == "BLOCK") {
        const Text* name = entity.find(2);
        Block& block = drawing_.blocks[lower_case(name ? *name : Text())];
        // A block defined again under the same name, in any case, replaces the earlier one. into_
        // stays valid as more blocks are added, because a std::map does not move its elements.
        block = Block{entity.number(10), entity.number(20), {}};
        into_ = &block.entities;
      } else if (type == "ENDBLK") {
        // From here to the next BLOCK, entities of this section are dropped.
        into_ = nullptr;
      } else if (into_) {
        place(*into_, std::move(entity));
      }
      return;
    }
    if (section_.empty() || section_ == "ENTITIES") {
      place(drawing_.entities, std::move(entity));
    }
  }

 private:
  void take_layer(const Entity& entity) {
    const Text* name = entity.find(2);
    if (!name) return;
    Layer layer;
    const double colour = entity.number(62, 7);
    // Bounded before the cast, which is undefined for a double out of int's range. The sign is
    // kept: -5 is stored as -5, with shown false.
    layer.colour = static_cast<int>(std::fabs(colour) <= 1000 ? colour : 7);
    const auto flags = static_cast<long>(
        std::fabs(entity.number(70)) <= 1e9 ? entity.number(70) : 0);
    layer.shown = colour >= 0 && (flags & 1) == 0;
    drawing_.layers[lower_case(*name)] = layer;
  }

  // A VERTEX goes to the POLYLINE before it, an ATTRIB to the INSERT
  // before it, until a SEQEND or another entity.
  void place(std::vector<Entity>& list, Entity entity) {
    const Text& type = entity.type;
    // Comparing the lists keeps a VERTEX in one list from joining a POLYLINE at the end of
    // another. After a SEQEND owner_ is null, so a later VERTEX is stored as an entity of its own.
    if (owner_ == &list && !list.empty() &&
        ((type == "VERTEX" && list.back().type == "POLYLINE") ||
         (type == "ATTRIB" && list.back().type == "INSERT"))) {
      list.back().owns.push_back(std::move(entity));
      return;
    }
    owner_ = nullptr;
    if (type == "SEQEND") return;
    if (type == "POLYLINE" || type == "INSERT") owner_ = &list;
    list.push_back(std::move(entity));
  }

  Drawing& drawing_;
  std::optional<Entity> entity_;
  Text section_;
  std::vector<Entity>* into_ = nullptr;   // the block being defined
  std::vector<Entity>* owner_ = nullptr;  // whose last entity owns more
};

}  // namespace

// The pointer leads into `pairs` and holds only while they are unchanged.
const Text* Entity::find(int code) const {
  for (const Pair& pair : pairs) {
    if (pair.code == code) return &pair.value;
  }
  return nullptr;
}

double Pair::number(double otherwise) const {
  const std::optional<Real> real = parse_real_if_valid(value);
  return real ? double{*real} : otherwise;
}

double Entity::number(int code, double otherwise) const {
  for (const Pair& pair : pairs) {
    // The first pair of the code decides: if its value is no number, the result is `otherwise`,
    // even when a later pair of that code has a valid one.
    if (pair.code == code) return pair.number(otherwise);
  }
  return otherwise;
}

TextView Entity::layer() const {
  const Text* value = find(8);
  return value ? TextView(*value) : TextView("0");
}

Drawing read_drawing(ByteReader& reader) {
  Drawing drawing;
  Collector collector(drawing);
  tovriga::GroupReader pairs(reader);
  bool more = true;
  while (more) {
    // The pair is still handled when read() returns false; the loop stops after it.
    more = pairs.read();
    const int code = code_of(pairs.code);
    if (code == 0 && pairs.value == "EOF") break;
    if (code == 0) {
      collector.begin(pairs.value, pairs.line());
    } else {
      collector.take(code, pairs.value);
    }
  }
  // No further code 0 follows the last entity, so it is filed here.
  collector.end();
  return drawing;
}

}  // namespace area_image
