// benchmarks/micro.cc: micro-benchmarks of the operations every program
// spends its time in, one benchmark per operation so that a regression shows
// where it is: the line read, the numeric field read, the number parse and
// the number text.
//
// The file benchmarks read a scratch file under file number 1; when it runs
// out it is closed and opened again, which the items per second include (one
// open per 100,000 lines).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "common/failure.h"
#include "common/files.h"
#include "common/number_parse.h"
#include "common/number_text.h"
#include "common/numbers.h"
#include "common/texts.h"

namespace {

using namespace common;

constexpr int kFileLines = 100000;

// A scratch file that is removed when the benchmark run ends.
class ScratchFile {
 public:
  ScratchFile(std::string_view stem, const std::string& bytes)
      : path_(std::filesystem::temp_directory_path() /
              ("gg-micro-" + std::to_string(::getpid()) + "-" +
               std::string(stem) + ".txt")) {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr ||
        std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
      std::perror("gg-micro scratch file");
      std::exit(1);
    }
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

  std::string name() const {
    return path_.string();
  }
  std::int64_t size() const {
    return static_cast<std::int64_t>(std::filesystem::file_size(path_));
  }

 private:
  std::filesystem::path path_;
};

// Many short CR LF lines, as the value lines of a drawing and the lines of
// the picture listings are.
const ScratchFile& short_lines() {
  static const ScratchFile file("lines", [] {
    const char* const kLines[] = {
        "TEXT",    "GRAVES", "123.456",
        "B12A",    "0.0",    "b0123_grave04567.jpg",
        "\xa3",    "%",      "jpeg image is 640 x 480",
        "AcDbText"};
    std::string bytes;
    for (int i = 0; i < kFileLines; ++i) {
      bytes += kLines[static_cast<std::size_t>(i) % std::size(kLines)];
      bytes += "\r\n";
    }
    return bytes;
  }());
  return file;
}

// Group code lines as a drawing writes them: right-aligned in 3 columns.
const ScratchFile& code_lines() {
  static const ScratchFile file("codes", [] {
    const char* const kCodes[] = {"  0", "  8", " 10", " 20", " 30",
                                  " 40", "  1", " 11", " 21", " 31"};
    std::string bytes;
    for (int i = 0; i < kFileLines; ++i) {
      bytes += kCodes[static_cast<std::size_t>(i) % std::size(kCodes)];
      bytes += "\r\n";
    }
    return bytes;
  }());
  return file;
}

// Reports a failure of the library as the benchmark's error instead of
// ending the whole run.
template <typename Body>
void guarded(benchmark::State& state, Body body) {
  try {
    body();
  } catch (const Stop& stop) {
    const std::string_view text = failure_text(stop.kind);
    state.SkipWithError(std::string(text).c_str());
  }
  close_all();
}

void BM_ReadLine(benchmark::State& state) {
  const ScratchFile& file = short_lines();
  std::int64_t lines = 0;
  guarded(state, [&] {
    Text line;
    open_input(1, file.name());
    for (auto _ : state) {
      if (at_end(1)) {
        close_file(1);
        open_input(1, file.name());
      }
      read_line(1, line);
      benchmark::DoNotOptimize(line.data());
      ++lines;
    }
  });
  state.SetItemsProcessed(lines);
  state.SetBytesProcessed(lines * file.size() / kFileLines);
}
BENCHMARK(BM_ReadLine);

void BM_ReadNumberField(benchmark::State& state) {
  const ScratchFile& file = code_lines();
  std::int64_t fields = 0;
  guarded(state, [&] {
    open_input(1, file.name());
    for (auto _ : state) {
      if (at_end(1)) {
        close_file(1);
        open_input(1, file.name());
      }
      benchmark::DoNotOptimize(read_number_field(1));
      ++fields;
    }
  });
  state.SetItemsProcessed(fields);
  state.SetBytesProcessed(fields * file.size() / kFileLines);
}
BENCHMARK(BM_ReadNumberField);

// Typical texts: group codes, drawing values, picture sizes, and a grave
// label at each position the grave-number search parses it from.
const char* const kParseTexts[] = {
    "  10", "123.456", "-1234.5678", "640 x 480", "1.5E+07",
    "B12A", "12A",     "2A",         "A",         ""};

void BM_ParseNumber(benchmark::State& state) {
  const std::string_view text = kParseTexts[state.range(0)];
  state.SetLabel('"' + std::string(text) + '"');
  guarded(state, [&] {
    for (auto _ : state) {
      benchmark::DoNotOptimize(parse_number(text));
    }
  });
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseNumber)
    ->DenseRange(0, static_cast<int>(std::size(kParseTexts)) - 1);

// Typical reals: pixel coordinates, fractions, and the exponent form.
const Real kNumberTextValues[] = {0.0f,  268.0f,      3199.0f, 1234.5f,
                                  0.05f, 12345678.0f, -1.5e-8f};

void BM_NumberText(benchmark::State& state) {
  const Real value = kNumberTextValues[state.range(0)];
  guarded(state, [&] {
    const Text text = number_text(value);
    state.SetLabel('"' + text + '"');
    for (auto _ : state) {
      benchmark::DoNotOptimize(number_text(value));
    }
  });
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberText)
    ->DenseRange(0, static_cast<int>(std::size(kNumberTextValues)) - 1);

}  // namespace
