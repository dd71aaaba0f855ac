// A small program for the terminal tests, run inside tmux:
//   probe ask     asks a text, a whole number and a real, prints what it got
//   probe slow    works for a moment, then asks a text (keys typed meanwhile)
//   probe fail    a banner, then a failure report (a file that is missing)
//   probe scroll  40 numbered lines, then the same failure
//   probe fill    texts that fill the rest of a row exactly, or by one more
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/files.h"
#include "common/number_text.h"
#include "common/numbers.h"
#include "common/prompts.h"
#include "common/terminal.h"
#include "common/texts.h"

namespace {

std::string_view g_mode;

void ask() {
  const common::Text text = common::ask_text("Text ");
  const common::Whole whole = common::ask_whole("Whole ");
  const common::Real real = common::ask_real("Real ");
  common::print_line("text [" + text + "]");
  common::print_line("whole" + common::whole_number_text(whole));
  common::print_line("real" + common::number_text(real));
}

void run() {
  if (g_mode == "ask") {
    ask();
  } else if (g_mode == "slow") {
    common::print_line("working");
    common::terminal::pause_milliseconds(1500);
    common::print_line("text [" + common::ask_text("Text ") + "]");
  } else if (g_mode == "fail" || g_mode == "scroll") {
    common::print_line("");
    common::print_text("PROBE  Version ");
    common::print_line("1.0");
    for (int i = 1; g_mode == "scroll" && i <= 40; ++i) {
      common::print_line("line " + std::to_string(i));
    }
    common::open_input(1, "missing.txt");
  } else if (g_mode == "fill") {
    common::print_text("abc");
    common::print_text(std::string(77, 'x'));  // ends in column 80
    common::print_line("qqq");                 // after the pending wrap
    common::print_text("abc");
    common::print_line(std::string(78, 'y'));  // one more: a row of its own
    common::print_line(std::string(80, 'w'));  // a full row, then its line end
    common::print_line(std::string(100, 'z'));
    common::print_line("end");
  }
}

}  // namespace

int main(int argc, char** argv) {
  g_mode = argc > 1 ? argv[1] : "ask";
  return common::run_program("probe", "PROBE   ", run);
}
