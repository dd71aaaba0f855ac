/*
 * Tests how diagnostic text is escaped, quoted and printed, and what a failure keeps of the Doings
 * alive around it. The printing tests redirect descriptor 2 to a temporary file and compare its
 * bytes. The Doing tests run a small failing operation, catch its Stop and check it through
 * described_doing. The gathered lines of a whole run are not exercised here.
 */
#include "common/diagnostic.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/failure.h"
#include "common/test_support.h"
#include "common/texts.h"

namespace common {
namespace {

using std::string_literals::operator""s;

TEST(Shown, ControlBytesAsHexadecimal) {
  const struct {
    // Holds its own length, so with the s suffix the row with a NUL in the middle keeps the bytes
    // after it.
    Text in;
    const char* out;
  } kRows[] = {
      {"plain \xa3 text",       "plain \xa3 text"        },
      {"\x1b[2J\r\n\t"s,        "\\x1B[2J\\x0D\\x0A\\x09"},
      {"a\0b\x7f\x1f "s,        "a\\x00b\\x7F\\x1F "     },
      {"\\x41 stays as it is"s, "\\x41 stays as it is"   },
  };
  for (const auto& r : kRows)
    EXPECT_EQ(r.out, shown(r.in)) << r.out;
}

// What `print` writes on standard error, which goes to a file meanwhile.
template <typename Print>
Text error_output(Print print) {
  const TempFolder folder;
  const std::string path = folder / "errors";
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Keeps the real standard error open under another number, so it can be put back after print.
  const int saved = ::dup(2);
  ::dup2(file, 2);
  // Must return normally, since the steps that restore descriptor 2 simply follow it.
  print();
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  return file_bytes(path);
}

TEST(PrintError, ProgramFileLineAndTheWholeLineShown) {
  EXPECT_EQ("tovriga: b.png: not an image\n", error_output([] {
              print_error("tovriga", "b.png", "not an image");
            }));
  // The line feed inside the message comes out as \x0A; only the one print_error adds ends the
  // line.
  EXPECT_EQ("mapview: map\\x1B.txt:12: no area line\\x0A\n", error_output([] {
              print_error("mapview", "map\x1b.txt", 12, "no area line\n");
            }));
  EXPECT_EQ("gravesite: out of memory\n",
            error_output([] { print_error("gravesite", "out of memory"); }));
  // With an empty file name the line number 3 is left out as well.
  EXPECT_EQ("gravesite: a: b\n",
            error_output([] { print_error("gravesite", "", 3, "a: b"); }));
}

TEST(DescribeErrno, FullDiskSaidPlainlyOthersAsTheLibrarySays) {
  EXPECT_EQ("no space left on the device", describe_errno(ENOSPC));
  // Compared with the library's own answer, so the test does not depend on its wording.
  EXPECT_EQ(std::strerror(ENOENT), describe_errno(ENOENT));
}

TEST(QuotedText, CutToSixtyBytesWithoutSplittingACharacter) {
  // A character that the 60th byte begins or lies in goes whole.
  const Text x58(58, 'x'), x59(59, 'x'), x60(60, 'x');
  // Two and three bytes long: after 58 letters the first ends exactly at byte 60 and stays, while
  // the second would need byte 61 and is dropped whole.
  const Text e_acute = "\xc3\xa9", euro = "\xe2\x82\xac";
  const struct {
    Text in;
    Text out;
  } kRows[] = {
      {"",            "\"\""                     },
      {x60,           "\"" + x60 + "\""          },
      {x60 + "y",     "\"" + x60 + "\"..."       },
      {x59 + e_acute, "\"" + x59 + "\"..."       },
      {x58 + e_acute, "\"" + x58 + e_acute + "\""},
      {x58 + euro,    "\"" + x58 + "\"..."       },
  };
  for (const auto& r : kRows)
    EXPECT_EQ(r.out, quoted_text(r.in)) << r.out;
}

// What `fail` keeps of the Doings alive when it is called.
Stop stop_of(void (*operation)()) {
  // The operation is a plain function pointer, so the lambdas passed in cannot capture anything.
  try {
    operation();
  } catch (const Stop& stop) {
    return stop;
  }
  // Reached only when the operation returned without failing; the odd text then makes the
  // comparison fail visibly.
  return Stop{Failure::kOverflow, 0, 0, "(no failure)"};
}

TEST(Doing, TheInnermostSaysWhatTheOuterOnesWhere) {
  const Stop none = stop_of([] { fail(Failure::kOverflow); });
  EXPECT_EQ("", described_doing(none));
  const Stop nested = stop_of([] {
    const Doing outer("reading", "a.txt", "", 7, "the file");
    // Gives neither line nor file, so both must come from the outer Doing. Its empty subject still
    // counts as given and prints as two quotes.
    const Doing inner("the value", "", " is bad");
    fail(Failure::kOverflow);
  });
  EXPECT_EQ("the value \"\" is bad", described_doing(nested));
  EXPECT_EQ(7, nested.doing_line);
  EXPECT_EQ("the file", nested.doing_file);
  // Ended, a Doing says nothing more.
  const Stop after = stop_of([] {
    { const Doing gone("gone"); }
    // The Doing before it has already unlinked itself, so this one has no outer Doing.
    const Doing kept("kept");
    fail(Failure::kOverflow);
  });
  EXPECT_EQ("kept", described_doing(after));
  // The texts are copied when the failure comes: the label is gone once the
  // failure reaches its catch.
  const Stop copied = stop_of([] {
    // 71 bytes long, so the quoted form keeps the C and 59 nines.
    const Text label = "C" + Text(70, '9');
    const Doing doing("the label", label);
    fail(Failure::kOverflow);
  });
  EXPECT_EQ("the label \"C" + Text(59, '9') + "\"...", described_doing(copied));
}

}  // namespace
}  // namespace common
