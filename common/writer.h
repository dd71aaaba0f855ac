// common/writer.h: the byte writer, which holds bytes back and writes them
// to a file open as a descriptor; under `write_text` and `write_line` of
// common/files.h, and what the programs' hot loops write through.
//
// A writer holds bytes back and writes them out kBufferBytes at a time, so a
// file takes its bytes in the order given, in few system calls. Never opens
// or closes a file and knows nothing of file numbers (common/files.h).
#pragma once
#include <cstddef>
#include <cstring>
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
  // (write_line): the held bytes are written out when `text` does not fit
  // beside them, a text as large as the buffer goes straight to the file.
  // Fails with kDiskFull when the file system takes fewer bytes than given.
  void write_text(TextView text);
  void write_line(TextView text);

  // Writes out the held bytes; false when the file system takes fewer. They
  // are given up either way, so a later flush does not write them twice.
  [[nodiscard]] bool flush();

 private:
  void put_slowly(TextView text);

  int fd_;
  std::unique_ptr<char[]> held_;  // bytes written but not yet in the file
  std::size_t held_bytes_ = 0;
};

// ---- Inline parts of the writer ---------------------------------------------

namespace writer_detail {

// Copies `size` bytes, from kWide up to 2 * kWide of them, as the first and
// the last kWide, which overlap unless `size` is 2 * kWide.
template <std::size_t kWide>
inline void copy_ends(char* to, const char* from, std::size_t size) {
  struct Word {
    char bytes[kWide];
  };
  Word first;
  Word last;
  std::memcpy(&first, from, kWide);
  std::memcpy(&last, from + size - kWide, kWide);
  std::memcpy(to, &first, kWide);
  std::memcpy(to + size - kWide, &last, kWide);
}

// Copies `size` bytes between places that do not overlap. The programs
// write lines of a few bytes, and a call of the library's copy for each
// took more than the copy itself: up to 32 bytes go as two loads and two
// stores.
inline void copy_bytes(char* to, const char* from, std::size_t size) {
  if (size > 32) {
    std::memcpy(to, from, size);
  } else if (size >= 16) {
    copy_ends<16>(to, from, size);
  } else if (size >= 8) {
    copy_ends<8>(to, from, size);
  } else if (size >= 4) {
    copy_ends<4>(to, from, size);
  } else {
    for (std::size_t i = 0; i < size; ++i)
      to[i] = from[i];
  }
}

}  // namespace writer_detail

inline void ByteWriter::write_text(TextView text) {
  if (text.size() > kBufferBytes - held_bytes_) {
    put_slowly(text);
    return;
  }
  writer_detail::copy_bytes(&held_[held_bytes_], text.data(), text.size());
  held_bytes_ += text.size();
}

// The line and its CR LF in one copy when both fit; otherwise as two texts,
// so the buffer is written out at the same byte as by two write_text.
inline void ByteWriter::write_line(TextView text) {
  if (text.size() + 2 > kBufferBytes - held_bytes_) {
    write_text(text);
    write_text(TextView("\r\n", 2));
    return;
  }
  char* const to = &held_[held_bytes_];
  writer_detail::copy_bytes(to, text.data(), text.size());
  to[text.size()] = '\r';
  to[text.size() + 1] = '\n';
  held_bytes_ += text.size() + 2;
}

}  // namespace common
