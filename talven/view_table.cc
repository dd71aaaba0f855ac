#include "talven/view_table.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "common/failure.h"
#include "common/texts.h"

namespace talven {

using namespace common;

// Most name lines of the second pass have no entry, and their search ends
// in tags_, small enough to stay in the cache, without touching offsets_ or
// the entries. An entry costs its name and 13 to 23 bytes more. Measured on
// the benchmark's input in this table's place, absl::flat_hash_map made
// talven 1.75 times as slow and took 101 bytes per base name,
// std::unordered_map with a transparent look-up 3.7 times and 110 bytes,
// against 58 here (38 since the entries stay in blocks).

namespace {

constexpr std::size_t kEntryHead = 3;  // the letter and the length
// Offsets are 32-bit to keep places small; a table past that is a text
// store that is full.
constexpr std::size_t kMaxTableBytes =
    std::numeric_limits<std::uint32_t>::max();

// A multiply-and-fold hash taken 8 bytes at a time; its top 7 bits make the
// tag, its low bits the home place. The library's hash of the bytes, called
// out of line and ending byte by byte, took a fifth of a run. A text of 8
// bytes or more ends with its last 8 bytes, which may overlap the word
// before; only shorter texts are gathered byte by byte.
std::uint64_t hash_of(TextView text) {
  constexpr std::uint64_t kFactor = 0x9E3779B97F4A7C15u;
  const auto mix = [](std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * kFactor;
    return hash ^ (hash >> 32);
  };
  std::uint64_t hash = text.size() * kFactor;
  const char* const at = text.data();
  const std::size_t size = text.size();
  std::uint64_t word = 0;
  if (size >= 8) {
    for (std::size_t i = 0; i + 8 < size; i += 8) {
      std::memcpy(&word, at + i, 8);
      hash = mix(hash, word);
    }
    std::memcpy(&word, at + size - 8, 8);
  } else {
    for (std::size_t i = 0; i < size; ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
    }
  }
  hash = mix(hash, word);
  return hash ^ (hash >> 29);
}

std::uint8_t tag_of(std::uint64_t hash) {
  return static_cast<std::uint8_t>(0x80u | (hash >> 57));
}

}  // namespace

void ViewTable::note_name(TextView name) {
  const std::size_t length = name.size();
  if (length < 5) fail(Failure::kIllegalFunctionCall);
  const char letter = name[length - 5];
  // Exactly the bytes "m" to "u": the base name is needed only then.
  if (letter < 'm' || letter > 'u') return;
  if (pending_count_ == kPendingNotes) apply_oldest_note();
  PendingNote& note =
      pending_[(pending_first_ + pending_count_) % kPendingNotes];
  ++pending_count_;
  // Its first (length - 5) bytes and its last 4, built in the reused text;
  // the two parts together are shorter than the name, so no limit is passed.
  note.base.resize(length - 1);
  std::memcpy(note.base.data(), name.data(), length - 5);
  std::memcpy(note.base.data() + length - 5, name.data() + length - 4, 4);
  note.hash = hash_of(note.base);
  note.letter = letter;
  // Twice its size: an entry that does not fit in its block leaves fewer
  // bytes than its own unused.
  pending_bytes_ += 2 * (kEntryHead + note.base.size());
  // While the waiting notes fit in the table whatever they are, none of
  // them can fail later; else they are applied now, so that the one that
  // passes the limit fails in its own call.
  if (end_ + pending_bytes_ > kMaxTableBytes) {
    apply_pending_notes();
    return;
  }
  const std::size_t home =
      static_cast<std::size_t>(note.hash) & (tags_.size() - 1);
  __builtin_prefetch(&tags_[home]);
  __builtin_prefetch(&offsets_[home]);
}

void ViewTable::apply_pending_notes() {
  while (pending_count_ != 0)
    apply_oldest_note();
}

// In the order noted, so that a later letter of the same base name meets
// the entry of an earlier one.
void ViewTable::apply_oldest_note() {
  const PendingNote& note = pending_[pending_first_];
  pending_first_ = (pending_first_ + 1) % kPendingNotes;
  --pending_count_;
  pending_bytes_ -= 2 * (kEntryHead + note.base.size());
  const std::size_t place = place_of(note.base, note.hash);
  if (tags_[place] == 0) {
    add_entry(place, note.base, note.hash, note.letter);
  } else {
    char& kept = *entry_at(offsets_[place]);
    if (note.letter > kept) kept = note.letter;
  }
}

char ViewTable::view_digit(TextView name) {
  apply_pending_notes();
  const std::size_t place = place_of(name, hash_of(name));
  if (tags_[place] == 0) return '0';
  return static_cast<char>(*entry_at(offsets_[place]) - 'm' + '1');
}

// Most searches of the second pass land far from the one before, and they
// and their waits for the memory took most of its time.
void ViewTable::prefetch(TextView name) const {
  if (name.empty()) return;
  const std::size_t home =
      static_cast<std::size_t>(hash_of(name)) & (tags_.size() - 1);
  __builtin_prefetch(&tags_[home]);
  __builtin_prefetch(&offsets_[home]);
}

char* ViewTable::entry_at(std::size_t offset) const {
  return blocks_[offset / kBlockBytes].bytes.get() + offset % kBlockBytes;
}

TextView ViewTable::base_at(std::size_t offset) const {
  const char* const entry = entry_at(offset);
  const std::size_t length =
      static_cast<unsigned char>(entry[1]) |
      static_cast<std::size_t>(static_cast<unsigned char>(entry[2])) << 8;
  return TextView(entry + kEntryHead, length);
}

// Inlined into its callers, which search for every note and every digit:
// the call and its saving of registers were a twentieth of the
// instructions of a run.
[[gnu::always_inline]] inline std::size_t ViewTable::place_of(
    TextView base, std::uint64_t hash) const {
  const std::size_t mask = tags_.size() - 1;
  const std::uint8_t tag = tag_of(hash);
  std::size_t at = static_cast<std::size_t>(hash) & mask;
  while (tags_[at] != 0 &&
         (tags_[at] != tag || base_at(offsets_[at]) != base)) {
    at = (at + 1) & mask;
  }
  return at;
}

// A table holds no two entries of the same name, so this search needs no
// comparisons.
std::size_t ViewTable::free_place(std::uint64_t hash) const {
  const std::size_t mask = tags_.size() - 1;
  std::size_t at = static_cast<std::size_t>(hash) & mask;
  while (tags_[at] != 0) {
    at = (at + 1) & mask;
  }
  return at;
}

// Adds the entry for `base` at the free place `place` that its search ended
// in. The entries stay where they are written: a single text, copied to a
// larger one as it grew, faulted in every page of each copy, and its
// copies and the zeroing of the places were the most of a run's page
// faults.
void ViewTable::add_entry(std::size_t place, TextView base, std::uint64_t hash,
                          char letter) {
  const std::size_t size = kEntryHead + base.size();
  std::size_t offset = end_;
  if (offset % kBlockBytes + size > kBlockBytes) {
    offset = (offset / kBlockBytes + 1) * kBlockBytes;
  }
  if (offset + size > kMaxTableBytes) fail(Failure::kOutOfStringSpace);
  if (offset / kBlockBytes == blocks_.size()) {
    blocks_.push_back({std::make_unique_for_overwrite<char[]>(kBlockBytes), 0});
  }
  if (2 * (entries_ + 1) > tags_.size()) {
    const std::size_t places = 2 * tags_.size();
    tags_.assign(places, 0);
    offsets_.assign(places, 0);
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      for (std::size_t at = b * kBlockBytes;
           at < b * kBlockBytes + blocks_[b].used;) {
        const TextView old = base_at(at);
        const std::uint64_t old_hash = hash_of(old);
        const std::size_t old_place = free_place(old_hash);
        tags_[old_place] = tag_of(old_hash);
        offsets_[old_place] = static_cast<std::uint32_t>(at);
        at += kEntryHead + old.size();
      }
    }
    place = free_place(hash);
  }
  tags_[place] = tag_of(hash);
  offsets_[place] = static_cast<std::uint32_t>(offset);
  char* const entry = entry_at(offset);
  entry[0] = letter;
  entry[1] = static_cast<char>(base.size() & 0xFF);
  entry[2] = static_cast<char>(base.size() >> 8);
  std::memcpy(entry + kEntryHead, base.data(), base.size());
  blocks_[offset / kBlockBytes].used = offset % kBlockBytes + size;
  end_ = offset + size;
  ++entries_;
}

}  // namespace talven
