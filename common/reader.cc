#include "common/reader.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/failure.h"
#include "common/texts.h"

namespace common {
namespace {

using reader_detail::kBlank;
using reader_detail::kComma;
using reader_detail::kCr;
using reader_detail::kLf;
using reader_detail::kNul;

// The bytes carried over from one half of the buffer into the next: the
// first LF of a source and one NUL after it.
constexpr std::size_t kCarryBytes = 2;

// Appends [from, to) to `text`; a text never grows past the limit.
void append_checked(Text& text, const char* from, const char* to) {
  const auto n = static_cast<std::size_t>(to - from);
  if (text.size() + n > static_cast<std::size_t>(kMaxTextBytes)) {
    reader_detail::fail_too_long();
  }
  text.append(from, n);
}

}  // namespace

namespace reader_detail {

// Lines run past a few bytes, so sixteen are tested at a time while sixteen
// are left; no load reaches past `to`. One comparison of min(v, 26) with v
// finds the bytes up to 26, CR, LF, NUL and byte 26 among them.
template <bool kField>
const char* find_stop(const char* from, const char* to) {
#if defined(__SSE2__)
  const __m128i highest = _mm_set1_epi8(kEndOfFileMark);
  const __m128i blank = _mm_set1_epi8(kBlank);
  const __m128i comma = _mm_set1_epi8(kComma);
  for (; to - from >= 16; from += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    __m128i hits = _mm_cmpeq_epi8(_mm_min_epu8(v, highest), v);
    if (kField) {
      hits = _mm_or_si128(hits, _mm_or_si128(_mm_cmpeq_epi8(v, blank),
                                             _mm_cmpeq_epi8(v, comma)));
    }
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (bits != 0) return from + std::countr_zero(bits);
  }
#endif
  for (; from != to; ++from) {
    if (static_cast<unsigned char>(*from) <= kEndOfFileMark) return from;
    if (kField && (*from == kBlank || *from == kComma)) return from;
  }
  return to;
}

template const char* find_stop<false>(const char* from, const char* to);
template const char* find_stop<true>(const char* from, const char* to);

void fail_too_long() {
  const Doing why("a line longer than 32767 bytes");
  fail(Failure::kOutOfStringSpace);
}

}  // namespace reader_detail

ByteReader::ByteReader(TextView bytes)
    : next_(bytes.data()), limit_(bytes.data() + bytes.size()) {
  scan_line_ends(next_);
  end_line_ends_scan();
}

ByteReader::ByteReader(int fd)
    : next_(nullptr),
      limit_(nullptr),
      fd_(fd),
      buffer_(std::make_unique_for_overwrite<char[]>(
          2 * (kCarryBytes + kBufferBytes))) {
  next_ = limit_ = buffer_.get() + kCarryBytes;
}

// The halves take turns, so the one that holds the last line read stays as
// it is while at_end reads on.
char* ByteReader::other_half() const {
  return buffer_.get() + kCarryBytes +
         (in_second_half_ ? 0 : kCarryBytes + kBufferBytes);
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

// The bytes [next_, limit_), at most kCarryBytes, go along in front of the
// new ones.
bool ByteReader::refill() {
  char* const into = fd_ >= 0 ? other_half() : nullptr;
  const std::size_t got = into != nullptr ? read_source(into) : 0;
  if (got == 0) {
    end_line_ends_scan();
    return false;
  }
  const auto carried = static_cast<std::size_t>(limit_ - next_);
  std::memcpy(into - carried, next_, carried);
  in_second_half_ = !in_second_half_;
  next_ = into - carried;
  limit_ = into + got;
  if (!decided()) {
    scan_line_ends(into);
  } else if (first_line_end_ != FirstLineEnd::kKnown) {
    scan_first_line_end(into);
  }
  return true;
}

// Every byte before `from` was scanned already, so the first CR or LF met
// here is the first of the data.
void ByteReader::scan_line_ends(const char* from) {
  for (const char* p = from; p != limit_ && !decided(); ++p) {
    if (line_ends_ == LineEnds::kAfterLf) {
      if (*p == kCr) {
        // Only NULs stand between the first LF and this CR, which stays in
        // the line: the search for the first line end goes on after it.
        line_ends_ = LineEnds::kCrOnly;
        first_line_end_ = FirstLineEnd::kSeekingAfterLf;
        scan_first_line_end(p);
      } else if (*p != kNul) {
        line_ends_ = LineEnds::kAny;
        first_line_end_ = FirstLineEnd::kKnown;
      }
    } else if (*p == kLf) {
      line_ends_ = LineEnds::kAfterLf;
    } else if (*p == kCr) {
      line_ends_ = LineEnds::kCrOnly;
      scan_first_line_end(p);
    } else if (*p == kEndOfFileMark) {
      // A byte 26 before any line end: the data holds none.
      line_ends_ = LineEnds::kCrOnly;
      first_line_end_ = FirstLineEnd::kKnown;
    }
  }
}

// The bytes before `from` held no CR or LF that the search has not seen.
// NULs count for nothing; a byte 26 ends the data, so no line end follows.
void ByteReader::scan_first_line_end(const char* from) {
  for (const char* p = from;
       p != limit_ && first_line_end_ != FirstLineEnd::kKnown; ++p) {
    const char byte = *p;
    if (byte == kNul) continue;
    if (first_line_end_ == FirstLineEnd::kAfterCr) {
      first_line_end_is_cr_lf_ = byte == kLf;
      first_line_end_ = FirstLineEnd::kKnown;
    } else if (byte == kCr) {
      first_line_end_ = first_line_end_ == FirstLineEnd::kSeekingAfterLf
                            ? FirstLineEnd::kSeeking
                            : FirstLineEnd::kAfterCr;
    } else if (byte == kLf) {
      first_line_end_ = FirstLineEnd::kSeekingAfterLf;
    } else if (byte == kEndOfFileMark) {
      first_line_end_ = FirstLineEnd::kKnown;
    } else {
      first_line_end_ = FirstLineEnd::kSeeking;
    }
  }
}

void ByteReader::end_line_ends_scan() {
  if (line_ends_ == LineEnds::kAfterLf) line_ends_ = LineEnds::kAny;
  if (line_ends_ == LineEnds::kUndecided) line_ends_ = LineEnds::kCrOnly;
}

// Only the LF and one NUL go along into the next half: a run of NULs counts
// for no more than one does (nothing inside a line or field, and a line of
// its own when the data ends after it).
void ByteReader::decide_after_first_lf() {
  while (line_ends_ == LineEnds::kAfterLf) {
    limit_ = std::min(limit_, next_ + kCarryBytes);
    if (!refill()) return;  // the source ends after the NULs
  }
}

void ByteReader::keep_run(const char* run, bool kept) {
  if (!kept) assembled_.clear();  // of an earlier read
  append_checked(assembled_, run, next_);
}

TextView ByteReader::keep_taken(TextView taken) {
  if (taken.data() == assembled_.data()) return taken;
  assembled_.assign(taken);
  return assembled_;
}

void ByteReader::skip_blanks_across() {
  while (more() && *next_ == kBlank)
    ++next_;
}

// A refill may reuse the half of the buffer that holds `taken`, so it is
// copied out of the buffer first.
TextView ByteReader::take_blanks_across(TextView taken) {
  taken = keep_taken(taken);
  while (more() && *next_ == kBlank)
    ++next_;
  return taken;
}

TextView ByteReader::take_line_feed_across(TextView taken) {
  taken = keep_taken(taken);
  while (more() && *next_ == kNul)
    ++next_;
  if (more() && *next_ == kLf) ++next_;
  return taken;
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
