// talven/view_table.h: the table of the extra views of pictures, which the
// first pass over the name lines fills and the second pass asks.
//
// A name line names a view of a picture when its view letter, the byte at
// position length - 4 (counted from 1), is one of "m" to "u"; its base name
// is then the name without that letter. The table keeps, for each base
// name, the highest view letter of all name lines noted. It grows with the
// base names it holds. Holds no file and writes nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/texts.h"

namespace talven {

class ViewTable {
 public:
  // Notes the name line `name`: a view letter "m" to "u" is kept for its
  // base name when it is higher than the one kept. Fails with
  // kIllegalFunctionCall when `name` is shorter than 5 bytes, as taking the
  // view letter there fails, and with kOutOfStringSpace when the table
  // would pass 4 GiB.
  void note_name(common::TextView name);

  // The digit of the highest view letter kept for the base name `name`:
  // "1" for "m" up to "9" for "u", "0" when none is kept. Fails never.
  [[nodiscard]] char view_digit(common::TextView name) const;

 private:
  // The place that holds `base`, whose hash is `hash`, or the free place
  // where it belongs.
  [[nodiscard]] std::size_t place_of(common::TextView base,
                                     std::size_t hash) const;
  // The base name and the letter of the entry at `offset`.
  [[nodiscard]] common::TextView base_at(std::uint32_t offset) const;
  [[nodiscard]] char letter_at(std::uint32_t offset) const;
  // Keeps `letter` for the entry at `offset` when it is higher.
  void raise_letter(std::uint32_t offset, char letter);
  void add_entry(std::size_t place, common::TextView base, std::size_t hash,
                 char letter);
  void grow();

  // Every entry one after the other: the letter, the base name's length in
  // 2 bytes (low byte first) and the base name. They are written into
  // blocks of kBlockBytes, each reserved whole when it is begun, so that no
  // entry moves once written; an entry that does not fit in what is left of
  // a block begins the next one. An entry's offset counts from the start of
  // the first block, each block taken as kBlockBytes long.
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  std::vector<common::Text> blocks_;
  // Open addressing over places, a power of two of them and at most half in
  // use: tags_ holds 0 for a free place, else 128 plus 7 bits of the base
  // name's hash, so that most searches for a missing name end there;
  // offsets_ holds where in entries_ the entry begins.
  std::vector<std::uint8_t> tags_ = std::vector<std::uint8_t>(16, 0);
  std::vector<std::uint32_t> offsets_ = std::vector<std::uint32_t>(16, 0);
  std::size_t count_ = 0;
  common::Text base_;  // the base name being noted; its room is reused
};

}  // namespace talven
