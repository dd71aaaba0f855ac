/*
 * Gathers a descriptor's bytes in blocks of 64 KiB, from its current position to its end.
 */
#include "web/whole_file.h"

#include <errno.h>
#include <unistd.h>

#include <cstddef>

namespace web {

int read_whole_file(int fd, std::uint64_t limit, std::string& bytes) {
  bytes.clear();
  char block[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    // Tested before the append, so bytes never outgrows limit; exactly limit bytes still pass.
    if (bytes.size() + static_cast<std::size_t>(got) > limit) return EFBIG;
    bytes.append(block, static_cast<std::size_t>(got));
  }
}

}  // namespace web
