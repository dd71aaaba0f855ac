/*
 * Runs tables of inputs and expected results through text_shown and mtext_lines separately, so the
 * two stages of reading an MTEXT are not tested in sequence here.
 */
#include "area-image/label_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace area_image {
namespace {

// The malformed rows begin with bytes that can lead a UTF-8 sequence, and expect one Latin-1
// character per byte rather than a dropped sequence.
TEST(TextShown, SpecialCodesAndBytes) {
  const struct {
    const char* in;
    const char* out;
  } kRows[] = {
      {"B12A",             "B12A"                    },
      {"%%c50 %%d %%p1",   "\u230050 \u00b0 \u00b11" },
      {"100%%% %%uA%%u",   "100% A"                  },
      {"%%065%%66",        "AB"                      },
      {"\\U+00E9t\\U+zz",  "\u00e9t\\U+zz"           },
      {"caf\xe9",          "caf\u00e9"               }, // Latin-1
      {"caf\xc3\xa9",      "caf\u00e9"               }, // UTF-8 kept
      {"\xed\xa0\x80",     "\u00ed\u00a0\u0080"      }, // surrogate, as Latin-1
      {"\xe0\x80\xaf",     "\u00e0\u0080\u00af"      }, // overlong
      {"\xf4\x90\x80\x80", "\u00f4\u0090\u0080\u0080"}, // past U+10FFFF
      {"\xf0\x9f\x98\x80", "\U0001f600"              },
      {"a\tb\x1b",         "ab"                      },
  };
  // The input is added to the failure message because the rows share one assertion.
  for (const auto& r : kRows)
    EXPECT_EQ(r.out, text_shown(r.in)) << r.in;
}

// Two \P at the end give two empty lines, and \U+00B0 must come back undecoded.
TEST(MtextLines, PlainTextSplitAtParagraphs) {
  const struct {
    const char* in;
    std::vector<common::Text> out;
  } kRows[] = {
      {"one\\Ptwo",                      {"one", "two"}   },
      {"{\\fArial|b1;Bold} \\H2.5x;big", {"Bold big"}     },
      {"\\C1;red\\~and\\\\ \\{x\\}",     {"red and\\ {x}"}},
      {"\\S1^2;",                        {"1/2"}          },
      {"\\Lunder\\l\\P\\P",              {"under", "", ""}},
      {"\\U+00B0",                       {"\\U+00B0"}     },
  };
  for (const auto& r : kRows)
    EXPECT_EQ(r.out, mtext_lines(r.in)) << r.in;
}

}  // namespace
}  // namespace area_image
