#include "peldra2/peldra2.h"

#include "common/console.h"
#include "common/numbers.h"
#include "common/texts.h"

namespace peldra2 {

using namespace common;

void run() {
  const Text version = "1.1";
  Text line;              // the listing line being examined, cleaned in place
  Real width = 0;         // from character 14 of a size line
  Real height_place = 0;  // where the height begins: 19 to 23
  Real height = 0;
  Text mark;  // byte 163 for landscape, "%" otherwise

  print_line("");
  print_text("PELDRA2  Version ");
  print_line(version);

  open_input(1, "picdata.txt");
  open_output(2, "orient.txt");

  while (!at_end(1)) {
    read_line(1, line);

    // The line is cleaned in place and examined through views: a copy of
    // every line, or of its parts, cost more than reading it. Only the
    // blank (byte 32) is stripped; a tab ends the strip. Only A to Z are
    // lowered.
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    for (char& byte : line) {
      if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte + 32);
    }
    const TextView view = line;

    if (view.ends_with(".jpg")) {
      // The first five characters are dropped unseen; a line of five or
      // fewer gives the empty name line.
      write_line(2, view.substr(view.size() < 5 ? view.size() : 5));
      continue;
    }

    if (view.starts_with("jpeg image is")) {
      width = store_real(
          static_cast<Extended>(parse_number(middle_part(view, 14))));
      // The height is taken three characters after the width's last digit,
      // found from the width's value, not from how it is written.
      if (width < 10) {
        height_place = 19;
      } else if (width < 100) {
        height_place = 20;
      } else if (width < 1000) {
        height_place = 21;
      } else if (width < 10000) {
        height_place = 22;
      } else {
        height_place = 23;
      }
      height = store_real(static_cast<Extended>(parse_number(
          middle_part(view, to_whole(static_cast<Extended>(height_place))))));
      if (width > height) {
        mark = char_text(163);
      } else {
        mark = Text("%");  // a literal here trips a false -Wrestrict in g++ 12
      }
      write_line(2, mark);
    }
  }

  close_all();
}

}  // namespace peldra2
