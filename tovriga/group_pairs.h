// tovriga/group_pairs.h: the group pairs of a drawing, one at a time, and
// one pass over its entities.
//
// A pair is a code line, read as a numeric field (blanks before the number
// skipped, so "  0", "0" and "0.0" all give 0), and the whole next line as
// its value. An entity begins with a code-0 pair whose value names its
// type and runs to the next code-0 pair. Reads the drawing through the
// reader it is given and fails as its reads and the number parse fail.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/diagnostic.h"
#include "common/number_parse.h"
#include "common/numbers.h"
#include "common/reader.h"
#include "common/texts.h"

namespace tovriga {

// The pairs of `drawing`. The value is a view of the line where the reader
// holds it, valid until the next pair is read, so no value line is copied.
class GroupReader {
 public:
  explicit GroupReader(common::ByteReader& drawing) : drawing_(drawing) {}

  // Reads the next pair. False when the drawing has nothing left after the
  // value or the value is exactly "EOF"; the pair is stored either way.
  bool read() {
    code = common::read_number_field(drawing_);
    value = drawing_.read_line_view();
    return !(drawing_.at_end() || value == "EOF");
  }

  // The line of the value read last.
  [[nodiscard]] std::int64_t line() const {
    return drawing_.line_number();
  }

  common::Real code = 0;
  common::TextView value;

 private:
  common::ByteReader& drawing_;
};

// One pass over `drawing`: every entity whose code-0 value is exactly
// `type` hands its pairs to `group_step` (code, value and the value's line)
// and then calls `end_step` with the line of its type name. The inner loop
// tests the code alone, never the more flag, so a drawing that ends inside
// an entity reads on and fails with "Input past end of file" (`reading`
// tells the diagnostic where, "reading a TEXT entity"); the code-0 pair
// that ends an entity is examined again, so entities that follow one
// another are all found. `pair_seen` sees every pair the pass reads, in the
// order read, whatever the scan makes of it. True when the pass read the
// whole drawing: up to the end marker (0/EOF) or the end of the data, not
// to a value "EOF" under another code.
template <typename GroupStep, typename EndStep, typename PairSeen>
bool scan_entities(common::ByteReader& drawing, common::TextView type,
                   std::string_view reading, GroupStep group_step,
                   EndStep end_step, PairSeen pair_seen) {
  GroupReader pairs(drawing);
  const auto next = [&] {
    const bool more = pairs.read();
    pair_seen(pairs.code, pairs.value);
    return more;
  };
  bool more = next();
  while (more) {
    if (pairs.code == 0 && pairs.value == type) {
      const std::int64_t start = pairs.line();
      {
        const common::Doing doing(reading);
        more = next();
        while (pairs.code != 0) {
          group_step(pairs.code, pairs.value, pairs.line());
          more = next();
        }
      }
      end_step(start);
    } else {
      more = next();
    }
  }
  return pairs.code == 0 || drawing.at_end();
}

}  // namespace tovriga
