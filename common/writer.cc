#include "common/writer.h"

#include <errno.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "common/failure.h"
#include "common/texts.h"

namespace common {

namespace {

// Writes all of [data, data + size); false when the file system takes
// fewer bytes (a short write is retried with the rest, so only a real
// refusal or a write that takes nothing counts).
bool write_all(int fd, const char* data, std::size_t size) {
  while (size != 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put > 0) {
      data += put;
      size -= static_cast<std::size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

ByteWriter::ByteWriter(int fd)
    : fd_(fd), held_(std::make_unique_for_overwrite<char[]>(kBufferBytes)) {}

bool ByteWriter::flush() {
  const std::size_t size = held_bytes_;
  held_bytes_ = 0;
  return size == 0 || write_all(fd_, held_.get(), size);
}

// `text` does not fit beside the held bytes.
void ByteWriter::put_slowly(TextView text) {
  if (!flush()) fail(Failure::kDiskFull);
  if (text.size() >= kBufferBytes) {
    if (!write_all(fd_, text.data(), text.size())) fail(Failure::kDiskFull);
    return;
  }
  std::memcpy(held_.get(), text.data(), text.size());
  held_bytes_ = text.size();
}

}  // namespace common
