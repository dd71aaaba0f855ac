// common/reader.h: the byte reader, which makes lines and numeric fields of
// the bytes of a source (bytes in memory, or a file open as a descriptor).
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
//
// Used by common/files.cc for every file open for reading, and directly on
// bytes in memory (tests, fuzz targets). Never opens or closes a file and
// knows nothing of file numbers (common/files.h) or of the numbers in
// fields (common/number_parse.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/failure.h"
#include "common/texts.h"

namespace common {

constexpr char kEndOfFileMark = 26;  // byte 26 ends the data of a source

class ByteReader {
 public:
  // Bytes read from a file per system call. The two halves together stay
  // below the size from which the C library maps fresh pages for each
  // buffer, so a file opened again reuses the pages of the one before.
  static constexpr std::size_t kBufferBytes = 32 * 1024;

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
  // The view is of the reader's buffer when the line stands there whole, else
  // of a text the reader keeps. It is valid until the next read of a line or
  // a field (at_end leaves it valid) and no longer than the reader.
  [[nodiscard]] TextView read_line_view();

  // The bytes of the next numeric field: leading blanks skipped, then up to
  // the first blank, comma, CR or the end of the data, with what follows
  // consumed as a numeric field read consumes it (a comma; a CR and its LF;
  // blanks, then a comma or a CR LF). Inside the field an LF is kept, a CR
  // directly after LFs is skipped and NUL is dropped. With Linux line ends
  // (see read_line_view) an LF ends the field as a CR does and is consumed.
  // Fails with kInputPastEnd when no byte is left at the start or after the
  // blanks, and with kOutOfStringSpace beyond 32767 bytes. Valid as the view
  // of a line is.
  [[nodiscard]] TextView read_field_view();

  // The same reads into `line` or `field`, which are cleared first and keep
  // their capacity.
  void read_line(Text& line);
  void read_field(Text& field);

  // The number, from 1, of the line in which the last read of a line or a
  // field began (for a read that failed, the line it was reading): one more
  // than the line ends taken before its first byte. Line ends count as the
  // line read sees them (a CR with its LF, or with Linux line ends also an
  // LF alone), whether a line or a field read took them; an LF kept in a
  // line is none. 1 before the first read.
  [[nodiscard]] std::int64_t line_number() const {
    return line_number_;
  }

  // For a source read with CR line ends: the number of the line that holds
  // the first LF kept in a line or a field so far (a lone LF, which ends no
  // line there), 0 when none was; always 0 with Linux line ends. And
  // whether the source's first line end is CR LF (NULs between them
  // aside), not CR alone, as far as the bytes read from the source show.
  // For the note that explains why such a file reads as fewer lines than an
  // editor shows.
  [[nodiscard]] std::int64_t lone_line_feed_line() const {
    return lone_line_feed_line_;
  }
  [[nodiscard]] bool first_line_end_is_cr_lf() const {
    return first_line_end_is_cr_lf_;
  }

 private:
  // How the source's lines end. While the first line end is not known, each
  // new buffer is scanned for it before a byte of it is handed out.
  enum class LineEnds : std::uint8_t {
    kUndecided,  // no CR or LF so far
    kAfterLf,    // the first is an LF; only NULs seen after it so far
    kCrOnly,     // a CR ends a line; an LF alone is an ordinary byte
    kAny,        // Linux line ends: CR LF, LF alone and CR alone
  };

  // The one loop of both reads; kField picks the field read's rules.
  template <bool kField>
  TextView read_bytes();
  // Takes the byte at next_ (not limit_) that ended `taken`, the bytes of a
  // read, and what belongs with it: the LF after a CR, and after a blank the
  // blanks and then a comma or a line end.
  template <bool kField>
  TextView take_end(TextView taken);
  // The same steps when they reach the end of the buffer: blanks before a
  // field, blanks after one, the NULs and the LF after a CR.
  void skip_blanks_across();
  TextView take_blanks_across(TextView taken);
  TextView take_line_feed_across(TextView taken);

  // The bytes a read takes stand in the buffer until a refill or a dropped
  // byte makes them move into assembled_: [run, next_) (keep_run; `kept`
  // tells whether assembled_ holds bytes of this read yet), or
  // the bytes of `taken`, which then becomes a view of assembled_
  // (keep_taken).
  void keep_run(const char* run, bool kept);
  TextView keep_taken(TextView taken);
  // The bytes taken, the kept ones and then [run, next_): a view of the
  // buffer when none were kept, else of assembled_.
  TextView end_run(const char* run, bool kept);

  // True when a byte other than 26 is at next_, refilling the buffer when
  // it is used up; false at the end of the data.
  bool more();
  bool refill();
  // A read of the source into `into`: the bytes got, 0 at its end.
  std::size_t read_source(char* into);
  // Where the next read of the source goes: the half not holding next_.
  char* other_half() const;

  bool decided() const {
    return line_ends_ == LineEnds::kCrOnly || line_ends_ == LineEnds::kAny;
  }
  // Goes on with the decision over [from, limit_), or ends it at the end
  // of the source.
  void scan_line_ends(const char* from);
  void end_line_ends_scan();
  // Goes on over [from, limit_) with the search for the first line end of
  // a source with CR line ends, and whether an LF follows it.
  void scan_first_line_end(const char* from);
  // The LF at next_ is the first line end and only NULs follow it in the
  // buffer: reads on to the byte that decides. The caller has kept what it
  // took.
  void decide_after_first_lf();

  const char* next_;
  const char* limit_;
  int fd_ = -1;
  bool ended_ = false;
  LineEnds line_ends_ = LineEnds::kUndecided;
  // Two halves of kBufferBytes, each after kCarryBytes for the bytes that
  // decide_after_first_lf carries from one half into the next.
  std::unique_ptr<char[]> buffer_;
  bool in_second_half_ = true;  // the first read goes to the first

  // The bytes of the read in progress that could not stay in the buffer.
  Text assembled_;

  std::int64_t line_ends_taken_ = 0;
  std::int64_t line_number_ = 1;
  std::int64_t lone_line_feed_line_ = 0;
  bool first_line_end_is_cr_lf_ = false;
  // The search for the first line end, which follows the line read's rule:
  // a CR ends a line unless it directly follows an LF (NULs aside).
  enum class FirstLineEnd : std::uint8_t {
    kSeeking,         // the last byte other than NUL was no LF
    kSeekingAfterLf,  // it was an LF, so a CR now stays in the line
    kAfterCr,         // the first line end is a CR; what follows it?
    kKnown,           // or there is none, or the line ends are Linux ones
  };
  FirstLineEnd first_line_end_ = FirstLineEnd::kSeeking;
};

// ---- The reads --------------------------------------------------------------
//
// Inline, so that a program's read loop can take them in; refills, the bytes
// kept out of the buffer and the search for the next byte that matters are
// in common/reader.cc.

namespace reader_detail {

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kNul = 0;
constexpr char kBlank = ' ';
constexpr char kComma = ',';

// The first byte of [from, to) that a read may have to look at, a byte up
// to 26 and in a field also a blank or a comma; `to` when there is none.
template <bool kField>
const char* find_stop(const char* from, const char* to);

// Fails with kOutOfStringSpace, saying that a line is too long.
[[noreturn]] void fail_too_long();

}  // namespace reader_detail

// ended_ leaves next_ at limit_ or at a byte 26, so the first test is
// false once it is set.
inline bool ByteReader::more() {
  if (next_ != limit_ && *next_ != kEndOfFileMark) return true;
  if (!ended_ && next_ == limit_ && refill() && *next_ != kEndOfFileMark) {
    return true;
  }
  ended_ = true;  // a byte 26 stays unread, and so does all after it
  return false;
}

inline bool ByteReader::at_end() {
  return !more();
}

inline TextView ByteReader::end_run(const char* run, bool kept) {
  if (!kept) {
    if (next_ - run > kMaxTextBytes) reader_detail::fail_too_long();
    return TextView(run, static_cast<std::size_t>(next_ - run));
  }
  keep_run(run, kept);
  return assembled_;
}

template <bool kField>
inline TextView ByteReader::take_end(TextView taken) {
  using namespace reader_detail;
  char byte = *next_;
  if (kField && byte == kBlank) {
    // Blanks after a field, then a comma or a line end, belong to it; any
    // other byte starts the next read.
    const char* p = next_;
    do {
      ++p;
    } while (p != limit_ && *p == kBlank);
    next_ = p;
    if (p == limit_) taken = take_blanks_across(taken);
    if (next_ == limit_) return taken;
    byte = *next_;
    if (byte == kLf && line_ends_ == LineEnds::kAfterLf) {
      taken = keep_taken(taken);
      decide_after_first_lf();
    }
    if (byte != kComma && byte != kCr &&
        !(byte == kLf && line_ends_ == LineEnds::kAny)) {
      return taken;
    }
  }
  if (byte == kCr) {
    // NULs and then an LF go with the CR: NUL bytes are invisible to the
    // CR and LF rules, so CR NUL LF is a CR LF line end. Any other byte,
    // byte 26 too, stays unread.
    ++line_ends_taken_;
    for (const char* p = next_ + 1;; ++p) {
      if (p == limit_) {
        next_ = p;
        return take_line_feed_across(taken);
      }
      if (*p != kNul) {
        next_ = *p == kLf ? p + 1 : p;
        return taken;
      }
    }
  }
  if (byte == kLf) {
    ++line_ends_taken_;
    ++next_;
  } else if (byte == kComma) {
    ++next_;
  } else {
    ended_ = true;  // byte 26, which stays unread
  }
  return taken;
}

template <bool kField>
inline TextView ByteReader::read_bytes() {
  using namespace reader_detail;
  if (kField) {
    const char* p = next_;
    while (p != limit_ && *p == kBlank)
      ++p;
    next_ = p;
    if (p == limit_) skip_blanks_across();
  }
  line_number_ = line_ends_taken_ + 1;
  if (!more()) fail(Failure::kInputPastEnd);
  // The bytes taken are those kept in assembled_ (once `kept` is set) and
  // then the run from `run` to next_; what a refill may overwrite is kept
  // first.
  const char* run = next_;
  bool kept = false;
  // Set while the bytes last taken are LFs that ended nothing: a CR right
  // after them is kept in a line and dropped from a field.
  bool after_line_feed = false;
  for (;;) {
    const char* const from = next_;
    next_ = find_stop<kField>(next_, limit_);
    if (next_ != from) after_line_feed = false;
    if (next_ == limit_) {
      keep_run(run, kept);
      kept = true;
      const bool refilled = more();
      run = next_;
      if (refilled) continue;
      return end_run(run, kept);  // the end of the data ends the line
    }
    const char byte = *next_;
    if (byte == kCr) {
      if (!after_line_feed) break;
      if (kField) {
        keep_run(run, kept);  // the CR is dropped
        kept = true;
        run = next_ + 1;
      }
      ++next_;
      after_line_feed = false;
    } else if (byte == kLf) {
      if (line_ends_ == LineEnds::kAfterLf) {
        keep_run(run, kept);
        kept = true;
        decide_after_first_lf();
        run = next_;
      }
      if (line_ends_ == LineEnds::kAny) break;
      if (lone_line_feed_line_ == 0)
        lone_line_feed_line_ = line_ends_taken_ + 1;
      ++next_;
      after_line_feed = true;
    } else if (byte == kNul) {
      keep_run(run, kept);  // the NUL is dropped
      kept = true;
      run = ++next_;
    } else if (byte == kEndOfFileMark ||
               (kField && (byte == kBlank || byte == kComma))) {
      break;
    } else {
      ++next_;  // another byte up to 26, such as a tab
      after_line_feed = false;
    }
  }
  return take_end<kField>(end_run(run, kept));
}

inline TextView ByteReader::read_line_view() {
  return read_bytes<false>();
}

inline TextView ByteReader::read_field_view() {
  return read_bytes<true>();
}

}  // namespace common
