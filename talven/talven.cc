#include "talven/talven.h"

#include <cstddef>

#include "common/console.h"
#include "common/diagnostic.h"
#include "common/failure.h"
#include "common/files.h"
#include "common/reader.h"
#include "common/texts.h"
#include "common/writer.h"
#include "talven/view_table.h"

namespace talven {

using namespace common;

void run() {
  run_in({});
}

void run_in(TextView folder) {
  const Text folder_part = folder.empty() ? Text() : Text(folder) + "/";
  const Text version = "2.0";
  ViewTable table;

  print_line("");
  print_text("TALVEN  Version ");
  print_line(version);

  open_input(1, folder_part + "orient.txt");
  ByteReader* orient = &input_reader(1);

  // Lines are looked at where the reader holds them, without a copy; a view
  // lasts until the next read.

  // Pass 1: the view table. The mark line is read for every name line, so
  // an odd number of lines fails here, before orientm.txt is touched.
  while (!orient->at_end()) {
    const TextView name_line = orient->read_line_view();
    table.note_name(name_line);
    if (orient->at_end()) {
      // No mark line follows: the read fails at once, and the diagnostic
      // names the name line, which at_end left as it was.
      const Doing doing("reading the mark line after the name line", name_line);
      (void)orient->read_line_view();
    }
    (void)orient->read_line_view();  // the mark line
  }
  close_file(1);

  // Pass 2: the marked listing.
  open_input(1, folder_part + "orient.txt");
  open_output(2, folder_part + "orientm.txt");
  orient = &input_reader(1);
  ByteWriter& marked = output_writer(2);
  while (!orient->at_end()) {
    const TextView name_line = orient->read_line_view();
    marked.write_line(name_line);
    // The search cannot fail, so it is made while the name line is at hand.
    const char view_digit = table.view_digit(name_line);
    const TextView mark_line = orient->read_line_view();
    // The mark line joined with the digit, written as two pieces of one
    // line; the join fails beyond the longest text.
    if (mark_line.size() >= static_cast<std::size_t>(kMaxTextBytes)) {
      const Doing why("the mark line", mark_line,
                      " and its view digit are longer than 32767 bytes");
      fail(Failure::kIllegalFunctionCall);
    }
    marked.write_text(mark_line);
    marked.write_line(TextView(&view_digit, 1));
  }

  close_all();
}

}  // namespace talven
