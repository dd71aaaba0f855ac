#include "talven/view_table.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>

#include "common/diagnostic.h"
#include "common/failure.h"
#include "common/texts.h"

namespace talven {

using namespace common;

// A table of its own rather than a library's hash map: measured on a million
// name lines, both absl::flat_hash_map and std::unordered_map missed talven's
// speed goal. Their look-ups reach a string key for most names, where most
// searches here end in the one-byte tags.

namespace {

constexpr std::size_t kEntryHead = 3;  // the letter and the length
constexpr std::size_t kMaxBaseBytes = 0xFFFF;
// Offsets are 32-bit, to keep the places small; a table past that is a text
// store that is full.
constexpr std::size_t kMaxEntryBytes =
    std::numeric_limits<std::uint32_t>::max();

std::size_t hash_of(TextView text) {
  return std::hash<TextView>{}(text);
}

// The top 7 bits of the hash: the low ones choose the place.
std::uint8_t tag_of(std::size_t hash) {
  return static_cast<std::uint8_t>(
      0x80u | (hash >> (std::numeric_limits<std::size_t>::digits - 7)));
}

}  // namespace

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
  const std::size_t hash = hash_of(base_);
  const std::size_t place = place_of(base_, hash);
  if (tags_[place] == 0) {
    add_entry(place, base_, hash, letter);
  } else {
    raise_letter(offsets_[place], letter);
  }
}

char ViewTable::view_digit(TextView name) const {
  const std::size_t place = place_of(name, hash_of(name));
  if (tags_[place] == 0) return '0';
  return static_cast<char>(letter_at(offsets_[place]) - 'm' + '1');
}

std::size_t ViewTable::place_of(TextView base, std::size_t hash) const {
  const std::size_t mask = tags_.size() - 1;
  const std::uint8_t tag = tag_of(hash);
  std::size_t at = hash & mask;
  while (tags_[at] != 0 &&
         (tags_[at] != tag || base_at(offsets_[at]) != base)) {
    at = (at + 1) & mask;
  }
  return at;
}

TextView ViewTable::base_at(std::uint32_t offset) const {
  const TextView block = blocks_[offset / kBlockBytes];
  const std::size_t at = offset % kBlockBytes;
  const auto low = static_cast<unsigned char>(block[at + 1]);
  const auto high = static_cast<unsigned char>(block[at + 2]);
  const std::size_t length = low | std::size_t{high} << 8;
  return block.substr(at + kEntryHead, length);
}

char ViewTable::letter_at(std::uint32_t offset) const {
  return blocks_[offset / kBlockBytes][offset % kBlockBytes];
}

void ViewTable::raise_letter(std::uint32_t offset, char letter) {
  char& kept = blocks_[offset / kBlockBytes][offset % kBlockBytes];
  if (letter > kept) kept = letter;
}

// Adds the entry for `base` at the free place `place` that its search ended
// in, unless the places are to grow, which places it with all the others.
void ViewTable::add_entry(std::size_t place, TextView base, std::size_t hash,
                          char letter) {
  // The length has 2 bytes; no name line comes near that.
  if (base.size() > kMaxBaseBytes) fail(Failure::kOutOfStringSpace);
  const std::size_t size = kEntryHead + base.size();
  if (blocks_.empty() || blocks_.back().size() + size > kBlockBytes) {
    blocks_.emplace_back().reserve(kBlockBytes);
  }
  Text& block = blocks_.back();
  const std::size_t offset = (blocks_.size() - 1) * kBlockBytes + block.size();
  if (offset + size > kMaxEntryBytes) fail(Failure::kOutOfStringSpace);
  block += letter;
  block += static_cast<char>(base.size() & 0xFF);
  block += static_cast<char>(base.size() >> 8);
  block += base;
  ++count_;
  if (2 * count_ > tags_.size()) {
    grow();
    return;
  }
  tags_[place] = tag_of(hash);
  offsets_[place] = static_cast<std::uint32_t>(offset);
}

// Twice the places, every entry placed again. No two entries hold the same
// base name, so each goes to the first free place from its home.
void ViewTable::grow() {
  const std::size_t places = 2 * tags_.size();
  tags_.assign(places, 0);
  offsets_.assign(places, 0);
  const std::size_t mask = places - 1;
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    for (std::size_t at = 0; at < blocks_[b].size();) {
      const auto offset = static_cast<std::uint32_t>(b * kBlockBytes + at);
      const TextView base = base_at(offset);
      const std::size_t hash = hash_of(base);
      std::size_t place = hash & mask;
      while (tags_[place] != 0)
        place = (place + 1) & mask;
      tags_[place] = tag_of(hash);
      offsets_[place] = offset;
      at += kEntryHead + base.size();
    }
  }
}

}  // namespace talven
