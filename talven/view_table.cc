#include "talven/view_table.h"

#include <absl/strings/string_view.h>

#include <cstddef>

#include "common/failure.h"
#include "common/texts.h"

namespace talven {

using namespace common;

void ViewTable::note_name(TextView name) {
  const std::size_t length = name.size();
  if (length < 5) {
    const Doing why("the name line", name, " is shorter than 5 bytes");
    fail(Failure::kIllegalFunctionCall);
  }
  const char letter = name[length - 5];
  // Exactly the bytes "m" to "u": the base name is needed only then.
  if (letter < 'm' || letter > 'u') return;
  // The first (length - 5) bytes and the last 4, together shorter than the
  // name, so no text limit is passed.
  base_.assign(name.substr(0, length - 5));
  base_.append(name.substr(length - 4));
  // A key is copied only when it is new.
  const auto [at, added] = letters_.try_emplace(base_, letter);
  if (!added && letter > at->second) at->second = letter;
}

char ViewTable::view_digit(TextView name) const {
  // Debian's Abseil has a string view of its own, which a std::string_view
  // does not convert to.
  const auto at = letters_.find(absl::string_view(name.data(), name.size()));
  if (at == letters_.end()) return '0';
  return static_cast<char>(at->second - 'm' + '1');
}

}  // namespace talven
