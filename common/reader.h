// common/reader.h: the byte reading under the line read and the numeric
// field read, over bytes in memory or over an open file.
//
// A reader hands out the bytes of its source in order, strictly forward.
// The end of the data is the end of the source or a byte 26, whichever
// comes first; once met it stays met, and nothing after a byte 26 is read.
// Used by common/files.cc for every file open for reading, and directly on
// bytes in memory (tests, fuzz targets).
#pragma once
#include <cstddef>
#include <memory>

#include "common/texts.h"

namespace common {

class ByteReader {
 public:
  // Bytes read from a file per system call.
  static constexpr std::size_t kBufferBytes = 128 * 1024;

  // Reads `bytes`, which must stay alive and unchanged while the reader is
  // used; nothing is copied and nothing refills.
  explicit ByteReader(TextView bytes);

  // Reads the file open as descriptor `fd` through a buffer of kBufferBytes.
  // The reader does not close `fd`. A refused read fails with kAccessError.
  explicit ByteReader(int fd);

  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  // True when no byte is left: the end of the data is met or next. Takes no
  // byte away.
  [[nodiscard]] bool at_end();

  // The rules of `read_line` and `read_field` of common/texts.h. Each
  // clears its argument first and reuses its capacity.
  void read_line(Text& line);
  void read_field(Text& field);

 private:
  // True when a byte other than 26 is at next_, refilling the buffer when
  // it is used up; false at the end of the data.
  bool more();
  bool refill();
  // After a CR that ends a line or a field: takes an LF right after it.
  void take_line_feed();

  const char* next_;
  const char* limit_;
  int fd_ = -1;
  bool ended_ = false;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace common
