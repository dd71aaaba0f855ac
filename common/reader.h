// common/reader.h: the byte reading under the line read and the numeric
// field read, over bytes in memory or over an open file, and the reads that
// hand out views for the programs' hot loops.
//
// A reader hands out the bytes of its source in order, strictly forward.
// The end of the data is the end of the source or a byte 26, whichever
// comes first; once met it stays met, and nothing after a byte 26 is read.
// Used by common/files.cc for every file open for reading, and directly on
// bytes in memory (tests, fuzz targets).
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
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

  // Reads the file open as descriptor `fd`, kBufferBytes per system call.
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

  // The same reads, giving a view of the line or field instead of a copy:
  // of the reader's buffer when the bytes stand there as they are, else of
  // a text the reader keeps. The view is valid until the next read of a
  // line or a field (at_end leaves it valid) and no longer than the reader.
  [[nodiscard]] TextView read_line_view();
  [[nodiscard]] TextView read_field_view();

  // The bytes read from the source but not yet handed out, for a look ahead
  // that decides nothing (what to ask the memory for early): the next read
  // may take them otherwise, or read on from the file. Valid as a view is.
  [[nodiscard]] TextView buffered() const {
    return TextView(next_, static_cast<std::size_t>(limit_ - next_));
  }

 private:
  // True when a byte other than 26 is at next_, refilling the buffer when
  // it is used up; false at the end of the data.
  bool more();
  bool refill();
  // After a CR that ends a line or a field: takes an LF right after it.
  void take_line_feed();
  // The line read for what the inline read leaves: a line that does not
  // end in the current block, or ends in a CR alone, or holds a tab.
  TextView read_line_in_place();
  // The reads byte by byte, for what the views cannot point at in place:
  // NUL, an LF kept in the text, byte 26, the end of the buffer.
  TextView read_line_slowly();
  TextView read_field_slowly();
  // The first of CR, LF, NUL or byte 26 from next_ on, or limit_.
  const char* find_line_stop();
  // Makes [at, at + 64) the block, cut at limit_, and finds its bytes that
  // are at most 26.
  void load_block(const char* at);

  const char* next_;
  const char* limit_;
  // The bytes of the block that are at most 26, bit i for block_[i]: every
  // CR, LF, NUL and byte 26 among them. Lines are mostly shorter than a
  // block, so one look at 64 bytes serves several reads; a scan of each
  // line sixteen bytes at a time took twice the instructions.
  const char* block_;
  std::uint64_t block_low_ = 0;
  int fd_ = -1;
  bool ended_ = false;
  std::unique_ptr<char[]> buffer_;  // two halves of kBufferBytes
  bool in_second_half_ = true;      // the first read goes to the first
  Text assembled_;  // a line or field the views cannot point at in place
};

// `read_line` and `read_field` of common/texts.h as views, for loops that
// only look at what they read: valid until the next read of a line or a
// field of file `number` (at_end leaves it valid) or its closing. Same
// failures.
[[nodiscard]] TextView read_line_view(FileNumber number);
[[nodiscard]] TextView read_field_view(FileNumber number);

// The reader of file `number`, for a loop that reads it many times: its
// inline reads then skip the look-up of the number. Valid until the file is
// closed. Fails with kBadFileNameOrNumber as the reads do when no file is
// open for reading under `number`.
[[nodiscard]] ByteReader& input_reader(FileNumber number);

// ---- Inline parts of the reader ---------------------------------------------
//
// The programs' loops spend most of their time in these reads, with lines of
// a few bytes each; the common case is inlined and all else is out of line.
// ended_ leaves next_ at limit_ or at a byte 26, so the inline tests need
// not look at it.

namespace reader_detail {

// Bit b set for each byte b that interrupts a field's run of bytes: blank,
// comma, CR, LF, NUL and byte 26.
constexpr std::uint64_t kFieldStops =
    (1u << 0) | (1u << 10) | (1u << 13) | (1u << kEndOfFileMark) |
    (std::uint64_t{1} << ' ') | (std::uint64_t{1} << ',');

inline bool is_field_stop(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  return b < 64 && ((kFieldStops >> b) & 1u) != 0;
}

// The first field stop in [p, end), or end. Fields are a few bytes long;
// a byte-wise scan is the fastest.
inline const char* find_field_stop(const char* p, const char* end) {
  while (p != end && !is_field_stop(*p))
    ++p;
  return p;
}

// Where the next read starts after the CR at `cr` that ends a line or a
// field, when the buffer tells: past the LF of a CR LF, else right after
// the CR. nullptr when the byte after the CR is not in the buffer or is a
// NUL, which the byte-wise read skips on its way to an LF.
inline const char* after_line_end(const char* cr, const char* limit) {
  if (limit - cr < 2 || cr[1] == '\0') return nullptr;
  return cr + (cr[1] == '\n' ? 2 : 1);
}

}  // namespace reader_detail

inline bool ByteReader::at_end() {
  if (next_ != limit_ && *next_ != kEndOfFileMark) return false;
  return !more();
}

// Inline: a line that ends with CR LF in the current block, with no other
// byte up to 26 before its CR. Such a line is shorter than a block.
inline TextView ByteReader::read_line_view() {
  const auto offset = static_cast<std::size_t>(next_ - block_);
  if (offset < 64) {
    const std::uint64_t low = block_low_ >> offset;
    if (low != 0) {
      const char* const stop = next_ + std::countr_zero(low);
      if (*stop == '\r' && limit_ - stop >= 2 && stop[1] == '\n') {
        const TextView line(next_, static_cast<std::size_t>(stop - next_));
        next_ = stop + 2;
        return line;
      }
    }
  }
  return read_line_in_place();
}

// The common field: blanks, bytes up to a comma, a CR or blanks, and what
// follows them, all within the buffer and free of LF, NUL and byte 26.
inline TextView ByteReader::read_field_view() {
  using reader_detail::after_line_end;
  const char* from = next_;
  while (from != limit_ && *from == ' ')
    ++from;
  // Digits first: a group code line of a drawing is blanks, digits and CR
  // LF, and taking it as such saved a fifth of the instructions of its
  // read.
  const char* digits_end = from;
  while (digits_end != limit_ &&
         static_cast<unsigned char>(*digits_end - '0') < 10) {
    ++digits_end;
  }
  if (limit_ - digits_end >= 2 && digits_end[0] == '\r' &&
      digits_end[1] == '\n' && digits_end - from <= kMaxTextBytes) {
    next_ = digits_end + 2;
    return TextView(from, static_cast<std::size_t>(digits_end - from));
  }
  const char* const stop = reader_detail::find_field_stop(digits_end, limit_);
  const char* after = nullptr;  // where the next read starts
  if (stop != limit_ && stop - from <= kMaxTextBytes) {
    if (*stop == ',') {
      after = stop + 1;
    } else if (*stop == '\r') {
      after = after_line_end(stop, limit_);
    } else if (*stop == ' ') {
      const char* p = stop + 1;
      while (p != limit_ && *p == ' ')
        ++p;
      if (p != limit_) {
        if (*p == ',') {
          after = p + 1;
        } else if (*p == '\r') {
          after = after_line_end(p, limit_);
        } else if (*p != kEndOfFileMark) {
          after = p;  // begins the next read
        }
      }
    }
  }
  if (after == nullptr) return read_field_slowly();
  next_ = after;
  return TextView(from, static_cast<std::size_t>(stop - from));
}

}  // namespace common
