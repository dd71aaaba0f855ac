#include "common/reader.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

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

// The bytes carried over from one half of the buffer into the next: the
// first LF of a source and one NUL after it.
constexpr std::size_t kCarryBytes = 2;

// Bit i set for each of the 64 bytes from `at` on that a read may have to
// look at: in `low` every byte up to 26 (CR, LF, NUL and byte 26 among
// them: one comparison of min(v, 26) with v serves for all four), in
// `field` every blank and comma.
void find_stops(const char* at, std::uint64_t& low, std::uint64_t& field) {
  low = 0;
  field = 0;
#if defined(__SSE2__)
  const __m128i highest = _mm_set1_epi8(kEndOfFileMark);
  const __m128i blank = _mm_set1_epi8(kBlank);
  const __m128i comma = _mm_set1_epi8(kComma);
  for (int part = 0; part < 4; ++part) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
    const __m128i low_hits = _mm_cmpeq_epi8(_mm_min_epu8(v, highest), v);
    const __m128i field_hits =
        _mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, comma));
    low |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(low_hits))}
           << (16 * part);
    field |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(field_hits))}
             << (16 * part);
  }
#else
  for (int i = 0; i < 64; ++i) {
    const auto byte = static_cast<unsigned char>(at[i]);
    if (byte <= kEndOfFileMark) low |= std::uint64_t{1} << i;
    if (byte == kBlank || byte == kComma) field |= std::uint64_t{1} << i;
  }
#endif
}

// Appends [from, to) to `text`; a text never grows past the limit.
void append_checked(Text& text, const char* from, const char* to) {
  const auto n = static_cast<std::size_t>(to - from);
  if (text.size() + n > static_cast<std::size_t>(kMaxTextBytes)) {
    fail(Failure::kOutOfStringSpace);
  }
  text.append(from, n);
}

}  // namespace

ByteReader::ByteReader(TextView bytes)
    : next_(bytes.data()), limit_(bytes.data() + bytes.size()) {
  load_block(next_);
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
  load_block(next_);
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
  load_block(next_);  // the bytes of the block are new
  if (!decided()) scan_line_ends(into);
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

// The LF at next_ is the first of the data and only NULs follow it in the
// buffer: the reads go on to the byte that decides. Only the LF and one NUL
// go along into the next half: a run of NULs counts
// for no more than one does (nothing inside a line or field, and a line of
// its own when the data ends after it).
void ByteReader::decide_after_first_lf() {
  while (line_ends_ == LineEnds::kAfterLf) {
    limit_ = std::min(limit_, next_ + kCarryBytes);
    load_block(next_);
    if (!refill()) return;  // the source ends after the NULs
  }
}

void ByteReader::load_block(const char* at) {
  block_ = at;
  if (limit_ - at >= 64) {
    find_stops(at, low_stops_, field_stops_);
    return;
  }
  // The last bytes of the buffer: no load may pass limit_, so they are
  // looked at in a copy, filled up with a byte that is no stop.
  char last[64];
  std::memset(last, 'x', sizeof last);
  std::memcpy(last, at, static_cast<std::size_t>(limit_ - at));
  find_stops(last, low_stops_, field_stops_);
}

template <bool kField>
const char* ByteReader::find_stop() {
  // A next_ past the block (or before it, after a refill) starts a new one.
  auto offset = static_cast<std::size_t>(next_ - block_);
  if (offset >= 64) {
    load_block(next_);
    offset = 0;
  }
  for (;;) {
    const std::uint64_t stops =
        (kField ? low_stops_ | field_stops_ : low_stops_) >> offset;
    if (stops != 0) return block_ + offset + std::countr_zero(stops);
    if (limit_ - block_ <= 64) return limit_;
    load_block(block_ + 64);
    offset = 0;
  }
}

// ended_ leaves next_ at limit_ or at a byte 26, so the first test is
// false once it is set.
bool ByteReader::more() {
  if (next_ != limit_ && *next_ != kEndOfFileMark) return true;
  if (!ended_ && next_ == limit_ && refill() && *next_ != kEndOfFileMark) {
    return true;
  }
  ended_ = true;  // a byte 26 stays unread, and so does all after it
  return false;
}

bool ByteReader::at_end() {
  return !more();
}

void ByteReader::keep_run(const char* run) {
  append_checked(assembled_, run, next_);
}

void ByteReader::keep_taken(TextView& taken) {
  if (taken.data() != assembled_.data()) {
    assembled_.assign(taken);
    taken = assembled_;
  }
}

TextView ByteReader::end_run(const char* run) {
  if (assembled_.empty()) {
    if (next_ - run > kMaxTextBytes) fail(Failure::kOutOfStringSpace);
    return TextView(run, static_cast<std::size_t>(next_ - run));
  }
  keep_run(run);
  return assembled_;
}

template <bool kField>
void ByteReader::take_end(TextView& taken) {
  // Refills the buffer when it is used up, after copying `taken` out of it,
  // for a refill may reuse the half that holds it. False at the end of the
  // data.
  const auto refill_keeping = [&] {
    keep_taken(taken);
    return more();
  };
  if (next_ == limit_) return;  // the end of the data
  char byte = *next_;
  if (byte == kEndOfFileMark) {
    ended_ = true;  // the mark stays unread
    return;
  }
  if (kField && byte == kBlank) {
    // Blanks after a field, then a comma or a line end, belong to it; any
    // other byte starts the next read.
    do {
      ++next_;
    } while ((next_ != limit_ || refill_keeping()) && *next_ == kBlank);
    if (!more()) return;
    byte = *next_;
    if (byte == kLf && line_ends_ == LineEnds::kAfterLf) {
      keep_taken(taken);
      decide_after_first_lf();
    }
    if (byte != kComma && byte != kCr &&
        !(byte == kLf && line_ends_ == LineEnds::kAny)) {
      return;
    }
  }
  ++next_;
  if (byte == kLf) {
    ++line_ends_taken_;
  } else if (byte == kCr) {
    // NULs and then an LF go with the CR: NUL bytes are invisible to the
    // CR and LF rules, so CR NUL LF is a CR LF line end. Any other byte,
    // byte 26 too, stays unread.
    ++line_ends_taken_;
    for (;;) {
      if (next_ == limit_ && !refill_keeping()) return;
      if (*next_ != kNul) {
        if (*next_ == kLf) ++next_;
        return;
      }
      ++next_;
    }
  }
}

template <bool kField>
TextView ByteReader::read_bytes() {
  // Tested first: a store into a text could be a store into any byte, this
  // reader's own included, which then have to be loaded again.
  if (!assembled_.empty()) assembled_.clear();
  if (kField) {
    while ((next_ != limit_ || more()) && *next_ == kBlank)
      ++next_;
  }
  line_number_ = line_ends_taken_ + 1;
  if (!more()) fail(Failure::kInputPastEnd);
  // The bytes taken are assembled_ and then the run from `run` to next_;
  // what a refill may overwrite is kept in assembled_ first.
  const char* run = next_;
  // Set while the bytes last taken are LFs that ended nothing: a CR right
  // after them is kept in a line and dropped from a field.
  bool after_line_feed = false;
  for (;;) {
    const char* const from = next_;
    next_ = find_stop<kField>();
    if (next_ != from) after_line_feed = false;
    if (next_ == limit_) {
      keep_run(run);
      const bool refilled = more();
      run = next_;
      if (refilled) continue;
      break;  // the end of the data ends the line
    }
    const char byte = *next_;
    if (byte == kCr) {
      if (!after_line_feed) break;
      if (kField) {
        keep_run(run);  // the CR is dropped
        run = next_ + 1;
      }
      ++next_;
      after_line_feed = false;
    } else if (byte == kLf) {
      if (line_ends_ == LineEnds::kAfterLf) {
        keep_run(run);
        decide_after_first_lf();
        run = next_;
      }
      if (line_ends_ == LineEnds::kAny) break;
      ++next_;
      after_line_feed = true;
    } else if (byte == kNul) {
      keep_run(run);  // the NUL is dropped
      run = ++next_;
    } else if (byte == kEndOfFileMark ||
               (kField && (byte == kBlank || byte == kComma))) {
      break;
    } else {
      ++next_;  // another byte up to 26, such as a tab
      after_line_feed = false;
    }
  }
  TextView taken = end_run(run);
  take_end<kField>(taken);
  return taken;
}

TextView ByteReader::read_line_view() {
  return read_bytes<false>();
}

TextView ByteReader::read_field_view() {
  return read_bytes<true>();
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
