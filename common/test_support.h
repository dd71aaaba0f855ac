// common/test_support.h: what the library's unit tests share.
#pragma once
#include <optional>

#include "common/failure.h"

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

}  // namespace common
