// The line read and the field read over arbitrary bytes in memory. Every
// line is compared with a plain model of the line-read rules, in both
// line-end modes; fields are checked for the bytes that can never be in one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "common/reader.h"
#include "common/texts.h"
#include "fuzz/fuzz_support.h"

namespace {

using common::Failure;

// The line-read rules, written for plainness rather than speed.
class LineModel {
 public:
  explicit LineModel(std::string_view bytes)
      : data_(bytes.substr(0, bytes.find('\x1a'))),
        lf_ends_lines_(lf_ends_lines(data_)) {}

  // Linux line ends: the first CR or LF is an LF, and the first byte after
  // it that is not NUL is no CR.
  static bool lf_ends_lines(std::string_view data) {
    const std::size_t first = data.find_first_of("\r\n");
    if (first == std::string_view::npos || data[first] == '\r') return false;
    const std::size_t after = data.find_first_not_of('\0', first + 1);
    return after == std::string_view::npos || data[after] != '\r';
  }

  bool lf_ends_lines() const {
    return lf_ends_lines_;
  }

  bool at_end() const {
    return next_ >= data_.size();
  }

  // The next line, or the failure the read gives.
  std::optional<Failure> read_line(std::string& line) {
    line.clear();
    if (at_end()) return Failure::kInputPastEnd;
    bool after_line_feed = false;  // a CR right after an LF stays in the line
    while (next_ < data_.size()) {
      const char byte = data_[next_++];
      if (byte == '\r' && !after_line_feed) {
        // NUL is invisible to the line-end rules: CR NUL LF is a CR LF.
        while (next_ < data_.size() && data_[next_] == '\0')
          ++next_;
        if (next_ < data_.size() && data_[next_] == '\n') ++next_;
        break;
      }
      if (byte == '\n' && lf_ends_lines_) break;
      if (byte == '\0') continue;
      if (line.size() == common::kMaxTextBytes) {
        return Failure::kOutOfStringSpace;
      }
      line += byte;
      after_line_feed = byte == '\n';
    }
    return std::nullopt;
  }

 private:
  std::string_view data_;
  bool lf_ends_lines_;
  std::size_t next_ = 0;
};

// Reads every line with the reader and the model side by side.
void compare_lines(std::string_view bytes) {
  common::ByteReader reader(bytes);
  LineModel model(bytes);
  std::string line;
  std::string expected;
  for (;;) {
    FUZZ_CHECK(reader.at_end() == model.at_end());
    const std::optional<Failure> failure = model.read_line(expected);
    try {
      reader.read_line(line);
    } catch (const common::Stop& stop) {
      FUZZ_CHECK(failure && stop.kind == *failure);
      return;
    }
    FUZZ_CHECK(!failure);
    FUZZ_CHECK(line == expected);
  }
}

// Group pairs: a field, then a line, as the drawing reader takes them.
void read_pairs(std::string_view bytes) {
  common::ByteReader reader(bytes);
  const bool lf_ends =
      LineModel::lf_ends_lines(bytes.substr(0, bytes.find('\x1a')));
  std::string text;
  std::size_t reads = 0;
  try {
    for (;;) {
      reader.read_field(text);
      FUZZ_CHECK(text.size() <= common::kMaxTextBytes);
      FUZZ_CHECK(text.find_first_of(std::string_view(" ,\r\0", 4)) ==
                 std::string::npos);
      FUZZ_CHECK(!lf_ends || text.find('\n') == std::string::npos);
      reader.read_line(text);
      FUZZ_CHECK(text.size() <= common::kMaxTextBytes);
      FUZZ_CHECK(text.find('\0') == std::string::npos);
      FUZZ_CHECK(!lf_ends || text.find('\n') == std::string::npos);
      // Each successful read takes at least one byte.
      reads += 2;
      FUZZ_CHECK(reads <= bytes.size() + 1);
    }
  } catch (const common::Stop& stop) {
    FUZZ_CHECK(stop.kind == Failure::kInputPastEnd ||
               stop.kind == Failure::kOutOfStringSpace);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes = fuzz::bytes_of(data, size);
  compare_lines(bytes);
  read_pairs(bytes);
  return 0;
}
