/*
 * Checks the text operations of common/texts.h at and just past their limits, comparing each
 * result with a value written out by hand or worked out separately. Several tests walk a table of
 * rows, so a further case there is one more row. A refusal is checked by running the call inside
 * failure_of, which turns a thrown Stop into its kind; a call that returns yields nothing and so
 * fails the comparison. The tests share no state and need no order.
 */
#include "common/texts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/failure.h"
#include "common/test_support.h"

namespace common {
namespace {

using std::string_view_literals::operator""sv;

TEST(TextLength, CountsEveryByte) {
  EXPECT_EQ(0, text_length(""));
  // The sv suffix keeps the length of 3; a view made from a plain literal would end at the NUL and
  // count 1.
  EXPECT_EQ(3, text_length("a\0b"sv));
  EXPECT_EQ(kMaxTextBytes, text_length(Text(kMaxTextBytes, 'x')));
  // One byte more, 32768, would turn into -32768 in the 16-bit result, so the length must be
  // refused before the cast.
  EXPECT_EQ(Failure::kOutOfStringSpace, failure_of([] {
              (void)text_length(Text(kMaxTextBytes + 1, 'x'));
            }));
}

TEST(LeftRightPart, CountsAtTheEdges) {
  const struct {
    const char* text;
    std::int16_t count;
    const char* left;
    const char* right;
  } kRows[] = {
      {"abc", 2,     "ab",  "bc" },
      {"abc", 3,     "abc", "abc"},
      {"abc", 9,     "abc", "abc"},
      {"abc", 32767, "abc", "abc"},
      {"abc", 0,     "",    ""   },
      {"",    4,     "",    ""   },
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.left, left_part(r.text, r.count)) << r.text << r.count;
    // For "abc" and 9, right_part first cuts the count to 3 and starts at 3 - 3 = 0. Without that
    // cut, 3 - 9 would wrap to a huge start.
    EXPECT_EQ(r.right, right_part(r.text, r.count)) << r.text << r.count;
  }
  // Cast to std::size_t unchecked, -1 would be a huge count and quietly give the whole text.
  EXPECT_EQ(Failure::kIllegalFunctionCall,
            failure_of([] { (void)left_part("abc", -1); }));
  EXPECT_EQ(Failure::kIllegalFunctionCall,
            failure_of([] { (void)right_part("abc", -1); }));
}

TEST(MiddlePart, StartsAndCounts) {
  const struct {
    const char* text;
    std::int16_t start;
    // Without a value the row goes to the overload with no count, so both overloads share one
    // table.
    std::optional<std::int16_t> count;
    const char* out;
  } kRows[] = {
      {"abcdef", 2,     3,            "bcd"   },
      {"abcdef", 1,     std::nullopt, "abcdef"},
      {"abcdef", 4,     std::nullopt, "def"   },
      {"abcdef", 5,     9,            "ef"    },
      {"abcdef", 6,     1,            "f"     },
      {"abcdef", 7,     1,            ""      }, // one past the end
      {"abcdef", 7,     std::nullopt, ""      },
      {"abcdef", 3,     0,            ""      },
      {"abcdef", 32767, 32767,        ""      }, // no wrap of start + count
      {"",       1,     std::nullopt, ""      },
  };
  for (const auto& r : kRows) {
    const Text out = r.count ? middle_part(r.text, r.start, *r.count)
                             : middle_part(r.text, r.start);
    // Start 5 with count 9 becomes offset 4, and substr cuts the count to the two bytes left,
    // "ef". Start 7 is offset 6, equal to the length, and returns the empty text before substr is
    // reached.
    EXPECT_EQ(r.out, out) << r.text << " " << r.start;
  }
  // The row 9, -1 fixes the order of the tests: a start beyond "abc" alone gives the empty text,
  // but the negative count is refused before the start is looked at.
  const struct {
    std::int16_t start;
    std::optional<std::int16_t> count;
  } kFailing[] = {
      {0,  std::nullopt},
      {-5, std::nullopt},
      {0,  1           },
      {1,  -1          },
      {9,  -1          }
  };
  for (const auto& f : kFailing) {
    EXPECT_EQ(Failure::kIllegalFunctionCall, failure_of([&] {
                (void)(f.count ? middle_part("abc", f.start, *f.count)
                               : middle_part("abc", f.start));
              }))
        << f.start;
  }
}

TEST(CharCode, BytesAreUnsigned) {
  EXPECT_EQ(65, char_code("AB"));
  // Where char is signed this byte is -93; going through unsigned char makes it 163.
  EXPECT_EQ(163, char_code("\xa3"));
  EXPECT_EQ(255, char_code("\xff"));
  // A text of one NUL byte is not empty. Without sv it would be, and the call would fail as the
  // next one does.
  EXPECT_EQ(0, char_code("\0"sv));
  EXPECT_EQ(Failure::kIllegalFunctionCall,
            failure_of([] { (void)char_code(""); }));
}

TEST(CharText, OneByteOfEachCode) {
  for (int code = 0; code <= 255; ++code) {
    const Text text = char_text(static_cast<std::int16_t>(code));
    ASSERT_EQ(1u, text.size());
    EXPECT_EQ(code, char_code(text));
  }
  // Without the range check, -1 would be cut to byte 255 and 256 to byte 0.
  for (const int n : {-1, 256, -32768, 32767}) {
    const auto code = static_cast<std::int16_t>(n);
    EXPECT_EQ(Failure::kIllegalFunctionCall,
              failure_of([=] { (void)char_text(code); }))
        << code;
  }
}

TEST(CaseChange, OnlyAsciiLetters) {
  // The length 16 is given so that the last NUL counts. The bytes @ [ ` { lie directly outside the
  // two letter ranges, and 0xc4 and 0xe4 differ by 32 as a letter pair does, yet must stay.
  const Text mixed("Az@[`{09 .\x80\xa3\xc4\xe4\xff\0", 16);
  EXPECT_EQ(Text("az@[`{09 .\x80\xa3\xc4\xe4\xff\0", 16), lower_case(mixed));
  EXPECT_EQ(Text("AZ@[`{09 .\x80\xa3\xc4\xe4\xff\0", 16), upper_case(mixed));
  EXPECT_EQ("north", lower_case("NoRtH"));
  EXPECT_EQ("", upper_case(""));
  // Longer than the 16 bytes to come, so leftovers would show if the target were not cut to size.
  Text into = "a longer text that was there before";
  lower_case(mixed, into);
  EXPECT_EQ(lower_case(mixed), into);
  lower_case("", into);
  EXPECT_EQ("", into);
}

// Every byte value, at every place of texts of 1 to 23 bytes.
TEST(CaseChange, EveryByteAtEveryPlace) {
  Text all_bytes;
  for (int code = 0; code <= 255; ++code)
    all_bytes += static_cast<char>(code);
  for (std::size_t length = 1; length <= 23; ++length) {
    for (std::size_t from = 0; from + length <= all_bytes.size(); ++from) {
      const TextView text = TextView(all_bytes).substr(from, length);
      const Text lowered = lower_case(text);
      const Text raised = upper_case(text);
      // The sizes must hold before the loop below indexes both results.
      ASSERT_EQ(length, lowered.size());
      ASSERT_EQ(length, raised.size());
      for (std::size_t i = 0; i < length; ++i) {
        // The expected bytes come from plain arithmetic on 0 to 255, not from lower_byte or
        // upper_byte, so an error there cannot hide itself.
        const auto code = static_cast<int>(static_cast<unsigned char>(text[i]));
        const bool upper = code >= 'A' && code <= 'Z';
        const bool lower = code >= 'a' && code <= 'z';
        ASSERT_EQ(static_cast<char>(upper ? code + 32 : code), lowered[i])
            << "byte " << code << " of " << length;
        ASSERT_EQ(static_cast<char>(lower ? code - 32 : code), raised[i])
            << "byte " << code << " of " << length;
      }
    }
  }
}

TEST(HexDigits, ValueAndDigitBothWays) {
  for (unsigned value = 0; value < 16; ++value) {
    const char digit = hex_digit(value);
    EXPECT_EQ(static_cast<int>(value), hex_value(digit)) << digit;
    EXPECT_EQ(static_cast<int>(value), hex_value(lower_byte(digit))) << digit;
  }
  EXPECT_EQ('F', hex_digit(0x3Fu));  // the low four bits only
  // These are the neighbours of the three digit ranges, such as / before 0 and : after 9, then
  // 0xff and NUL.
  for (const char byte : "/:@G`g\xff\x00"sv)
    EXPECT_EQ(-1, hex_value(byte)) << static_cast<int>(byte);
}

TEST(AppendDigits, NoLeadingZeros) {
  const struct {
    std::uint64_t value;
    const char* text;
  } kRows[] = {
      {0,                     "0"                   },
      {7,                     "7"                   },
      {10,                    "10"                  },
      {163,                   "163"                 },
      {9999999999,            "9999999999"          },
      {10000000000,           "10000000000"         },
      {18446744073709551615u, "18446744073709551615"},
  };
  // The last row has 20 digits and fills the buffer in append_digits. Counting them must stop at
  // 20, since the next power of ten does not fit 64 bits.
  for (const auto& r : kRows) {
    // The leading "x" shows that the digits are appended and do not replace what is there.
    Text out = "x";
    append_digits(out, r.value);
    EXPECT_EQ(std::string("x") + r.text, out) << r.value;
  }
}

TEST(LowersTo, AsLowerCaseWouldGiveIt) {
  const struct {
    // Views, not char pointers, so that the row with a NUL inside keeps its full length.
    TextView text;
    TextView lower;
    bool lowers;
  } kRows[] = {
      {".JPG",             ".jpg",          true },
      {".jPg",             ".jpg",          true },
      {".jpg",             ".jpg",          true },
      {".jp",              ".jpg",          false},
      {".jpgx",            ".jpg",          false},
      {"JPEG IMAGE IS",    "jpeg image is", true },
      {"jpeg\x0cimage is", "jpeg image is", false}, // byte 12 is no blank
      {"jpeg\0image is"sv, "jpeg image is", false},
      {".jpG",             ".JPG",          false}, // nothing lowers to "J"
      {"\xc4",             "\xe4",          false}, // bytes 128 to 255 stay
      {"[@`{",             "[@`{",          true },
      {"{",                "[",             false},
      {"",                 "",              true },
 // A difference at either end or in between, in texts long and short.
      {"JPEG IMAGE IS",    "jpeg image iz", false},
      {"JPEG IMAGE IS",    "jpeg imagE is", false},
      {"JPEG IMAGE IS",    "kpeg image is", false},
      {"ABCDEFGH",         "abcdefgh",      true },
      {"ABCDEFGH",         "abcdefgi",      false},
      {"AB\xc3XY",         "abcxy",         false}, // 0xc3 is "C" + 128
      {"ABCDE",            "abcde",         true },
      {"ABCDE",            "abdde",         false},
      {"ABCDE",            "abcdf",         false},
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.lowers, lowers_to(r.text, r.lower)) << r.text;
    // Ties the same row to lower_case. Merely setting bit 32 in each byte would fail here: it
    // turns @ into ` and NUL into a blank.
    EXPECT_EQ(lower_case(r.text) == r.lower, r.lowers) << r.text;
  }
}

TEST(Join, UpToTheTextLimit) {
  EXPECT_EQ("abcd", join("ab", "cd"));
  EXPECT_EQ(Text("a\0b", 3), join("a\0"sv, "b"));
  // 32000 + 767 is exactly 32767, the longest text; 768 is one too many.
  EXPECT_EQ(kMaxTextBytes, text_length(join(Text(32000, 'x'), Text(767, 'y'))));
  EXPECT_EQ(Failure::kIllegalFunctionCall,
            failure_of([] { (void)join(Text(32000, 'x'), Text(768, 'y')); }));
  // In place, the same limit; a refused join leaves the text as it was.
  Text text(32000, 'x');
  append_joined(text, Text(767, 'y'));
  EXPECT_EQ(kMaxTextBytes, text_length(text));
  EXPECT_EQ(Failure::kIllegalFunctionCall,
            failure_of([&] { append_joined(text, "z"); }));
  // The length is tested before anything is appended, so the refusal changes nothing.
  EXPECT_EQ(kMaxTextBytes, text_length(text));
}

TEST(CompareTexts, ByteOrderThenLength) {
  const struct {
    TextView first;
    TextView second;
    int sign;
  } kRows[] = {
      {"",     "",     0 },
      {"",     "a",    -1},
      {"",     "\0"sv, -1},
      {"abc",  "abc ", -1}, // a trailing blank counts
      {"B",    "a",    -1}, // no case folding
      {"Z",    "a",    -1},
      {"abd",  "abc",  1 },
      {"\x7f", "\x80", -1}, // bytes compare as unsigned values
      {"\xa3", "zzz",  1 },
      {"EOF",  "EOF",  0 },
  };
  for (const auto& r : kRows) {
    const int order = compare_texts(r.first, r.second);
    // Only the sign of the order is promised, so it is reduced to -1, 0 or 1 before comparing.
    EXPECT_EQ(r.sign, (order > 0) - (order < 0)) << r.first << "|" << r.second;
    // Swapping the texts must flip the sign, which tests each row from both sides.
    const int reverse = compare_texts(r.second, r.first);
    EXPECT_EQ(-r.sign, (reverse > 0) - (reverse < 0)) << r.first;
  }
}

TEST(Utf8Length, WellFormedSequencesOnly) {
  const struct {
    TextView text;
    std::size_t length;
  } kRows[] = {
      {"a",                1},
      {"\xc3\xa9",         2},
      {"\xe2\x8c\x80",     3},
      {"\xf0\x9f\x98\x80", 4},
      {"\xc3",             0}, // cut short
      {"\xc3\x41",         0},
      {"\xc1\xbf",         0}, // overlong
      {"\xe0\x80\xaf",     0},
      {"\xf0\x80\x80\xaf", 0},
      {"\xed\xa0\x80",     0}, // surrogate
      {"\xf4\x90\x80\x80", 0}, // past U+10FFFF
      {"\x80",             0},
  };
  // A lone 0xc3 asks for two bytes and is refused before the second is read. After 0xe0 the second
  // byte must be at least 0xa0, after 0xed at most 0x9f and after 0xf4 at most 0x8f, so those rows
  // fail on their second byte.
  for (const auto& r : kRows)
    EXPECT_EQ(r.length, utf8_length(r.text, 0)) << r.text;
}

}  // namespace
}  // namespace common
