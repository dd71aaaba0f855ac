// web/whole_file.h: the one read of a whole file into memory.
//
// The files the web-side tools read whole (maps, registers, listings) are a
// few MB at most; a limit keeps a FIFO or /dev/zero from filling memory.
#pragma once
#include <cstdint>
#include <string>

namespace web {

// Reads the file open as `fd` to its end into `bytes` (replacing what it
// held), reads interrupted by a signal tried again. Gives 0; or the errno
// value of a read that is refused; or EFBIG when more than `limit` bytes
// come, with `bytes` then holding the first of them. Throws std::bad_alloc when
// memory runs out.
[[nodiscard]] int read_whole_file(int fd, std::uint64_t limit,
                                  std::string& bytes);

}  // namespace web
