#include "tovriga/tovriga.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/console.h"
#include "common/failure.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/prompts.h"
#include "common/reader.h"
#include "common/texts.h"
#include "common/writer.h"

namespace tovriga {

using namespace common;

namespace {

constexpr FileNumber kDrawing = 1;
constexpr FileNumber kMap = 2;

char lowered(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : byte;
}

// `text` with A to Z made a to z (lower_in_place) or a to z made A to Z
// (upper_in_place), as lower_case and upper_case give it.
void lower_in_place(Text& text) {
  for (char& byte : text) {
    byte = lowered(byte);
  }
}

void upper_in_place(Text& text) {
  for (char& byte : text) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 32);
  }
}

// Appends `more` to `text` as join(text, more) would give it: fails with
// kIllegalFunctionCall when the two together are longer than 32767 bytes.
void append_joined(Text& text, TextView more) {
  if (text.size() + more.size() > static_cast<std::size_t>(kMaxTextBytes)) {
    fail(Failure::kIllegalFunctionCall);
  }
  text.append(more);
}

// Reads the next group pair of the drawing: the code line as a numeric field
// (blanks before the number skipped, so "  0", "0" and "0.0" all give 0) and
// the whole next line as the value. Gives false when the file has nothing
// left after the value or the value is exactly "EOF"; the pair is stored
// either way. The value is a view of the line where the reader holds it,
// valid until the next pair is read: a copy of every value line cost 14%
// of the cycles of a run.
bool read_group(ByteReader& drawing, Real& group_code, TextView& group_value) {
  group_code = read_number_field(kDrawing);
  group_value = drawing.read_line_view();
  return !(drawing.at_end() || group_value == "EOF");
}

}  // namespace

void run() {
  const Text version = "3.03";
  const Text quote = char_text(34);
  Text data_path;
  Text area;
  Text drawing_name;
  Text map_name;

  Real group_code = 0;
  TextView group_value;
  bool more = false;

  // Pass 1 and the calibration.
  Real fiducial_count = 0;
  Real fiducial_x[11] = {};
  Real fiducial_y[11] = {};
  Whole digits = 0;
  Real image_width = 0;
  Real image_height = 0;
  Real origin_x = 0;
  Real origin_y = 0;
  Real scale_x = 0;
  Real scale_y = 0;

  // Pass 2: the values of the groups are kept from one TEXT entity to the
  // next, so an entity that lacks a group reuses the last one seen.
  Text label;
  Real first_x = 0;
  Real second_x = 0;
  Real first_y = 0;
  Real text_height = 0;
  Real top_y = 0;
  Real left = 0;
  Real top = 0;
  Real right = 0;
  Real bottom = 0;
  Whole grave_number = 0;
  Whole number_position = 0;
  Text suffix;
  Text identifier;
  Text alt_text;
  Text link;
  Text line;

  // Reals and parsed doubles widened, without loss, for the checked
  // arithmetic at full precision.
  const auto wide = [](auto value) { return static_cast<Extended>(value); };

  // One pass over the open drawing: every entity whose code-0 value is
  // exactly `type` hands its pairs to `group_step` and then calls `end_step`.
  // The inner loop tests the code alone, never the more flag, so a file that
  // ends inside an entity reads on and fails with "Input past end of file";
  // the code-0 pair that ends an entity is examined again, so entities that
  // follow one another are all found.
  const auto scan_entities = [&](TextView type, auto group_step,
                                 auto end_step) {
    ByteReader& drawing = input_reader(kDrawing);
    more = read_group(drawing, group_code, group_value);
    while (more) {
      if (group_code == 0 && group_value == type) {
        more = read_group(drawing, group_code, group_value);
        while (group_code != 0) {
          group_step();
          more = read_group(drawing, group_code, group_value);
        }
        end_step();
      } else {
        more = read_group(drawing, group_code, group_value);
      }
    }
  };

  // A coordinate as written into coords: the number text without its sign
  // place for a value at or above 0, the whole text (with its "-") below 0.
  const auto append_coordinate = [](Text& out, Real value) {
    const Text text = number_text(value);
    out.append(text, value < 0 ? 0 : 1);
  };

  // An attribute value with & < > and the double quote written as
  // references; in a link also the bytes that would change which page it
  // names (0 to 31, 127, # % ? \) written as % and two hexadecimal digits.
  // Every other byte, 128 to 255 included, stays as it is. Appended to
  // `out` in runs between the bytes written otherwise: a byte at a time
  // cost more than the rest of the line.
  const auto append_attribute = [](Text& out, TextView value, bool is_link) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t run = 0;  // where the bytes not yet appended begin
    for (std::size_t i = 0; i < value.size(); ++i) {
      const auto byte = static_cast<unsigned char>(value[i]);
      const char* reference = nullptr;
      if (byte == '&') {
        reference = "&amp;";
      } else if (byte == '<') {
        reference = "&lt;";
      } else if (byte == '>') {
        reference = "&gt;";
      } else if (byte == '"') {
        reference = "&quot;";
      } else if (!(is_link && (byte < 32 || byte == 127 || byte == '#' ||
                               byte == '%' || byte == '?' || byte == '\\'))) {
        continue;
      }
      out.append(value.substr(run, i - run));
      run = i + 1;
      if (reference != nullptr) {
        out += reference;
      } else {
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
      }
    }
    out.append(value.substr(run));
  };

  clear_screen();
  print_line("TOVRIGA   (DXF file to HTML Image Map Generator)");
  print_text("Version ");
  print_line(version);
  print_line("");
  print_line("");

  data_path = ask_text("Path for Data Files (Blank to use current directory) ");
  if (text_length(data_path) > 0 &&
      compare_texts(right_part(data_path, 1), "\\") != 0) {
    data_path = join(data_path, "\\");
  }
  print_line("");
  area = lower_case(ask_text("Area (a-z) "));

  drawing_name = join(join(data_path, area), ".dxf");
  open_input(kDrawing, drawing_name);

  // Pass 1: the fiducials. Slot k holds POINT entity number k; an entity
  // beyond slot 10 is only counted, since the run then ends below anyway.
  scan_entities(
      "POINT",
      [&] {
        const Whole slot = to_whole(wide(fiducial_count));
        if (slot > 10) return;
        if (group_code == 10) {
          fiducial_x[slot] = store_real(parse_number(group_value));
        } else if (group_code == 20) {
          fiducial_y[slot] = store_real(parse_number(group_value));
        }
      },
      [&] { fiducial_count = store_real(add(wide(fiducial_count), 1)); });
  close_all();

  if (fiducial_count < 2) {
    print_line("Error, less than 2 fiducal points");
    close_all();
    end_program(1);
  }
  if (fiducial_count > 2) {
    print_line("Error, more than 2 fiducal points");
    close_all();
    end_program(1);
  }
  // Each axis is ordered on its own, so either diagonal will do.
  if (fiducial_x[0] > fiducial_x[1]) {
    const Real swap = fiducial_x[0];
    fiducial_x[0] = fiducial_x[1];
    fiducial_x[1] = swap;
  }
  if (fiducial_y[0] > fiducial_y[1]) {
    const Real swap = fiducial_y[0];
    fiducial_y[0] = fiducial_y[1];
    fiducial_y[1] = swap;
  }
  print_line("Located Fiducals");
  print_line("");
  digits = ask_whole("Number of digits in grave number ");
  image_width = ask_real("Width  of Image in pixels ");
  image_height = ask_real("Height of Image in pixels ");

  // Equal fiducial x (or y) divides by zero here, after all the questions;
  // 0 / 0 fails with "Overflow" instead.
  origin_x = fiducial_x[0];
  scale_x = store_real(divide(
      wide(image_width), subtract(wide(fiducial_x[1]), wide(fiducial_x[0]))));
  origin_y = fiducial_y[0];
  scale_y = store_real(divide(
      wide(image_height), subtract(wide(fiducial_y[1]), wide(fiducial_y[0]))));

  open_input(kDrawing, drawing_name);
  map_name = join(join(join(data_path, "map"), area), ".txt");
  open_output(kMap, map_name);
  ByteWriter& map = output_writer(kMap);

  // Pass 2: one map line per TEXT entity whose label holds a grave number.
  scan_entities(
      "TEXT",
      [&] {
        if (group_code == 1) {
          label = group_value;
        } else if (group_code == 10) {
          first_x = store_real(parse_number(group_value));
        } else if (group_code == 11) {
          second_x = store_real(parse_number(group_value));
        } else if (group_code == 20) {
          first_y = store_real(parse_number(group_value));
        } else if (group_code == 40) {
          text_height = store_real(parse_number(group_value));
        }
      },
      [&] {
        // The rectangle, for every entity. The floors take the products at
        // full precision: rounding a product to a real first can move it onto
        // the next whole number and give another pixel.
        left = store_real(floor_real(
            multiply(subtract(wide(first_x), wide(origin_x)), wide(scale_x))));
        right = store_real(
            add(floor_real(multiply(subtract(wide(second_x), wide(origin_x)),
                                    wide(scale_x))),
                2));
        top_y = store_real(add(wide(first_y), wide(text_height)));
        top = store_real(subtract(
            subtract(wide(image_height),
                     floor_real(multiply(subtract(wide(top_y), wide(origin_y)),
                                         wide(scale_y)))),
            2));
        bottom = store_real(subtract(
            wide(image_height),
            floor_real(multiply(subtract(wide(first_y), wide(origin_y)),
                                wide(scale_y)))));

        // The grave number: the first position from which the rest of the
        // label parses to a whole number above 0. A failure of the parse or
        // of the conversion ("Overflow" for 100701, "Type mismatch" for a
        // "%") at a position reached first ends the run, so positions are
        // only passed over where the result is known without parsing:
        // - blanks, tabs and LFs are skipped by the parse before the number,
        //   so a run of them gives what the first other byte after it gives
        //   (and the number, if any, starts at the run's first position);
        // - any other byte that cannot begin a number or a type mark (not a
        //   digit, CR, + - . & % # !, E or D) gives 0 without a failure.
        // Each parse then looks at no more than 255 bytes of the number.
        grave_number = 0;
        number_position = 0;
        const TextView text = label;
        std::size_t k = 0;  // the position k + 1
        while (k < text.size()) {
          std::size_t start = k;
          while (start < text.size() &&
                 (text[start] == ' ' || text[start] == '\t' ||
                  text[start] == '\n')) {
            ++start;
          }
          if (start == text.size()) break;
          const char c = text[start];
          const bool may_begin = (c >= '0' && c <= '9') || c == '\r' ||
                                 c == '+' || c == '-' || c == '.' || c == '&' ||
                                 c == '%' || c == '#' || c == '!' || c == 'E' ||
                                 c == 'e' || c == 'D' || c == 'd';
          if (may_begin) {
            const Whole number = to_whole(wide(parse_number(text.substr(k))));
            if (number > 0) {
              grave_number = number;
              number_position = static_cast<Whole>(k + 1);
              break;
            }
          }
          k = start + 1;
        }
        if (grave_number == 0) return;

        // The last character of the label, whatever stands between it and
        // the number, is the suffix when it sorts at or after "a".
        suffix.clear();
        const char last = lowered(label.back());
        if (static_cast<unsigned char>(last) >= 'a') suffix += last;
        // The area and the part before the number, lower-cased; the number
        // padded to `digits` (at most eight zeros in front); the suffix. The
        // texts are built in place, each part appended as a join would
        // append it: a dozen temporary texts an entity cost more than the
        // rest of its line.
        identifier.clear();
        append_joined(identifier, area);
        append_joined(identifier,
                      TextView(label).substr(
                          0, static_cast<std::size_t>(number_position - 1)));
        lower_in_place(identifier);
        // The last `digits` characters of the zeros and the number's digits
        // (whole_number_text without its sign place); a negative count fails
        // as right_part fails.
        if (digits < 0) fail(Failure::kIllegalFunctionCall);
        const Text number = whole_number_text(grave_number);
        char padded[16] = {'0', '0', '0', '0', '0', '0', '0', '0'};
        const std::size_t padded_size = 8 + number.size() - 1;
        number.copy(padded + 8, number.size() - 1, 1);
        const std::size_t taken =
            std::min(static_cast<std::size_t>(digits), padded_size);
        append_joined(identifier,
                      TextView(padded + padded_size - taken, taken));
        append_joined(identifier, suffix);
        alt_text = identifier;
        upper_in_place(alt_text);
        link.clear();
        append_joined(link, area);
        append_joined(link, "/");
        append_joined(link, identifier);
        append_joined(link, ".htm");

        line = "<area coords=";
        line += quote;
        map.write_text(line);
        line.clear();
        append_coordinate(line, left);
        line += ",";
        append_coordinate(line, top);
        line += ",";
        append_coordinate(line, right);
        line += ",";
        append_coordinate(line, bottom);
        line += quote;
        map.write_text(line);
        line = " href=";
        line += quote;
        append_attribute(line, link, true);
        line += quote;
        map.write_text(line);
        line = " alt=";
        line += quote;
        append_attribute(line, alt_text, false);
        line += quote;
        line += ">";
        map.write_line(line);
      });

  close_all();
  end_program();
}

}  // namespace tovriga
