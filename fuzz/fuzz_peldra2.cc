// Whole runs of peldra2, in-process, over an arbitrary picdata.txt.
// Corpus and artifact paths given to this target must be absolute: the run
// changes the current folder.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "peldra2/peldra2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  fuzz::run_over_file("picdata.txt", fuzz::bytes_of(data, size), "peldra2",
                      "PELDRA2 ", peldra2::run);
  return 0;
}
