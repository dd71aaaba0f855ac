// fuzz/source_location_shim.h: std::source_location for clang 14 on
// libstdc++ 12, whose <source_location> needs __builtin_source_location
// (clang 15 and later). fuzz/CMakeLists.txt forces this header into every
// file of the fuzz build only when the standard header leaves the type out;
// it is inert everywhere else.
#pragma once
#include <source_location>

#if !defined(__cpp_lib_source_location)
#include <cstdint>

namespace std {

struct source_location {
  // The builtins in default arguments name the outermost call, as the
  // standard type does.
  static constexpr source_location current(
      const char* file = __builtin_FILE(),
      const char* function = __builtin_FUNCTION(),
      std::uint_least32_t line = __builtin_LINE()) noexcept {
    source_location where;
    where.file_ = file;
    where.function_ = function;
    where.line_ = line;
    return where;
  }
  constexpr std::uint_least32_t line() const noexcept {
    return line_;
  }
  constexpr std::uint_least32_t column() const noexcept {
    return 0;
  }
  constexpr const char* file_name() const noexcept {
    return file_;
  }
  constexpr const char* function_name() const noexcept {
    return function_;
  }

 private:
  const char* file_ = "";
  const char* function_ = "";
  std::uint_least32_t line_ = 0;
};

}  // namespace std
#endif
