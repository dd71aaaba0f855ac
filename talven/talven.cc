#include "talven/talven.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "common/console.h"
#include "common/failure.h"
#include "common/files.h"
#include "common/reader.h"
#include "common/texts.h"
#include "common/writer.h"

namespace talven {

using namespace common;

namespace {

// Every base name that has an extra view, with the highest view letter seen
// for it. An entry is packed into `bytes` as the letter, the base name's
// length in 2 bytes (low byte first) and the base name. The index is open
// addressing over places, a power of two of them and at most half in use:
// `tags` holds 0 for a free place, else 128 plus 7 bits of the name's hash,
// and `offsets` the entry's offset in `bytes`. Most name lines of the second
// pass have no entry, and their search ends in `tags`, small enough to stay
// in the cache, without touching `offsets` or `bytes`. An entry costs its
// name and 13 to 23 bytes more, where a map node per name would cost some
// 80.
struct ViewTable {
  Text bytes;
  std::vector<std::uint8_t> tags = std::vector<std::uint8_t>(16, 0);
  std::vector<std::uint32_t> offsets = std::vector<std::uint32_t>(16, 0);
  std::size_t entries = 0;
};

constexpr std::size_t kEntryHead = 3;  // the letter and the length

// A multiply-and-fold hash taken 8 bytes at a time: a byte-wise hash of
// every name line cost more than the line read itself. A text of 8 bytes or
// more ends with its last 8 bytes, which may overlap the word before; only
// shorter texts are gathered byte by byte.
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

TextView base_at(const ViewTable& table, std::size_t offset) {
  const std::size_t length =
      static_cast<unsigned char>(table.bytes[offset + 1]) |
      static_cast<std::size_t>(
          static_cast<unsigned char>(table.bytes[offset + 2]))
          << 8;
  return TextView(table.bytes).substr(offset + kEntryHead, length);
}

// The place of `base`, whose hash is `hash`: the one holding its entry, or
// the free place where it belongs.
std::size_t place_of(const ViewTable& table, TextView base,
                     std::uint64_t hash) {
  const std::size_t mask = table.tags.size() - 1;
  const std::uint8_t tag = tag_of(hash);
  std::size_t at = static_cast<std::size_t>(hash) & mask;
  while (table.tags[at] != 0 &&
         (table.tags[at] != tag || base_at(table, table.offsets[at]) != base)) {
    at = (at + 1) & mask;
  }
  return at;
}

// The letter of the entry for `base`, whose hash is `hash`, or nullptr when
// there is none.
char* find_letter(ViewTable& table, TextView base, std::uint64_t hash) {
  const std::size_t at = place_of(table, base, hash);
  if (table.tags[at] == 0) return nullptr;
  return &table.bytes[table.offsets[at]];
}

// The first free place for `hash`, in a table that holds no entry of the
// same name: the search needs no comparisons.
std::size_t free_place(const ViewTable& table, std::uint64_t hash) {
  const std::size_t mask = table.tags.size() - 1;
  std::size_t at = static_cast<std::size_t>(hash) & mask;
  while (table.tags[at] != 0) {
    at = (at + 1) & mask;
  }
  return at;
}

// Adds the entry for `base`, whose hash is `hash`, at the free place
// `place` that its search ended in.
void add_entry(ViewTable& table, std::size_t place, TextView base,
               std::uint64_t hash, char letter) {
  // Offsets are 32-bit to keep places small; a table past that is a text
  // store that is full.
  const std::size_t offset = table.bytes.size();
  if (offset + kEntryHead + base.size() >
      std::numeric_limits<std::uint32_t>::max()) {
    fail(Failure::kOutOfStringSpace);
  }
  if (2 * (table.entries + 1) > table.tags.size()) {
    const std::size_t places = 2 * table.tags.size();
    table.tags.assign(places, 0);
    table.offsets.assign(places, 0);
    for (std::size_t at = 0; at < offset;) {
      const TextView old = base_at(table, at);
      const std::uint64_t old_hash = hash_of(old);
      const std::size_t old_place = free_place(table, old_hash);
      table.tags[old_place] = tag_of(old_hash);
      table.offsets[old_place] = static_cast<std::uint32_t>(at);
      at += kEntryHead + old.size();
    }
    place = free_place(table, hash);
  }
  table.tags[place] = tag_of(hash);
  table.offsets[place] = static_cast<std::uint32_t>(offset);
  const char head[kEntryHead] = {letter, static_cast<char>(base.size() & 0xFF),
                                 static_cast<char>(base.size() >> 8)};
  table.bytes.append(head, kEntryHead);
  table.bytes.append(base);
  ++table.entries;
}

// The name line without its view letter: its first (length - 5) characters
// and its last 4, built in one reused buffer. Called only for a name of at
// least 5 characters; the join of the two parts cannot fail, as they are
// shorter than the name.
void take_base_name(TextView name, Text& base_name) {
  const std::size_t length = name.size();
  base_name.resize(length - 1);
  std::memcpy(base_name.data(), name.data(), length - 5);
  std::memcpy(base_name.data() + length - 5, name.data() + length - 4, 4);
}

}  // namespace

void run() {
  const Text version = "2.0";
  ViewTable table;
  Text base_name;

  print_line("");
  print_text("TALVEN  Version ");
  print_line(version);

  open_input(1, "orient.txt");
  ByteReader* orient = &input_reader(1);

  // Lines are looked at where the reader holds them (a view lasts until the
  // next read): a copy of every line cost more than the rest of the loop.

  // Pass 1: the view table. The mark line is read for every name line, so
  // an odd number of lines fails here, before orientm.txt is touched.
  while (!orient->at_end()) {
    const TextView name_line = orient->read_line_view();
    // The view letter stands at position length - 4; a name line of 4
    // characters or fewer has no such position, and taking the letter
    // there fails as middle_part does.
    const std::size_t length = name_line.size();
    if (length < 5) fail(Failure::kIllegalFunctionCall);
    const char view_letter = name_line[length - 5];
    // Exactly the bytes "m" to "u": the base name is needed only then.
    if (view_letter >= 'm' && view_letter <= 'u') {
      take_base_name(name_line, base_name);
      const std::uint64_t hash = hash_of(base_name);
      const std::size_t place = place_of(table, base_name, hash);
      if (table.tags[place] == 0) {
        add_entry(table, place, base_name, hash, view_letter);
      } else {
        char& letter = table.bytes[table.offsets[place]];
        if (view_letter > letter) letter = view_letter;
      }
    }
    (void)orient->read_line_view();  // the mark line
  }
  close_file(1);

  // Pass 2: the marked listing.
  open_input(1, "orient.txt");
  open_output(2, "orientm.txt");
  orient = &input_reader(1);
  ByteWriter& marked = output_writer(2);
  while (!orient->at_end()) {
    const TextView name_line = orient->read_line_view();
    marked.write_line(name_line);
    // "1" for the letter "m" up to "9" for "u"; "0" without an entry. The
    // search cannot fail, so it is made while the name line is at hand.
    const char* const letter =
        find_letter(table, name_line, hash_of(name_line));
    const char view_digit =
        letter == nullptr ? '0' : static_cast<char>(*letter - 'm' + '1');
    const TextView mark_line = orient->read_line_view();
    // The mark line joined with the digit, written as two pieces of one
    // line; the join fails beyond the longest text.
    if (mark_line.size() >= static_cast<std::size_t>(kMaxTextBytes)) {
      fail(Failure::kIllegalFunctionCall);
    }
    marked.write_text(mark_line);
    marked.write_line(TextView(&view_digit, 1));
  }

  close_all();
}

}  // namespace talven
