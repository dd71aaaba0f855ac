// fuzz/fuzz_support.h: what the fuzz targets share: a checked condition, a
// file in memory, and the scratch folder of the in-process program runs.
#pragma once
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "common/console.h"
#include "common/diagnostic.h"

// A wrong result is a finding like a crash: libFuzzer saves the input.
#define FUZZ_CHECK(condition)                                               \
  do {                                                                      \
    if (!(condition)) {                                                     \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, \
                   #condition);                                             \
      std::abort();                                                         \
    }                                                                       \
  } while (false)

namespace fuzz {

inline std::string_view bytes_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Writes all of `bytes` to `fd` from its current offset.
inline void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    FUZZ_CHECK(done > 0);
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

// A file that lives in memory. Its name, /proc/self/fd/N, opens it afresh at
// its first byte, so the library's own opening code is what reads it.
class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("fuzz-input", 0)) {
    FUZZ_CHECK(fd_ >= 0);
    name_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  void fill(std::string_view bytes) {
    FUZZ_CHECK(::ftruncate(fd_, 0) == 0);
    FUZZ_CHECK(::lseek(fd_, 0, SEEK_SET) == 0);
    write_all(fd_, bytes);
  }
  const std::string& name() const {
    return name_;
  }

 private:
  int fd_;
  std::string name_;
};

// Replaces the file `name` of the current folder by `bytes`.
inline void write_file(const char* name, std::string_view bytes) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  FUZZ_CHECK(fd >= 0);
  write_all(fd, bytes);
  FUZZ_CHECK(::close(fd) == 0);
}

// For the whole-program runs: makes a private folder under TMPDIR (or /tmp)
// the current folder and points standard output at /dev/null, once. The
// folder goes at a normal exit and stays after a crash, for a look.
inline void enter_scratch_folder() {
  static std::string folder;
  const char* tmp = std::getenv("TMPDIR");
  folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/gg-fuzz-XXXXXX";
  FUZZ_CHECK(::mkdtemp(folder.data()) != nullptr);
  FUZZ_CHECK(::chdir(folder.c_str()) == 0);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  const int null = ::open("/dev/null", O_WRONLY);
  FUZZ_CHECK(null >= 0);
  FUZZ_CHECK(::dup2(null, 1) == 1);
  FUZZ_CHECK(::close(null) == 0);
  // The diagnostic lines are checked, not written between libFuzzer's own.
  common::set_diagnostic_descriptor(-1);
}

// The descriptor the next open would get. A run that leaves a file open
// raises it.
inline int lowest_free_descriptor() {
  const int fd = ::dup(2);
  FUZZ_CHECK(fd >= 0);
  ::close(fd);
  return fd;
}

// The diagnostic lines of a run: each begins "PROGRAM: ", ends with its LF
// and holds no other byte 0 to 31 and no byte 127, whatever the input.
inline void check_diagnostics(std::string_view program_name,
                              std::string_view lines) {
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    FUZZ_CHECK(end != std::string_view::npos);
    const std::string_view line = lines.substr(0, end);
    FUZZ_CHECK(line.size() > program_name.size() + 2 &&
               line.substr(0, program_name.size()) == program_name &&
               line.substr(program_name.size(), 2) == ": ");
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      FUZZ_CHECK(byte >= 32 && byte != 127);
    }
    lines.remove_prefix(end + 1);
  }
}

// Runs `program` as its main does, over whatever the current folder and
// standard input hold. A failure report is a normal outcome; what no input
// may give is another exit status, a file left open, a run that failed
// without a diagnostic line or did its job with one, or a diagnostic that
// is not clean text. Gives the exit status, 0 or 1.
inline int run_whole_program(std::string_view program_name,
                             std::string_view report_name, void (*program)()) {
  const int free_descriptor = lowest_free_descriptor();
  const int status = common::run_program(program_name, report_name, program);
  FUZZ_CHECK(status == 0 || status == 1);
  FUZZ_CHECK(lowest_free_descriptor() == free_descriptor);
  const std::string_view diagnostics = common::run_diagnostics();
  FUZZ_CHECK((status == 0) == diagnostics.empty());
  check_diagnostics(program_name, diagnostics);
  return status;
}

// One whole run of `program` over `bytes` as its input file `name`, in the
// scratch folder, which the first run enters. Gives the exit status.
inline int run_over_file(const char* name, std::string_view bytes,
                         std::string_view program_name,
                         std::string_view report_name, void (*program)()) {
  static const bool entered = (enter_scratch_folder(), true);
  (void)entered;
  write_file(name, bytes);
  return run_whole_program(program_name, report_name, program);
}

// The bytes of the file `name` of the current folder.
inline std::string file_bytes(const char* name) {
  std::string bytes;
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  char block[65536];
  ssize_t done;
  while ((done = ::read(fd, block, sizeof block)) > 0)
    bytes.append(block, static_cast<std::size_t>(done));
  FUZZ_CHECK(done == 0);
  FUZZ_CHECK(::close(fd) == 0);
  return bytes;
}

}  // namespace fuzz
