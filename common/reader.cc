#include "common/reader.h"

#include <errno.h>
#include <unistd.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/failure.h"
#include "common/texts.h"

namespace common {
namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kNul = 0;
constexpr char kBlank = ' ';
constexpr char kComma = ',';

using reader_detail::find_field_stop;

// Bit i set for each of the 64 bytes from `at` on that is at most 26: every
// CR, LF, NUL and byte 26 among them. One comparison of min(v, 26) with v
// serves instead of one for each of the four.
std::uint64_t low_bytes(const char* at) {
  std::uint64_t low = 0;
#if defined(__SSE2__)
  const __m128i highest = _mm_set1_epi8(kEndOfFileMark);
  for (int part = 0; part < 4; ++part) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
    const auto bits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, highest), v)));
    low |= std::uint64_t{bits} << (16 * part);
  }
#else
  for (int i = 0; i < 64; ++i) {
    if (static_cast<unsigned char>(at[i]) <= kEndOfFileMark) {
      low |= std::uint64_t{1} << i;
    }
  }
#endif
  return low;
}

// Appends [from, to) to `text`; a text never grows past the limit.
void append_checked(Text& text, const char* from, const char* to) {
  const auto n = static_cast<std::size_t>(to - from);
  if (text.size() + n > static_cast<std::size_t>(kMaxTextBytes)) {
    fail(Failure::kOutOfStringSpace);
  }
  text.append(from, n);
}

void append_checked(Text& text, char byte) {
  if (text.size() >= static_cast<std::size_t>(kMaxTextBytes)) {
    fail(Failure::kOutOfStringSpace);
  }
  text.push_back(byte);
}

}  // namespace

ByteReader::ByteReader(TextView bytes)
    : next_(bytes.data()), limit_(bytes.data() + bytes.size()), block_(next_) {
  load_block(next_);
  scan_line_ends(next_);
  end_line_ends_scan();
}

ByteReader::ByteReader(int fd)
    : next_(nullptr),
      limit_(nullptr),
      block_(nullptr),
      fd_(fd),
      buffer_(std::make_unique_for_overwrite<char[]>(2 * kBufferBytes + 2)) {
  next_ = limit_ = buffer_.get();
  load_block(next_);
}

// The halves take turns, so the one that holds the last line read stays as
// it is while at_end reads on.
char* ByteReader::other_half() const {
  return buffer_.get() + (in_second_half_ ? 1 : kBufferBytes + 2);
}

std::size_t ByteReader::read_source(char* into) {
  for (;;) {
    const ssize_t got = ::read(fd_, into, kBufferBytes);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    // A refused read must not pass for the end of the file: the bytes
    // after it would be lost without a word.
    ended_ = true;
    fail(Failure::kAccessError);
  }
}

bool ByteReader::refill() {
  std::size_t got = 0;
  char* into = nullptr;
  if (fd_ >= 0) {
    into = other_half();
    got = read_source(into);
  }
  if (got == 0) {
    end_line_ends_scan();
    return false;
  }
  in_second_half_ = !in_second_half_;
  next_ = into;
  limit_ = next_ + got;
  load_block(next_);  // the bytes of the block are new
  if (!decided()) scan_line_ends(next_);
  return true;
}

// Every byte before `from` was scanned already, so the first CR or LF met
// here is the first of the data.
void ByteReader::scan_line_ends(const char* from) {
  for (const char* p = from; p != limit_ && !decided(); ++p) {
    if (line_ends_ == LineEnds::kAfterLf) {
      if (*p != kNul) {
        line_ends_ = *p == kCr ? LineEnds::kCrOnly : LineEnds::kAny;
      }
    } else if (*p == kLf) {
      line_ends_ = LineEnds::kAfterLf;
    } else if (*p == kCr || *p == kEndOfFileMark) {
      // A byte 26 before any line end: the data holds none.
      line_ends_ = LineEnds::kCrOnly;
    }
  }
}

void ByteReader::end_line_ends_scan() {
  if (line_ends_ == LineEnds::kAfterLf) line_ends_ = LineEnds::kAny;
  if (line_ends_ == LineEnds::kUndecided) line_ends_ = LineEnds::kCrOnly;
}

void ByteReader::decide_after_first_lf() {
  while (line_ends_ == LineEnds::kAfterLf) {
    const bool keep_lf = next_ != limit_ && *next_ == kLf;
    char* const into = fd_ >= 0 ? other_half() : nullptr;
    const std::size_t got = into != nullptr ? read_source(into) : 0;
    if (got == 0) {
      // The source ends after the NULs, which stay unread: after a line
      // end they are a line of their own.
      end_line_ends_scan();
      return;
    }
    // Before a byte that is no NUL, the NULs are nothing at all.
    in_second_half_ = !in_second_half_;
    limit_ = into + got;
    if (keep_lf) {
      into[-1] = kLf;  // the spare byte before the half
      next_ = into - 1;
    } else {
      next_ = into;
    }
    load_block(next_);
    scan_line_ends(into);
  }
}

bool ByteReader::more() {
  if (ended_) return false;
  if (next_ == limit_ && !refill()) {
    ended_ = true;
    return false;
  }
  if (*next_ == kEndOfFileMark) {
    ended_ = true;  // the mark stays unread, and so does all after it
    return false;
  }
  return true;
}

// NUL bytes are dropped and invisible to the CR and LF rules: CR NUL LF is
// a CR LF line end, and LF NUL CR keeps the CR in the line as LF CR does.
void ByteReader::take_line_feed() {
  if (next_ != limit_ && *next_ == kLf) {  // the common CR LF
    ++next_;
    return;
  }
  while (more()) {
    if (*next_ == kNul) {
      ++next_;
      continue;
    }
    if (*next_ == kLf) ++next_;
    return;
  }
}

void ByteReader::load_block(const char* at) {
  block_ = at;
  if (limit_ - at >= 64) {
    block_low_ = low_bytes(at);
    return;
  }
  // The last bytes of the buffer, byte by byte: no load may pass limit_.
  std::uint64_t low = 0;
  const auto size = static_cast<int>(limit_ - at);
  for (int i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(at[i]) <= kEndOfFileMark) {
      low |= std::uint64_t{1} << i;
    }
  }
  block_low_ = low;
}

const char* ByteReader::find_line_stop() {
  // A next_ before the block (after a refill) or past it starts a new one.
  auto offset = static_cast<std::size_t>(next_ - block_);
  if (offset >= 64) {
    load_block(next_);
    offset = 0;
  }
  const char* from = next_;
  std::uint64_t low = block_low_ >> offset;
  for (;;) {
    // The other bytes up to 26 (tabs and the like) are passed over.
    for (; low != 0; low &= low - 1) {
      const char* const at = from + std::countr_zero(low);
      if (*at == kCr || *at == kLf || *at == kNul || *at == kEndOfFileMark) {
        return at;
      }
    }
    if (limit_ - block_ <= 64) return limit_;
    load_block(block_ + 64);
    from = block_;
    low = block_low_;
  }
}

// A line ended by a CR within the buffer, with no LF, NUL or byte 26 in it
// and no NUL after its CR, is handed out where it stands; with Linux line
// ends, so is one ended by an LF.
TextView ByteReader::read_line_in_place() {
  // The common case here: the line goes on into the next block, which is
  // whole, and ends there with CR LF. Taken before the general search, which
  // cost twice as much for it. The block may end at limit_, so the byte
  // after a CR in it may be past the data.
  const auto offset = static_cast<std::size_t>(next_ - block_);
  if (offset < 64 && (block_low_ >> offset) == 0 && limit_ - block_ >= 128) {
    load_block(block_ + 64);
    if (block_low_ != 0) {
      const char* const stop = block_ + std::countr_zero(block_low_);
      const char* after = nullptr;
      if (*stop == kCr && limit_ - stop >= 2 && stop[1] == kLf) {
        after = stop + 2;
      } else if (*stop == kLf && line_ends_ == LineEnds::kAny) {
        after = stop + 1;
      }
      if (after != nullptr) {
        const TextView line(next_, static_cast<std::size_t>(stop - next_));
        next_ = after;
        return line;
      }
    }
  }
  const char* const stop = find_line_stop();
  if (stop != limit_ && stop - next_ <= kMaxTextBytes) {
    const char* after = nullptr;
    if (*stop == kCr) {
      after = reader_detail::after_line_end(stop, limit_);
    } else if (*stop == kLf && line_ends_ == LineEnds::kAny) {
      after = stop + 1;
    }
    if (after != nullptr) {
      const TextView line(next_, static_cast<std::size_t>(stop - next_));
      next_ = after;
      return line;
    }
  }
  return read_line_slowly();
}

TextView ByteReader::read_line_slowly() {
  Text& line = assembled_;
  line.clear();
  if (!more()) fail(Failure::kInputPastEnd);
  // Set while the bytes last kept are LFs that ended no line: a CR after
  // them is kept too.
  bool after_line_feed = false;
  for (;;) {
    const char* stop = find_line_stop();
    if (stop != next_) {
      append_checked(line, next_, stop);
      next_ = stop;
      after_line_feed = false;
    }
    if (next_ == limit_) {
      if (!more()) return line;  // the end of the data ends the line
      continue;                  // on with the refilled buffer
    }
    switch (*next_++) {
      case kCr:
        if (after_line_feed) {
          append_checked(line, kCr);
          after_line_feed = false;
          break;
        }
        take_line_feed();
        return line;
      case kLf:
        if (line_ends_ == LineEnds::kAfterLf) decide_after_first_lf();
        if (line_ends_ == LineEnds::kAny) return line;
        append_checked(line, kLf);
        after_line_feed = true;
        break;
      case kEndOfFileMark:
        --next_;  // the mark stays unread
        ended_ = true;
        return line;
      default:  // NUL
        break;
    }
  }
}

TextView ByteReader::read_field_slowly() {
  Text& field = assembled_;
  field.clear();
  for (;;) {
    if (!more()) fail(Failure::kInputPastEnd);
    if (*next_ != kBlank) break;
    ++next_;
  }
  bool after_line_feed = false;
  for (;;) {
    const char* stop = find_field_stop(next_, limit_);
    if (stop != next_) {
      append_checked(field, next_, stop);
      next_ = stop;
      after_line_feed = false;
    }
    if (next_ == limit_) {
      if (!more()) return field;  // the end of the data ends the field
      continue;                   // on with the refilled buffer
    }
    switch (*next_++) {
      case kBlank:
        // Blanks after the field, then a comma or a line end belong to it;
        // any other byte starts the next read.
        while (more() && *next_ == kBlank)
          ++next_;
        if (!more()) return field;
        if (*next_ == kComma) {
          ++next_;
        } else if (*next_ == kCr) {
          ++next_;
          take_line_feed();
        } else if (*next_ == kLf) {
          if (line_ends_ == LineEnds::kAfterLf) decide_after_first_lf();
          if (line_ends_ == LineEnds::kAny) ++next_;
        }
        return field;
      case kComma:
        return field;
      case kCr:
        // Unlike the line read, a CR right after kept LFs is dropped.
        if (after_line_feed) {
          after_line_feed = false;
          break;
        }
        take_line_feed();
        return field;
      case kLf:
        if (line_ends_ == LineEnds::kAfterLf) decide_after_first_lf();
        if (line_ends_ == LineEnds::kAny) return field;
        append_checked(field, kLf);
        after_line_feed = true;
        break;
      case kEndOfFileMark:
        --next_;  // the mark stays unread
        ended_ = true;
        return field;
      default:  // NUL
        break;
    }
  }
}

void ByteReader::read_line(Text& line) {
  line.clear();
  line.assign(read_line_view());
}

void ByteReader::read_field(Text& field) {
  field.clear();
  field.assign(read_field_view());
}

}  // namespace common
