// The outlines of plots over an arbitrary drawing in memory: every outline
// read has three points or more, the index built on them through a
// calibration keeps each plot's vertices as pairs, and each label of the
// drawing's every point is given a plot that holds it, or none.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/failure.h"
#include "common/reader.h"
#include "fuzz/fuzz_support.h"
#include "tovriga/plots.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes = fuzz::bytes_of(data, size);
  tovriga::Outlines outlines;
  try {
    common::ByteReader reader(bytes);
    outlines = tovriga::read_outlines(reader, "");
  } catch (const common::Stop& stop) {
    // The pair reads fail as for every pass: a drawing cut inside a pair,
    // a line too long, a code that is no number.
    FUZZ_CHECK(stop.kind == common::Failure::kInputPastEnd ||
               stop.kind == common::Failure::kOutOfStringSpace ||
               stop.kind == common::Failure::kOverflow ||
               stop.kind == common::Failure::kTypeMismatch);
    return 0;
  }
  for (const tovriga::Outline& outline : outlines.outlines) {
    FUZZ_CHECK(outline.points.size() >= 3);
  }
  tovriga::Calibration calibration;
  calibration.scale_x = 5;
  calibration.scale_y = 2;
  calibration.image_height = 300;
  const tovriga::PlotIndex index(outlines.outlines, calibration);
  for (std::size_t i = 0; i < index.size(); ++i) {
    FUZZ_CHECK(index.coords(i).size() >= 6 && index.coords(i).size() % 2 == 0);
  }
  for (const tovriga::Outline& outline : outlines.outlines) {
    for (const drawing::Point& p : outline.points) {
      const drawing::Point pixel = {p.x * 5, 300 - p.y * 2};
      const std::optional<std::size_t> plot = index.smallest_around(pixel);
      FUZZ_CHECK(!plot || *plot < index.size());
    }
  }
  return 0;
}
