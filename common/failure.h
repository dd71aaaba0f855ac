// common/failure.h: the kinds of failure, their texts, and `fail`.
//
// A failing operation never returns to the program: it calls `fail`, which
// throws the library's one failure type. Only common/ catches it: the
// conversion of a typed answer (the answer is refused and asked again), the
// number forms that give no value instead of failing (parse_real_if_valid,
// whole_if_valid: a value a program may do without), and `run_program` (the
// failure report, every file closed, the terminal restored, the diagnostic
// line, exit status 1).
//
// The bottom of the library: includes no other unit of it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
// doing when it failed (a Doing, below), copied for the diagnostic line
// (common/diagnostic.h, described_doing): the innermost Doing's texts
// (all empty: none was alive), the line of the file being read it concerns
// (0: the line read last) and the file it names when none is being read or
// written (empty: none).
struct Stop {
  Failure kind;
  std::uint16_t segment;
  std::uint16_t offset;
  std::string doing_what = {};
  std::optional<std::string> doing_subject = {};
  std::string doing_after = {};
  std::int64_t doing_line = 0;
  std::string doing_file = {};
};

class Doing;

namespace failure_detail {
// The innermost Doing alive; null when none is. Defined in failure.cc.
extern const Doing* innermost;
}  // namespace failure_detail

// What the program is doing, for the diagnostic of a failure that comes
// while it lives: `what`, then `subject` quoted when given (the empty text
// too, as ""), then `after`, as in: the grave number 99999 of label
// "C99999" is above 32767.
// Doings nest; the innermost one says what was done. `line`, when above 0,
// is the line of the file being read that the failure concerns (a label's
// line, rather than the line read last); `file`, when not empty, names the
// file a failure concerns when no file is being read or written (the
// answers come from "standard input"). Nothing is copied: the texts must
// outlive the Doing, which is made and ended in one scope.
class Doing {
 public:
  // Inline, so that a Doing made for each line or group of a loop costs a
  // few stores.
  explicit Doing(std::string_view what,
                 std::optional<std::string_view> subject = std::nullopt,
                 std::string_view after = {}, std::int64_t line = 0,
                 std::string_view file = {})
      : what_(what),
        subject_(subject),
        after_(after),
        line_(line),
        file_(file),
        outer_(failure_detail::innermost) {
    failure_detail::innermost = this;
  }
  ~Doing() {
    failure_detail::innermost = outer_;
  }
  Doing(const Doing&) = delete;
  Doing& operator=(const Doing&) = delete;

  // Copies the texts of the innermost Doing, and the line and file of the
  // innermost one that gives them, into `stop`, for `fail`.
  static void describe_current(Stop& stop);

 private:
  std::string_view what_;
  std::optional<std::string_view> subject_;
  std::string_view after_;
  std::int64_t line_;
  std::string_view file_;
  const Doing* outer_;
};

// Ends the current operation with `kind`; never returns. The file and line
// of the call are kept for the report. (The compiler built-ins stand in for
// std::source_location, which clang 14 cannot build with libstdc++ 12.)
[[noreturn]] void fail(Failure kind, const char* file = __builtin_FILE(),
                       int line = __builtin_LINE());

}  // namespace common
