#include "talven/talven.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/console.h"
#include "common/failure.h"
#include "common/texts.h"

namespace talven {

using namespace common;

namespace {

// Every base name that has an extra view, with the highest view letter seen
// for it. Entry i is the letter followed by the base name, packed into
// `bytes` from `starts[i]` to `starts[i + 1]`; `places` is an open-addressing
// index (a power of two in size, at most half full) holding entry numbers
// plus 1, 0 for a free place. An entry costs its bytes and 12 to 24 more,
// where a map node per name would cost some 80.
struct ViewTable {
  Text bytes;
  std::vector<std::uint32_t> starts{0};
  std::vector<std::uint32_t> places = std::vector<std::uint32_t>(16, 0);
};

std::uint64_t hash_of(TextView text) {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211u;
  }
  // The low bits pick the place; fold the well-mixed high bits into them.
  return hash ^ (hash >> 32);
}

TextView base_of(const ViewTable& table, std::uint32_t entry) {
  const std::uint32_t start = table.starts[entry] + 1;
  return TextView(table.bytes).substr(start, table.starts[entry + 1] - start);
}

// The place of `base` in the index: the one holding its entry, or the free
// place where it belongs.
std::uint32_t& place_of(ViewTable& table, TextView base) {
  const std::size_t mask = table.places.size() - 1;
  std::size_t at = static_cast<std::size_t>(hash_of(base)) & mask;
  while (table.places[at] != 0 &&
         base_of(table, table.places[at] - 1) != base) {
    at = (at + 1) & mask;
  }
  return table.places[at];
}

// The letter of the entry for `base`, or nullptr when there is none.
char* find_letter(ViewTable& table, TextView base) {
  const std::uint32_t entry = place_of(table, base);
  if (entry == 0) return nullptr;
  return &table.bytes[table.starts[entry - 1]];
}

void add_entry(ViewTable& table, TextView base, char letter) {
  const std::size_t entries = table.starts.size() - 1;
  // Offsets are 32-bit to keep entries small (every entry has at least 5
  // bytes, so entry numbers fit too); a table past that is a text store
  // that is full.
  if (table.bytes.size() + base.size() + 1 >
      std::numeric_limits<std::uint32_t>::max()) {
    fail(Failure::kOutOfStringSpace);
  }
  if (2 * (entries + 1) > table.places.size()) {
    table.places.assign(2 * table.places.size(), 0);
    for (std::uint32_t e = 0; e < entries; ++e) {
      place_of(table, base_of(table, e)) = e + 1;
    }
  }
  place_of(table, base) = static_cast<std::uint32_t>(entries + 1);
  table.bytes.push_back(letter);
  table.bytes.append(base);
  table.starts.push_back(static_cast<std::uint32_t>(table.bytes.size()));
}

// The name line without its view letter: its first (length - 5) characters
// and its last 4, built in one reused buffer. Called only after the view
// letter was taken, so the name has at least 5 characters and nothing here
// can fail.
void take_base_name(const Text& name, Text& base_name) {
  const std::size_t length = name.size();
  base_name.assign(name, 0, length - 5);
  base_name.append(name, length - 4, 4);
}

}  // namespace

void run() {
  const Text version = "2.0";
  ViewTable table;
  Text name_line;
  Text mark_line;
  Text view_letter;
  Text base_name;
  Text view_digit;

  print_line("");
  print_text("TALVEN  Version ");
  print_line(version);

  open_input(1, "orient.txt");

  // Pass 1: the view table. The mark line is read for every name line, so
  // an odd number of lines fails here, before orientm.txt is touched.
  while (!at_end(1)) {
    read_line(1, name_line);
    // A name line of 4 characters or fewer has no view letter position and
    // fails with "Illegal function call".
    view_letter = middle_part(
        name_line, static_cast<std::int16_t>(text_length(name_line) - 4), 1);
    take_base_name(name_line, base_name);
    if (compare_texts(view_letter, "m") >= 0 &&
        compare_texts(view_letter, "u") <= 0) {
      char* const letter = find_letter(table, base_name);
      if (letter == nullptr) {
        add_entry(table, base_name, view_letter[0]);
      } else if (compare_texts(view_letter, TextView(letter, 1)) > 0) {
        *letter = view_letter[0];
      }
    }
    read_line(1, mark_line);
  }
  close_file(1);

  // Pass 2: the marked listing.
  open_input(1, "orient.txt");
  open_output(2, "orientm.txt");
  while (!at_end(1)) {
    read_line(1, name_line);
    write_line(2, name_line);
    const char* const letter = find_letter(table, name_line);
    read_line(1, mark_line);
    if (letter != nullptr) {
      view_digit = char_text(static_cast<std::int16_t>(
          char_code(TextView(letter, 1)) - char_code("m") + char_code("1")));
    } else {
      view_digit = "0";
    }
    write_line(2, join(mark_line, view_digit));
  }

  close_all();
}

}  // namespace talven
