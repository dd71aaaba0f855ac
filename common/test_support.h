// common/test_support.h: what the library's unit tests share.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/failure.h"
#include "common/files.h"
#include "common/texts.h"

namespace common {

// The kind of failure `operation` ends with, or nothing when it returns.
template <typename Operation>
std::optional<Failure> failure_of(Operation operation) {
  try {
    operation();
  } catch (const Stop& stop) {
    return stop.kind;
  }
  return std::nullopt;
}

// A fresh folder under the test temp folder, removed with all it holds.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::filesystem::path(testing::TempDir()) / "files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const {
    return path_;
  }
  std::string operator/(std::string_view name) const {
    return path_ + "/" + std::string(name);
  }

 private:
  std::string path_;
};

inline void put_bytes(const std::string& path, TextView bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f) << path;
  ASSERT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), f));
  ASSERT_EQ(0, std::fclose(f));
}

inline Text file_bytes(const std::string& path) {
  Text bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) != 0) {
    bytes.append(chunk, got);
  }
  std::fclose(f);
  return bytes;
}

// Every open file is closed after each test, whatever it left open.
class Files : public testing::Test {
 protected:
  void TearDown() override {
    (void)failure_of([] { close_all(); });
  }
  TempFolder folder_;
};

}  // namespace common
