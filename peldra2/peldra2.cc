#include "peldra2/peldra2.h"

#include <cstddef>

#include "common/console.h"
#include "common/diagnostic.h"
#include "common/files.h"
#include "common/number_parse.h"
#include "common/numbers.h"
#include "common/reader.h"
#include "common/texts.h"
#include "common/writer.h"

namespace peldra2 {

using namespace common;

namespace {

// The character position of a size line's height, three characters after
// the width's last digit, found from the width's value, never from how it
// is written: the first row whose test the width passes. The positions are
// whole numbers, so making them one changes nothing and cannot fail.
Whole height_position_for(Real width) {
  if (width < 10) return 19;
  if (width < 100) return 20;
  if (width < 1000) return 21;
  if (width < 10000) return 22;
  return 23;
}

}  // namespace

void run() {
  run_in({});
}

void run_in(TextView folder) {
  const Text folder_part = folder.empty() ? Text() : Text(folder) + "/";
  const Text version = "1.1";
  Text line;                   // the name written, lowered
  Real width = 0;              // from character 14 of a size line
  Whole height_position = 19;  // 19 to 23, where the height is read from
  Real height = 0;
  char mark = '%';  // byte 163 for landscape, "%" otherwise

  print_line("");
  print_text("PELDRA2  Version ");
  print_line(version);

  open_input(1, folder_part + "picdata.txt");
  open_output(2, folder_part + "orient.txt");
  ByteReader& listing = input_reader(1);
  ByteWriter& orient = output_writer(2);

  // The part of the line from position `start` on; empty past its end.
  const auto from_position = [](TextView text, std::size_t start) {
    return start > text.size() ? TextView() : text.substr(start - 1);
  };

  while (!listing.at_end()) {
    // The line is looked at where the reader holds it, without its trailing
    // blanks (byte 32 only; a tab ends the strip). Lowering only what is
    // compared and the name written (A to Z only) gives what lowering the
    // whole line would, without a copy of the many lines that are neither
    // name lines nor size lines.
    const TextView read = listing.read_line_view();
    TextView view = read;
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
      const Doing doing("the size line", read);
      width = parse_real(from_position(view, 14));
      height_position = height_position_for(width);
      height = parse_real(
          from_position(view, static_cast<std::size_t>(height_position)));
      // Byte 163 for landscape, "%" otherwise.
      mark = width > height ? '\xa3' : '%';
      orient.write_line(TextView(&mark, 1));
    }
  }

  close_all();
}

}  // namespace peldra2
