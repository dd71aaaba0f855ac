// common/writer.h: the byte writer, which holds bytes back and writes them
// to a file open as a descriptor; under `write_text` and `write_line` of
// common/files.h, and what the programs' loops write through.
//
// A writer holds bytes back and writes them out kBufferBytes at a time, so a
// file takes its bytes in the order given, in few system calls. Never opens
// or closes a file and knows nothing of file numbers (common/files.h).
#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>

#include "common/texts.h"

namespace common {

// Writes all of `bytes` to the descriptor `fd`, retrying a short write with
// the rest and a write interrupted by a signal. False when the host takes
// fewer bytes (a full disk, a closed pipe, a write that takes nothing); the
// rest is then lost. Every write of the project's programs goes through it.
[[nodiscard]] bool write_all(int fd, TextView bytes);

class ByteWriter {
 public:
  // Bytes held back before they are written out.
  static constexpr std::size_t kBufferBytes = 128 * 1024;

  // Writes to the file open as descriptor `fd`, which the writer does not
  // close.
  explicit ByteWriter(int fd);

  ByteWriter(const ByteWriter&) = delete;
  ByteWriter& operator=(const ByteWriter&) = delete;

  // Writes the bytes of `text` (write_text), or the bytes and then CR LF
  // (write_line, as two write_text): the held bytes are written out when
  // `text` does not fit beside them, a text as large as the buffer goes
  // straight to the file. Fails with kDiskFull when the file system takes
  // fewer bytes than given.
  void write_text(TextView text);
  void write_line(TextView text);

  // Writes out the held bytes; false when the file system takes fewer. They
  // are given up either way, so a later flush does not write them twice.
  [[nodiscard]] bool flush();

 private:
  // write_text for a text that does not fit beside the held bytes.
  void write_beyond_buffer(TextView text);

  int fd_;
  std::unique_ptr<char[]> held_;  // bytes written but not yet in the file
  std::size_t held_bytes_ = 0;
};

// Inline, so that each line of a program's loop is copied without a call.
inline void ByteWriter::write_text(TextView text) {
  if (text.size() > kBufferBytes - held_bytes_) {
    write_beyond_buffer(text);
    return;
  }
  std::copy(text.begin(), text.end(), held_.get() + held_bytes_);
  held_bytes_ += text.size();
}

inline void ByteWriter::write_line(TextView text) {
  write_text(text);
  write_text("\r\n");
}

}  // namespace common
