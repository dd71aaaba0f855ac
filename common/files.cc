// The byte reader and the table of open files.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/failure.h"
#include "common/reader.h"
#include "common/texts.h"
#include "common/writer.h"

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

// ---- ByteReader -------------------------------------------------------------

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

// ---- ByteWriter -------------------------------------------------------------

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

// ---- The table of open files ------------------------------------------------

namespace {

struct OpenFile {
  int fd = -1;
  bool writing = false;
  Text name;  // as given, for the check of an output name already open
  std::unique_ptr<ByteReader> reader;
  std::unique_ptr<ByteWriter> writer;
};

std::array<std::unique_ptr<OpenFile>, kMaxFileNumber + 1> open_files;

bool valid_number(FileNumber number) {
  return number >= 1 && number <= kMaxFileNumber;
}

OpenFile* file_for(FileNumber number, bool writing) {
  if (!valid_number(number)) fail(Failure::kBadFileNameOrNumber);
  OpenFile* file = open_files[static_cast<std::size_t>(number)].get();
  if (file == nullptr || file->writing != writing) {
    fail(Failure::kBadFileNameOrNumber);
  }
  return file;
}

// Closes and frees `number`; false when held bytes or the close itself were
// refused for a file being written.
bool close_number(std::size_t number) {
  std::unique_ptr<OpenFile> file = std::move(open_files[number]);
  if (file == nullptr) return true;
  bool ok = !file->writing || file->writer->flush();
  // The descriptor is gone whatever close says (EINTR included); for a file
  // being written an error here can mean bytes that never reached it.
  if (::close(file->fd) != 0 && file->writing && errno != EINTR) ok = false;
  return ok;
}

// The checks shared by both openings, before the host is asked.
void check_opening(FileNumber number, TextView name) {
  if (!valid_number(number)) fail(Failure::kBadFileNameOrNumber);
  if (open_files[static_cast<std::size_t>(number)] != nullptr) {
    fail(Failure::kFileAlreadyOpen);
  }
  if (name.empty()) fail(Failure::kBadFileNameOrNumber);
  // A NUL would cut the host's name short; "*" and "?" are wildcards, never
  // part of a file name here.
  if (name.find_first_of(TextView("\0*?", 3)) != TextView::npos) {
    fail(Failure::kBadFileName);
  }
}

// The name as the host takes it: "\" separates folders as "/" does. The
// NUL that ends it is the only one, as check_opening refused any other.
std::string host_path(TextView name) {
  std::string path(name);
  for (char& byte : path) {
    if (byte == '\\') byte = '/';
  }
  return path;
}

// ENOENT names no culprit: the file is missing when its folder exists and
// is a folder, otherwise the path is.
bool folder_exists(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;  // the current folder
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  struct stat info;
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// With standard input, output or error closed, open() hands out their
// numbers, and the console or the failure report would then write into the
// file. A file's descriptor is moved above them.
int above_standard(int fd, bool creating) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int error = errno;
  ::close(fd);
  if (moved < 0) fail(failure_for_errno(error, creating));
  return moved;
}

int open_host(const std::string& path, int flags, bool creating) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd >= 0) return above_standard(fd, creating);
    const int error = errno;
    if (error == EINTR) continue;
    if (error == ENOENT && !folder_exists(path)) fail(Failure::kPathNotFound);
    fail(failure_for_errno(error, creating));
  }
}

}  // namespace

Failure failure_for_errno(int error, bool creating) {
  switch (error) {
    case ENOENT:
      // Creating makes a missing file; its path must be what is missing.
      return creating ? Failure::kPathNotFound : Failure::kFileNotFound;
    case ENOTDIR:
      return Failure::kPathNotFound;
    case ENAMETOOLONG:
    case EINVAL:  // a name the file system does not allow
      return Failure::kBadFileName;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return Failure::kAccessError;
    case ETXTBSY:
    case EBUSY:
      return Failure::kPermissionDenied;
    case EMFILE:
    case ENFILE:
      return Failure::kTooManyFiles;
    case ENOSPC:
    case EDQUOT:
      if (creating) return Failure::kTooManyFiles;
      break;
    default:
      break;
  }
  return creating ? Failure::kAccessError : Failure::kFileNotFound;
}

void open_input(FileNumber number, TextView name) {
  check_opening(number, name);
  const std::string path = host_path(name);
  const int fd = open_host(path, O_RDONLY | O_NOCTTY | O_CLOEXEC, false);
  // A folder opens for reading on this host; it is no file to read.
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    fail(Failure::kAccessError);
  }
  auto file = std::make_unique<OpenFile>();
  file->fd = fd;
  file->name = Text(name);
  file->reader = std::make_unique<ByteReader>(fd);
  open_files[static_cast<std::size_t>(number)] = std::move(file);
}

void open_output(FileNumber number, TextView name) {
  check_opening(number, name);
  for (const auto& other : open_files) {
    if (other != nullptr && other->name == name) {
      fail(Failure::kFileAlreadyOpen);
    }
  }
  const std::string path = host_path(name);
  const int fd = open_host(
      path, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, true);
  auto file = std::make_unique<OpenFile>();
  file->fd = fd;
  file->writing = true;
  file->name = Text(name);
  file->writer = std::make_unique<ByteWriter>(fd);
  open_files[static_cast<std::size_t>(number)] = std::move(file);
}

void close_file(FileNumber number) {
  if (!valid_number(number)) return;
  if (!close_number(static_cast<std::size_t>(number))) {
    fail(Failure::kDiskFull);
  }
}

void close_all() {
  bool ok = true;
  for (std::size_t number = 1; number < open_files.size(); ++number) {
    if (!close_number(number)) ok = false;
  }
  if (!ok) fail(Failure::kDiskFull);
}

bool at_end(FileNumber number) {
  return file_for(number, false)->reader->at_end();
}

Text read_line(FileNumber number) {
  Text line;
  read_line(number, line);
  return line;
}

void read_line(FileNumber number, Text& line) {
  file_for(number, false)->reader->read_line(line);
}

void read_field(FileNumber number, Text& field) {
  file_for(number, false)->reader->read_field(field);
}

TextView read_line_view(FileNumber number) {
  return file_for(number, false)->reader->read_line_view();
}

TextView read_field_view(FileNumber number) {
  return file_for(number, false)->reader->read_field_view();
}

ByteReader& input_reader(FileNumber number) {
  return *file_for(number, false)->reader;
}

ByteWriter& output_writer(FileNumber number) {
  return *file_for(number, true)->writer;
}

void write_text(FileNumber number, TextView text) {
  output_writer(number).write_text(text);
}

void write_line(FileNumber number, TextView text) {
  output_writer(number).write_line(text);
}

}  // namespace common
