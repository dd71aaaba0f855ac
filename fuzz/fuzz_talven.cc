// Whole runs of talven, in-process, over an arbitrary orient.txt.
// Corpus and artifact paths given to this target must be absolute: the run
// changes the current folder.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "talven/talven.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  fuzz::run_over_file("orient.txt", fuzz::bytes_of(data, size), "talven",
                      "TALVEN  ", talven::run);
  return 0;
}
