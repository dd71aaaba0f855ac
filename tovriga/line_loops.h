// tovriga/line_loops.h: the outlines that LINE entities drawn end to end
// make around the points inside them.
#pragma once
#include <cstdint>
#include <vector>

#include "drawing/plane.h"
#include "tovriga/outline.h"

namespace tovriga {

// The bounded faces of the lines `from[k]` to `to[k]` where they meet end
// to end on exactly the same point, `lines[k]` the line of LINE k: each the
// smallest loop around the points inside it, in the order of their lines.
// Lines with a free end, and lines that cross without meeting, bound no
// face.
[[nodiscard]] std::vector<Outline> line_loops(
    const std::vector<drawing::Point>& from,
    const std::vector<drawing::Point>& to,
    const std::vector<std::int64_t>& lines);

}  // namespace tovriga
