// common/failure.h: the kinds of failure, their texts, and `fail`.
//
// A failing operation never returns to the program: it calls `fail`, which
// throws the library's one failure type. Only common/ catches it: the
// conversion of a typed answer (the answer is refused and asked again), the
// number forms that give no value instead of failing (parse_real_if_valid,
// whole_if_valid: a value a program may do without), and `run_program` (the
// failure report, every file closed, the terminal restored, the diagnostic
// line, exit status 1).
#pragma once
#include <cstdint>
#include <string_view>

#include "common/texts.h"

namespace common {

enum class Failure {
  kInputPastEnd,         // "Input past end of file"
  kFileNotFound,         // "File not found"
  kPathNotFound,         // "Path not found"
  kBadFileName,          // "Bad file name"
  kAccessError,          // "Path/File access error"
  kPermissionDenied,     // "Permission denied"
  kTooManyFiles,         // "Too many files"
  kFileAlreadyOpen,      // "File already open"
  kBadFileNameOrNumber,  // "Bad file name or number"
  kDiskFull,             // "Disk full"
  kIllegalFunctionCall,  // "Illegal function call"
  kOutOfStringSpace,     // "Out of string space"
  kOverflow,             // "Overflow"
  kDivisionByZero,       // "Division by zero"
  kTypeMismatch,         // "Type mismatch"
  kBreak,                // "*Break*": Ctrl+C while an answer is typed
};

// The text that names `kind` in the failure report, exactly as the user
// sees it ("File not found", "*Break*", ...).
[[nodiscard]] std::string_view failure_text(Failure kind);

// What `fail` throws. `segment` and `offset` form the failure location of
// the report ("at address SSSS:OOOO"): a fixed number for the source file
// of the failing statement and its line. The rest is what the program was
// doing when it failed (common/diagnostic.h, Doing), for the diagnostic
// line: its description (empty: none given), the line of the file being
// read it concerns (0: the line read last) and the file it names when none
// is being read or written (empty: none).
struct Stop {
  Failure kind;
  std::uint16_t segment;
  std::uint16_t offset;
  Text doing = {};
  std::int64_t doing_line = 0;
  Text doing_file = {};
};

// Ends the current operation with `kind`; never returns. The file and line
// of the call are kept for the report. (The compiler built-ins stand in for
// std::source_location, which clang 14 cannot build with libstdc++ 12.)
[[noreturn]] void fail(Failure kind, const char* file = __builtin_FILE(),
                       int line = __builtin_LINE());

}  // namespace common
