/*
 * Turns a failing call into a thrown Stop that carries its kind, a number for its source location
 * and a copy of what the program was doing. Doing objects form a linked chain through one global
 * pointer; fail reads that chain before it throws. failure_text supplies the wording for reports.
 */
#include "common/failure.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace common {
namespace {

// A fixed 16-bit number for a source file: FNV-1a of its base name, folded.
// The same build of the same file always reports the same segment.
std::uint16_t segment_of(std::string_view path) {
  const auto slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (const char c : path) {
    // The cast stops a byte above 127 from being sign-extended into the upper bits of the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  // Both halves count: 0x12345678 would fold to 0x1234 ^ 0x5678 = 0x444C.
  return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFu));
}

}  // namespace

namespace failure_detail {
// Each Doing restores its predecessor here when it ends, so they must end in reverse order of
// creation.
const Doing* innermost = nullptr;
}  // namespace failure_detail

void Doing::describe_current(Stop& stop) {
  const Doing* const doing = failure_detail::innermost;
  if (doing == nullptr) return;
  stop.doing_what = doing->what_;
  // An owned copy, because the viewed text may be a local that unwinding destroys.
  if (doing->subject_) stop.doing_subject = std::string(*doing->subject_);
  stop.doing_after = doing->after_;
  // Line and file are settled separately, so they may come from two different Doings.
  for (const Doing* d = doing; d != nullptr; d = d->outer_) {
    if (stop.doing_line == 0) stop.doing_line = d->line_;
    if (stop.doing_file.empty()) stop.doing_file = d->file_;
  }
}

std::string_view failure_text(Failure kind) {
  switch (kind) {
    case Failure::kInputPastEnd:
      return "Input past end of file";
    case Failure::kFileNotFound:
      return "File not found";
    case Failure::kPathNotFound:
      return "Path not found";
    case Failure::kBadFileName:
      return "Bad file name";
    case Failure::kAccessError:
      return "Path/File access error";
    case Failure::kPermissionDenied:
      return "Permission denied";
    case Failure::kTooManyFiles:
      return "Too many files";
    case Failure::kFileAlreadyOpen:
      return "File already open";
    case Failure::kBadFileNameOrNumber:
      return "Bad file name or number";
    case Failure::kDiskFull:
      return "Disk full";
    case Failure::kIllegalFunctionCall:
      return "Illegal function call";
    case Failure::kOutOfStringSpace:
      return "Out of string space";
    case Failure::kOverflow:
      return "Overflow";
    case Failure::kDivisionByZero:
      return "Division by zero";
    case Failure::kTypeMismatch:
      return "Type mismatch";
    case Failure::kBreak:
      return "*Break*";
  }
  // Reached only by a value outside the listed kinds.
  return "Unprintable error";
}

void fail(Failure kind, const char* file, int line) {
  // The offset keeps the low 16 bits of the line: 65537 becomes 1.
  Stop stop{kind, segment_of(file), static_cast<std::uint16_t>(line)};
  // Must come before the throw, as unwinding ends the Doings and empties the chain.
  Doing::describe_current(stop);
  throw stop;
}

}  // namespace common
