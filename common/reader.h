// common/reader.h: the byte reader, which makes lines and numeric fields of
// the bytes of a source (bytes in memory, or a file open as a descriptor),
// with the reads that hand out views for the programs' hot loops.
//
// A reader hands out the bytes of its source in order, strictly forward.
// The end of the data is the end of the source or a byte 26, whichever
// comes first; once met it stays met, and nothing after a byte 26 is read.
//
// The first line end of the data decides how its lines end. When the first
// CR or LF is an LF and no CR follows it (NUL bytes aside), the source was
// written with Linux line ends: CR LF, LF alone and CR alone each end a line
// and a field. Otherwise only a CR ends one, an LF right after it belongs to
// it, and any other LF is an ordinary byte; so do sources without any CR or
// LF.
// Used by common/files.cc for every file open for reading, and directly on
// bytes in memory (tests, fuzz targets). Never opens or closes a file and
// knows nothing of file numbers (common/files.h) or of numbers in fields
// (common/numbers.h).
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/texts.h"

namespace common {

constexpr char kEndOfFileMark = 26;  // byte 26 ends the data of a source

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

  // The next line, without its line end. A CR ends the line and takes an LF
  // right after it along; an LF that is not part of a CR LF stays in the line,
  // and so does a CR that directly follows such LFs. NUL bytes are dropped
  // and count for nothing in these rules: LF NUL CR keeps the CR as LF CR
  // does, and CR NUL LF is one line end. The end of the data (the physical
  // end or byte 26) ends the line.
  // A source whose first CR or LF is an LF with no CR after it is read with
  // Linux line ends instead: CR LF, LF alone and CR alone each end a line,
  // and no LF stays in a line. Fails with kInputPastEnd when no byte is
  // left, with kOutOfStringSpace when the line holds more than 32767 bytes,
  // and with kAccessError when the host refuses a read.
  // Clears `line` first and reuses its capacity.
  void read_line(Text& line);

  // The bytes of the next numeric field: leading blanks skipped, then up to
  // the first blank, comma, CR or the end of the data, with what follows
  // consumed as a numeric field read consumes it (a comma; a CR and its LF;
  // blanks, then a comma or a CR LF). Inside the field an LF is kept, a CR
  // directly after LFs is skipped and NUL is dropped. With Linux line ends
  // (see read_line) an LF ends the field as a CR does and is consumed. Fails
  // with kInputPastEnd when no byte is left at the start or after the blanks,
  // and with kOutOfStringSpace beyond 32767 bytes.
  // Clears `field` first and reuses its capacity.
  void read_field(Text& field);

  // The same reads, giving a view of the line or field instead of a copy:
  // of the reader's buffer when the bytes stand there as they are, else of
  // a text the reader keeps. The view is valid until the next read of a
  // line or a field (at_end leaves it valid) and no longer than the reader.
  [[nodiscard]] TextView read_line_view();
  [[nodiscard]] TextView read_field_view();

  // A line further on, for a look ahead that decides nothing (what to ask
  // the memory for early): the line that begins after `skip` more line
  // ends, when the next 64 bytes of the buffer hold it whole; else empty.
  // It is the line a read would give only when no NUL, byte 26 or other
  // stray byte is in the way, and reads may take other bytes than these.
  // Valid as a view is.
  [[nodiscard]] TextView line_ahead(int skip) const;

 private:
  // True when a byte other than 26 is at next_, refilling the buffer when
  // it is used up; false at the end of the data.
  bool more();
  bool refill();
  // A read of the source into `into`: the bytes got, 0 at its end.
  std::size_t read_source(char* into);
  // Where the next read of the source goes: the half not holding next_.
  char* other_half() const;

  // How the source's lines end. While the first line end is not known, each
  // new buffer is scanned for it before a byte of it is handed out.
  enum class LineEnds : std::uint8_t {
    kUndecided,  // no CR or LF so far
    kAfterLf,    // the first is an LF; only NULs seen after it so far
    kCrOnly,     // a CR ends a line; an LF alone is an ordinary byte
    kAny,        // Linux line ends: CR LF, LF alone and CR alone
  };
  bool decided() const {
    return line_ends_ == LineEnds::kCrOnly || line_ends_ == LineEnds::kAny;
  }
  // Goes on with the decision over [from, limit_), or ends it at the end
  // of the source.
  void scan_line_ends(const char* from);
  void end_line_ends_scan();
  // The LF at or before next_ is the first line end and only NULs follow it
  // in the buffer: reads on to the byte that decides. The LF at next_, if
  // one stands there, is kept in front of what is read next; the NULs are
  // dropped, unless the source ends after them.
  void decide_after_first_lf();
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
  // Two halves of kBufferBytes, each after one spare byte for the LF that
  // decide_after_first_lf keeps.
  std::unique_ptr<char[]> buffer_;
  bool in_second_half_ = true;  // the first read goes to the first
  LineEnds line_ends_ = LineEnds::kUndecided;
  Text assembled_;  // a line or field the views cannot point at in place
};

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

// Bit i set for each of the 64 bytes from `at` on that is `byte`.
inline std::uint64_t positions_of(const char* at, char byte) {
  std::uint64_t bits = 0;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(byte);
  for (int part = 0; part < 4; ++part) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
    bits |= std::uint64_t{static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)))}
            << (16 * part);
  }
#else
  for (int i = 0; i < 64; ++i) {
    if (at[i] == byte) bits |= std::uint64_t{1} << i;
  }
#endif
  return bits;
}

}  // namespace reader_detail

// Inline: the look ahead runs once for every line or two of a loop.
inline TextView ByteReader::line_ahead(int skip) const {
  if (limit_ - next_ < 64) return {};
  // Lines end in CR LF, or with Linux line ends in LF. (A CR LF there
  // shows its CR in the line: the hint is wrong, and only slower.)
  const bool lf_ends = line_ends_ == LineEnds::kAny;
  const char end_byte = lf_ends ? '\n' : '\r';
  const std::size_t end_length = lf_ends ? 1 : 2;
  const char* start = next_;
  for (std::uint64_t ends = reader_detail::positions_of(next_, end_byte);
       ends != 0; ends &= ends - 1) {
    const char* const at = next_ + std::countr_zero(ends);
    if (skip-- == 0) {
      if (at < start) return {};
      return TextView(start, static_cast<std::size_t>(at - start));
    }
    start = at + end_length;
  }
  return {};
}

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
      if (*stop == '\r') {
        if (limit_ - stop >= 2 && stop[1] == '\n') {
          const TextView line(next_, static_cast<std::size_t>(stop - next_));
          next_ = stop + 2;
          return line;
        }
      } else if (*stop == '\n' && line_ends_ == LineEnds::kAny) {
        const TextView line(next_, static_cast<std::size_t>(stop - next_));
        next_ = stop + 1;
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
  const bool lf_ends = line_ends_ == LineEnds::kAny;
  const char* const stop = reader_detail::find_field_stop(digits_end, limit_);
  const char* after = nullptr;  // where the next read starts
  if (stop != limit_ && stop - from <= kMaxTextBytes) {
    if (*stop == ',') {
      after = stop + 1;
    } else if (*stop == '\r') {
      after = after_line_end(stop, limit_);
    } else if (*stop == '\n') {
      if (lf_ends) after = stop + 1;
    } else if (*stop == ' ') {
      const char* p = stop + 1;
      while (p != limit_ && *p == ' ')
        ++p;
      if (p != limit_) {
        if (*p == ',') {
          after = p + 1;
        } else if (*p == '\r') {
          after = after_line_end(p, limit_);
        } else if (*p == '\n') {
          // Kept for the next read unless it ends the line; the first LF
          // of the source, not yet decided, is left to the slow read.
          if (line_ends_ != LineEnds::kAfterLf) after = lf_ends ? p + 1 : p;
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
