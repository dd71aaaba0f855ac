// Whole runs of tovriga, in-process, over an arbitrary drawing b.dxf, with
// fixed answers on standard input: path empty, area b, digits 3, width 500,
// height 300. Corpus and artifact paths given to this target must be
// absolute: the run changes the current folder.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "tovriga/tovriga.h"

namespace {

// The answers file, opened once; each run reads it from its first byte.
int open_answers() {
  fuzz::enter_scratch_folder();
  fuzz::write_file("answers.txt", "\r\nb\r\n3\r\n500\r\n300\r\n");
  const int fd = ::open("answers.txt", O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const int answers = open_answers();
  fuzz::write_file("b.dxf", fuzz::bytes_of(data, size));
  FUZZ_CHECK(::dup2(answers, 0) == 0);
  FUZZ_CHECK(::lseek(0, 0, SEEK_SET) == 0);
  fuzz::run_whole_program("tovriga", "TOVRIGA3", tovriga::run);
  return 0;
}
