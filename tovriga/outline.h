// tovriga/outline.h: the closed outlines of grave plots as read from a
// drawing, and the notes on those that cannot be used (tovriga --plots).
#pragma once
#include <cstdint>
#include <vector>

#include "common/texts.h"
#include "drawing/plane.h"

namespace tovriga {

// A note on an outline, for standard error: "LINE: note: TEXT" after the
// drawing's name.
struct PlotNote {
  std::int64_t line = 0;
  common::Text text;
};

// An outline in drawing units, its last point joined to its first, and the
// line of its entity's type name (of its first LINE, for a loop).
struct Outline {
  std::vector<drawing::Point> points;
  std::int64_t line = 0;
};

struct Outlines {
  std::vector<Outline> outlines;
  std::vector<PlotNote> notes;
};

}  // namespace tovriga
