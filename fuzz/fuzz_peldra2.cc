// Whole runs of peldra2, in-process, over an arbitrary picdata.txt.
// Corpus and artifact paths given to this target must be absolute: the run
// changes the current folder.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "peldra2/peldra2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const bool entered = (fuzz::enter_scratch_folder(), true);
  (void)entered;
  fuzz::write_file("picdata.txt", fuzz::bytes_of(data, size));
  fuzz::run_whole_program("PELDRA2 ", peldra2::run);
  return 0;
}
