// talven/view_table.h: the table of the extra views of pictures, which the
// first pass over the name lines fills and the second pass asks.
//
// A name line names a view of a picture when its view letter, the byte at
// position length - 4 (counted from 1), is one of "m" to "u"; its base name
// is then the name without that letter. The table keeps, for each base
// name, the highest view letter of all name lines noted. Holds no file and
// writes nothing.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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
  // "1" for "m" up to "9" for "u", "0" when none is kept. Sees every name
  // noted before it, and fails never.
  [[nodiscard]] char view_digit(common::TextView name);

  // Asks the memory early for the places where view_digit(name) will look
  // first, for a name line some reads ahead; an empty `name` asks for
  // nothing. Only a hint: it changes nothing and fails never.
  void prefetch(common::TextView name) const;

 private:
  // The place of `base`, whose hash is `hash`: the one holding its entry,
  // or the free place where it belongs.
  std::size_t place_of(common::TextView base, std::uint64_t hash) const;
  // The first free place for `hash`, for an entry known to be new.
  std::size_t free_place(std::uint64_t hash) const;
  void add_entry(std::size_t place, common::TextView base, std::uint64_t hash,
                 char letter);
  common::TextView base_at(std::size_t offset) const;
  char* entry_at(std::size_t offset) const;

  // Every entry packed one after the other in blocks that never move: the
  // letter, the base name's length in 2 bytes (low byte first) and the
  // base name. An entry that does not fit in what is left of a block
  // begins the next one; its offset counts from the start of the first
  // block, each block taken as kBlockBytes long.
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t used = 0;
  };
  std::vector<Block> blocks_;
  std::size_t end_ = 0;  // the offset after the last entry
  // Open addressing over places, a power of two of them and at most half in
  // use: tags_ holds 0 for a free place, else 128 plus 7 bits of the name's
  // hash, and offsets_ the offset of the entry.
  std::vector<std::uint8_t> tags_ = std::vector<std::uint8_t>(16, 0);
  std::vector<std::uint32_t> offsets_ = std::vector<std::uint32_t>(16, 0);
  std::size_t entries_ = 0;
  // A note of a view waits in a ring, with the memory for its search asked
  // for, until kPendingNotes have come or a digit is asked for; the notes
  // are applied in their order. Applied at once, the first pass waited most
  // of its time for the places of new base names.
  static constexpr std::size_t kPendingNotes = 8;
  struct PendingNote {
    common::Text base;  // reused for each view
    std::uint64_t hash = 0;
    char letter = 0;
  };
  void apply_oldest_note();
  void apply_pending_notes();
  std::array<PendingNote, kPendingNotes> pending_;
  std::size_t pending_first_ = 0;
  std::size_t pending_count_ = 0;
  std::size_t pending_bytes_ = 0;  // what the waiting notes would add at most
};

}  // namespace talven
