#include "peldra2/peldra2.h"

#include <cstddef>

#include "common/console.h"
#include "common/files.h"
#include "common/number_parse.h"
#include "common/numbers.h"
#include "common/reader.h"
#include "common/texts.h"
#include "common/writer.h"

namespace peldra2 {

using namespace common;

void run() {
  const Text version = "1.1";
  Text line;       // the name written, lowered
  Real width = 0;  // from character 14 of a size line
  Real height = 0;
  char mark = '%';  // byte 163 for landscape, "%" otherwise

  print_line("");
  print_text("PELDRA2  Version ");
  print_line(version);

  open_input(1, "picdata.txt");
  open_output(2, "orient.txt");
  ByteReader& listing = input_reader(1);
  ByteWriter& orient = output_writer(2);

  // The part of the line from position `start` on; empty past its end.
  const auto from_position = [](TextView text, std::size_t start) {
    return start > text.size() ? TextView() : text.substr(start - 1);
  };

  while (!listing.at_end()) {
    // The line is looked at where the reader holds it, without its trailing
    // blanks (byte 32 only; a tab ends the strip). Rather than the whole
    // line, only what is compared and the name written are lowered (A to Z
    // only): most lines are neither name lines nor size lines, and a copy
    // of every line cost more than reading it.
    TextView view = listing.read_line_view();
    while (!view.empty() && view.back() == ' ') {
      view.remove_suffix(1);
    }

    if (view.size() >= 4 && lowers_to(view.substr(view.size() - 4), ".jpg")) {
      // The first five characters are dropped unseen; a line of five or
      // fewer gives the empty name line.
      lower_case(from_position(view, 6), line);
      orient.write_line(line);
      continue;
    }

    if (view.size() >= 13 && lowers_to(view.substr(0, 13), "jpeg image is")) {
      // The number parse takes letters whatever their case, so the numbers
      // are parsed from the line as read.
      width = parse_real(from_position(view, 14));
      // The height is taken three characters after the width's last digit,
      // found from the width's value, not from how it is written: 19 below
      // 10, 20 below 100, 21 below 1000, 22 below 10000, else 23. Counted
      // rather than chosen by a chain of tests, whose branches the varying
      // widths kept mispredicting.
      // Kept as the whole number it always is, so that no conversion to a
      // whole number is needed, which could neither change it nor fail.
      const int height_place = 19 + (width >= 10) + (width >= 100) +
                               (width >= 1000) + (width >= 10000);
      height = parse_real(
          from_position(view, static_cast<std::size_t>(height_place)));
      // Byte 163 for landscape, "%" otherwise.
      mark = width > height ? '\xa3' : '%';
      orient.write_line(TextView(&mark, 1));
    }
  }

  close_all();
}

}  // namespace peldra2
