/*
 * Holds the writer's slow path: the inline write_text comes here only when a text does not fit
 * beside the held bytes.
 */
#include "common/writer.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <memory>

#include "common/failure.h"
#include "common/texts.h"

namespace common {

bool write_all(int fd, TextView bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    // A write that takes nothing also ends the loop, which would otherwise never finish.
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

ByteWriter::ByteWriter(int fd)
    : fd_(fd), held_(std::make_unique_for_overwrite<char[]>(kBufferBytes)) {}

bool ByteWriter::flush() {
  const std::size_t size = held_bytes_;
  held_bytes_ = 0;
  return write_all(fd_, TextView(held_.get(), size));
}

void ByteWriter::write_beyond_buffer(TextView text) {
  // The held bytes go out first, to keep the file in the order given.
  if (!flush()) fail(Failure::kDiskFull);
  if (text.size() >= kBufferBytes) {
    if (!write_all(fd_, text)) fail(Failure::kDiskFull);
    return;
  }
  // The buffer is empty now and the text shorter than it, so it fits from the start.
  std::copy(text.begin(), text.end(), held_.get());
  held_bytes_ = text.size();
}

}  // namespace common
