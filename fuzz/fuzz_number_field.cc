// The numeric field read over an arbitrary file, taken as the drawing
// reader takes it: a numeric field, then a line, until the end.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/failure.h"
#include "common/files.h"
#include "common/number_parse.h"
#include "common/texts.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static fuzz::MemoryFile file;
  file.fill(fuzz::bytes_of(data, size));
  common::open_input(1, file.name());
  common::Text line;
  std::size_t reads = 0;
  try {
    while (!common::at_end(1)) {
      FUZZ_CHECK(std::isfinite(common::read_number_field(1)));
      if (common::at_end(1)) break;
      common::read_line(1, line);
      // Each successful read takes at least one byte.
      reads += 2;
      FUZZ_CHECK(reads <= size + 1);
    }
  } catch (const common::Stop& stop) {
    FUZZ_CHECK(stop.kind == common::Failure::kInputPastEnd ||
               stop.kind == common::Failure::kOutOfStringSpace ||
               stop.kind == common::Failure::kOverflow ||
               stop.kind == common::Failure::kTypeMismatch);
  }
  common::close_all();
  return 0;
}
