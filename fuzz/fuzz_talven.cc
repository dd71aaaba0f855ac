// Whole runs of talven, in-process, over an arbitrary orient.txt, checked
// against a plain model of its rule: the lines read through the library's
// read_line, the highest view letter of each base name kept in a std::map.
// A run that does its job must write exactly the model's orientm.txt, and
// one that fails must have met a line the model fails on too.
// Corpus and artifact paths given to this target must be absolute: the run
// changes the current folder.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/files.h"
#include "common/texts.h"
#include "fuzz/fuzz_support.h"
#include "talven/talven.h"

namespace {

// orientm.txt as the model makes it from the lines of orient.txt; nothing
// when talven cannot make it: an odd number of lines, a name line shorter
// than 5 bytes, a mark line too long to take its digit.
std::optional<std::string> model_output(const std::vector<std::string>& lines) {
  if (lines.size() % 2 != 0) return std::nullopt;
  std::map<std::string, char> letters;
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    const std::string& name = lines[i];
    if (name.size() < 5) return std::nullopt;
    const char letter = name[name.size() - 5];
    if (letter < 'm' || letter > 'u') continue;
    const std::string base =
        name.substr(0, name.size() - 5) + name.substr(name.size() - 4);
    char& kept = letters[base];
    if (letter > kept) kept = letter;
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    if (lines[i + 1].size() >= 32767) return std::nullopt;
    const auto found = letters.find(lines[i]);
    const char digit = found == letters.end()
                           ? '0'
                           : static_cast<char>(found->second - 'm' + '1');
    out += lines[i] + "\r\n" + lines[i + 1] + digit + "\r\n";
  }
  return out;
}

// The lines of orient.txt through read_line; nothing when a line cannot be
// read (longer than 32767 bytes).
std::optional<std::vector<std::string>> read_lines() {
  std::vector<std::string> lines;
  try {
    common::open_input(1, "orient.txt");
    while (!common::at_end(1))
      lines.push_back(common::read_line(1));
  } catch (const common::Stop&) {
    common::close_all();
    return std::nullopt;
  }
  common::close_all();
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const int status =
      fuzz::run_over_file("orient.txt", fuzz::bytes_of(data, size), "talven",
                          "TALVEN  ", talven::run);
  const auto lines = read_lines();
  const auto expected = lines ? model_output(*lines) : std::nullopt;
  if (status == 0) {
    FUZZ_CHECK(expected.has_value());
    FUZZ_CHECK(fuzz::file_bytes("orientm.txt") == *expected);
  } else {
    FUZZ_CHECK(!expected.has_value());
  }
  return 0;
}
