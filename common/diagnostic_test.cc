/*
 * Checks how text is made fit for a diagnostic line, and what a thrown Stop keeps of the Doings
 * alive at the failure. The first two tests run rows of input and expected output through shown
 * and quoted_text. The last one lets stop_of run an operation that calls fail, then compares the
 * description, line and file of the Stop it caught.
 */
#include "common/diagnostic.h"

#include <gtest/gtest.h>

#include <string>

#include "common/failure.h"
#include "common/test_support.h"
#include "common/texts.h"

namespace common {
namespace {

using std::string_literals::operator""s;

TEST(Shown, ControlBytesAsHexadecimal) {
  const struct {
    // A row with a NUL needs the s suffix: made from a plain literal, its text would end at the
    // NUL.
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

TEST(QuotedText, CutToSixtyBytesWithoutSplittingACharacter) {
  // A character that the 60th byte begins or lies in goes whole.
  const Text x58(58, 'x'), x59(59, 'x'), x60(60, 'x');
  const Text e_acute = "\xc3\xa9", euro = "\xe2\x82\xac";
  // After 58 bytes the euro sign fills bytes 59 to 61, so all three go and 58 stay; e_acute there
  // ends at byte 60 and is kept.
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
  try {
    operation();
  } catch (const Stop& stop) {
    return stop;
  }
  // Reached only when operation returns normally; this description then fails the caller's
  // comparison of doing.
  return Stop{Failure::kOverflow, 0, 0, "(no failure)"};
}

TEST(Doing, TheInnermostSaysWhatTheOuterOnesWhere) {
  const Stop none = stop_of([] { fail(Failure::kOverflow); });
  EXPECT_EQ("", none.doing);
  // The inner Doing gives no line or file, so both come from the outer one, while the description
  // is the inner one's alone.
  const Stop nested = stop_of([] {
    const Doing outer("reading", "a.txt", "", 7, "the file");
    const Doing inner("the value", "", " is bad");
    fail(Failure::kOverflow);
  });
  EXPECT_EQ("the value \"\" is bad", nested.doing);
  EXPECT_EQ(7, nested.doing_line);
  EXPECT_EQ("the file", nested.doing_file);
  // Ended, a Doing says nothing more.
  const Stop after = stop_of([] {
    { const Doing gone("gone"); }
    const Doing kept("kept");
    fail(Failure::kOverflow);
  });
  EXPECT_EQ("kept", after.doing);
}

}  // namespace
}  // namespace common
