/*
 * Tests ViewTable through its two public calls: names with a view letter are noted, then digits
 * are asked for by base name. The cases cover which byte counts as the letter, that the highest
 * one wins in any order, that too short a name fails, and that entries survive growth. Each test
 * makes its own table, so nothing noted in one is seen in another.
 */
#include "talven/view_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/test_support.h"
#include "common/texts.h"

namespace talven {
namespace {

using common::Failure;
using common::failure_of;
using common::Text;

TEST(ViewTable, DigitOfTheHighestView) {
  // A digit is asked for by base name, so "picq.jpg" gives 0 although it was noted: its entry
  // stands under "pic.jpg". Byte 0xED is "m" with the top bit set and must not pass for a view
  // letter. The name with zero bytes needs its explicit length, or it would end at the first of
  // them.
  const struct {
    const char* case_name;
    std::vector<Text> names;  // noted in this order
    std::vector<std::pair<Text, char>> digits;
  } kRows[] = {
      {"highest letter kept, in any order",
       {"picn.jpg", "picq.jpg", "picm.jpg", "picp.jpg"},
       {{"pic.jpg", '5'}, {"picq.jpg", '0'}}                    },
      {"m is 1 and u is 9",
       {"am.jpg", "bu.jpg"},
       {{"a.jpg", '1'}, {"b.jpg", '9'}}                         },
      {"only the bytes m to u are views",
       {"al.jpg", "bv.jpg", "cM.jpg", "dU.jpg", "e\xed.jpg"},
       {{"a.jpg", '0'},
        {"b.jpg", '0'},
        {"c.jpg", '0'},
        {"e.jpg", '0'},
        {"al.jpg", '0'}}                                        },
      {"a base both a picture and a view",
       {"dog.jpg", "dogm.jpg", "dogmn.jpg"},
       {{"dog.jpg", '1'}, {"dogm.jpg", '2'}, {"dogmn.jpg", '0'}}},
      {"a name of exactly five characters",
       {"t.jpg"},
       {{".jpg", '8'}, {"t.jpg", '0'}}                          },
      {"the letter stands 4 bytes from the end, whatever they are",
       {"xo1234", Text("yr\0\0\0\0", 6)},
       {{"x1234", '3'}, {Text("y\0\0\0\0", 5), '6'}}            },
      {"names are compared byte for byte",
       {"longer_base_name_of_a_grave_00017s.jpg"},
       {{"longer_base_name_of_a_grave_00017.jpg", '7'},
        {"longer_base_name_of_a_grave_00017.JPG", '0'},
        {"longer_base_name_of_a_grave_00071.jpg", '0'}}         },
  };
  // A fresh table for each row, as several rows share base names such as "a.jpg".
  for (const auto& r : kRows) {
    ViewTable table;
    for (const Text& name : r.names)
      table.note_name(name);
    for (const auto& [name, digit] : r.digits) {
      EXPECT_EQ(digit, table.view_digit(name)) << r.case_name << ": " << name;
    }
  }
}

// A digit asked for between notes sees every note made before it.
TEST(ViewTable, DigitSeesEveryNoteBeforeIt) {
  // One table for all steps: "p" raises the digit to 4, the lower "n" leaves it there, and "m"
  // after "u" leaves 9.
  ViewTable table;
  const struct {
    const char* name;
    char digit;  // of "dog.jpg" after the note
  } kSteps[] = {
      {"dogm.jpg", '1'},
      {"dogp.jpg", '4'},
      {"dogn.jpg", '4'},
      {"dogu.jpg", '9'},
      {"dogm.jpg", '9'},
  };
  for (const auto& step : kSteps) {
    table.note_name(step.name);
    EXPECT_EQ(step.digit, table.view_digit("dog.jpg")) << step.name;
  }
}

TEST(ViewTable, NameShorterThanFiveBytesFails) {
  ViewTable table;
  // The lengths are 0, 1, 4 and 4; "m" and "mjpg" fail although they hold a view letter.
  for (const Text name : {"", "m", ".jpg", "mjpg"}) {
    EXPECT_EQ(Failure::kIllegalFunctionCall,
              failure_of([&] { table.note_name(name); }))
        << name;
  }
  // Asking has no shortest length, unlike noting: an empty name is simply not found.
  EXPECT_EQ('0', table.view_digit(""));
}

TEST(ViewTable, GrowsPastAnyFixedSize) {
  // Far more base names than the 5001 of a fixed table, short and long
  // (every 4999th some thousands of bytes), noted in many rounds of growth;
  // each one's letter is kept through all of them.
  constexpr int kBases = 200000;
  // The number makes each base name different. The long ones run from about 20000 to 40000 bytes,
  // so their lengths need both length bytes yet stay below the limit of 65535.
  const auto base = [](int i) {
    return "b" + std::to_string(i) + (i % 3 == 0 ? "_grave_row_17" : "") +
           (i % 4999 == 0 ? Text(static_cast<std::size_t>(20000 + i / 10), 'x')
                          : Text()) +
           ".jpg";
  };
  // Puts the letter before the last four bytes, where note_name looks for it: "b1.jpg" with "n"
  // becomes "b1n.jpg".
  const auto with_letter = [](const Text& b, char letter) {
    return b.substr(0, b.size() - 4) + letter + b.substr(b.size() - 4);
  };
  // The table starts with 16 places and doubles when more than half are in use, so 200000 entries
  // take it to 524288 places in fifteen rounds.
  ViewTable table;
  for (int i = 0; i < kBases; ++i) {
    const Text b = base(i);
    table.note_name(with_letter(b, static_cast<char>('m' + i % 9)));
    if (i % 2 == 0) table.note_name(with_letter(b, 'm'));  // lower: no change
  }
  // Asked only after the last note, so each entry is looked up in the fully grown table. For i = 4
  // the letter was "q" and the digit is 5.
  for (int i = 0; i < kBases; ++i) {
    const char expected = static_cast<char>('1' + i % 9);
    ASSERT_EQ(expected, table.view_digit(base(i))) << base(i);
  }
  // The first base name past those noted, which must still end at a free place.
  EXPECT_EQ('0', table.view_digit(base(kBases)));
}

}  // namespace
}  // namespace talven
