// tovriga/plots.h: the grave plots of a drawing, the closed outlines drawn
// around the grave labels, and the map lines that make a whole plot the
// link of its label (tovriga --plots).
//
// An outline is a closed LWPOLYLINE or POLYLINE (closed by flag 1 of code
// 70, or by a last vertex on the first; its bulges as arcs in straight
// pieces of at most 10 degrees) or the smallest loop of LINE entities that
// meet end to end around a point. Each grave label whose rectangle's centre
// lies inside outlines gets the smallest of them as its area, in the
// image's pixels; an outline that two or more grave labels would get is
// given to none of them. Nothing here fails the map: an outline that cannot
// be used is passed over with a note. The loops of LINE entities are found
// in tovriga/line_loops.h, the outline around a point in
// tovriga/plot_index.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/reader.h"
#include "common/texts.h"
#include "tovriga/map_line.h"
#include "tovriga/outline.h"
#include "tovriga/plot_index.h"

namespace tovriga {

// The outlines of a drawing from the pairs of a pass over it, on `layer`
// when it is not empty (compared without regard to case), else on every
// layer. A value of an outline that is no number, and a closed polyline of
// fewer than three points, are notes and the outline is passed over.
class OutlineReader {
 public:
  explicit OutlineReader(common::TextView layer);
  OutlineReader(OutlineReader&&) noexcept;
  OutlineReader& operator=(OutlineReader&&) noexcept;
  ~OutlineReader();

  // Each pair of the pass in the order read, with the line of its value.
  void take_pair(common::Real code, common::TextView value, std::int64_t line);
  // After the pass's last pair.
  [[nodiscard]] Outlines finish();

 private:
  class Reading;
  std::unique_ptr<Reading> reading_;
};

// The outlines of the drawing read from `drawing`, from its first pair to
// its end or a value "EOF", as above. The pairs are read as every pass
// reads them (tovriga/group_pairs.h) and fail as those reads fail.
[[nodiscard]] Outlines read_outlines(common::ByteReader& drawing,
                                     common::TextView layer);

// The map lines of pass 2 with plots: every grave label taken in the
// drawing's order, written at the end, when it is known which outlines
// hold one grave label only.
class PlotMap {
 public:
  explicit PlotMap(PlotIndex index) : index_(std::move(index)) {}

  // The label `label` with rectangle `rectangle`: its attributes now, so a
  // failure stands at its label as without plots; nothing for a label that
  // holds no grave number.
  void take(common::TextView label, const Rectangle& rectangle,
            common::TextView area, common::Whole digits);

  // Hands every line to `write`, in the order taken: a label whose outline
  // is its own with the outline, every other with its rectangle. Gives the
  // notes for the outlines that hold two or more grave labels, naming
  // them, and the index's notes, in the order of their lines.
  [[nodiscard]] std::vector<PlotNote> write(
      const std::function<void(common::TextView)>& write) const;

 private:
  struct Label {
    common::Text label;
    common::Text attributes;
    Rectangle rectangle;
    std::optional<std::size_t> plot;
  };
  PlotIndex index_;
  std::vector<Label> labels_;
};

}  // namespace tovriga
