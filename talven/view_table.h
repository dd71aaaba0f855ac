// talven/view_table.h: the table of the extra views of pictures, which the
// first pass over the name lines fills and the second pass asks.
//
// A name line names a view of a picture when its view letter, the byte at
// position length - 4 (counted from 1), is one of "m" to "u"; its base name
// is then the name without that letter. The table keeps, for each base
// name, the highest view letter of all name lines noted. It grows with the
// base names it holds. Holds no file and writes nothing.
#pragma once
#include <absl/container/flat_hash_map.h>

#include <string>

#include "common/texts.h"

namespace talven {

class ViewTable {
 public:
  // Notes the name line `name`: a view letter "m" to "u" is kept for its
  // base name when it is higher than the one kept. Fails with
  // kIllegalFunctionCall when `name` is shorter than 5 bytes, as taking the
  // view letter there fails, and with kOutOfStringSpace when memory runs
  // out.
  void note_name(common::TextView name);

  // The digit of the highest view letter kept for the base name `name`:
  // "1" for "m" up to "9" for "u", "0" when none is kept. Fails never.
  [[nodiscard]] char view_digit(common::TextView name) const;

 private:
  // Each base name with the highest view letter noted for it. Looked up by
  // a view of the name, so that asking makes no copy.
  absl::flat_hash_map<std::string, char> letters_;
  common::Text base_;  // the base name being noted; its room is reused
};

}  // namespace talven
