/*
 * Checks the number parse from the bare prefix up to numbers read from a file. Tables pair a text
 * with the value, length or failure expected; failure_of turns a failure into a value that can be
 * compared, with an empty optional for success. Doubles go through same_double, which tells the
 * two zeros apart. One test compares random decimal texts with strtold instead of a table. The
 * field test writes its bytes through FieldFile, which opens them as file 1 for read_number_field
 * and cleans up after each row.
 */
#include "common/number_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/reader.h"
#include "common/test_support.h"

namespace common {
namespace {

// Values compare bit for bit, so that -0 and +0 differ.
::testing::AssertionResult same_double(double expected, double actual) {
  // The == alone holds for -0 and +0, so the sign bits are compared as well.
  if (expected == actual && std::signbit(expected) == std::signbit(actual)) {
    return ::testing::AssertionSuccess();
  }
  char text[80];
  // 17 significant digits are enough to print two different doubles differently, so a mismatch in
  // the last bit still shows.
  std::snprintf(text, sizeof text, "expected %.17g, got %.17g", expected,
                actual);
  return ::testing::AssertionFailure() << text;
}

TEST(ParseNumber, Values) {
  const struct {
    const char* text;
    double value;
    // Counts from the start of the text, skipped blanks included. In "12 x" it is 3, since the
    // blank is ignored inside the number and the x ends it. In "12E" it is 2, because no sign or
    // digit follows the E and it is given back, while in "1E+" the sign is enough to take all 3.
    // After "&" digits a blank does end the number, so "&H1F x" takes 4.
    std::size_t length;
  } kRows[] = {
      {"",                                            0,                        0 },
      {"  12",                                        12,                       4 },
      {"\t\n7",                                       7,                        3 },
      {"1 2 3",                                       123,                      5 },
      {"- 5",                                         -5,                       3 },
      {"1\t.\r\n5",                                   1.5,                      6 },
      {"+.5",                                         0.5,                      3 },
      {"5.",                                          5,                        2 },
      {"007.50",                                      7.5,                      6 },
      {"1e3",                                         1000,                     3 },
      {"1D3",                                         1000,                     3 },
      {"1 E - 3",                                     0.001,                    7 },
      {"12E",                                         12,                       2 },
      {"12EX",                                        12,                       2 },
      {"12 x",                                        12,                       3 },
      {"1E+",                                         1,                        3 },
      {"1.2.3",                                       1.2,                      3 },
      {"+-5",                                         0,                        1 },
      {"12abc",                                       12,                       2 },
      {"-",                                           0,                        1 },
      {".",                                           0,                        1 },
      {"abc",                                         0,                        0 },
      {"E5",                                          0,                        0 },
      {"  ",                                          0,                        2 },
      {"-0",                                          0,                        2 },
      {"-0.0E-999",                                   0,                        9 },
      {"0E999",                                       0,                        5 },
      {".05",                                         0.05,                     3 },
      {"1E-400",                                      0,                        6 },
      {"-1E-400",                                     -0.0,                     7 },
      {"1E-300",                                      1e-300,                   6 },
      {"4.9E-324",                                    4.9e-324,                 8 },
      {"2E-324",                                      0,                        6 },
      {"1.7976931348623157E308",                      1.7976931348623157e308,   22},
      {"1E00000000000000000000000000000000000000002", 100,                      43},
 // 18 significant digits make the value; later ones only its size.
      {"123456789012345678",                          123456789012345678.0,     18},
      {"1234567890123456789999",                      1234567890123456780000.0, 22},
      {"0.0000123456789012345678999",                 0.0000123456789012345678, 27},
 // 9007199254740993 is exactly between two doubles; its 19th digit
  // and on do not count, so it rounds to even, where a full-precision
  // parse goes up.
      {"9007199254740993.00001",                      9007199254740992.0,       22},
      {"&H1F",                                        31,                       4 },
      {"&h1f",                                        31,                       4 },
      {"&O17",                                        15,                       4 },
      {"&o17",                                        15,                       4 },
      {"&17",                                         15,                       3 },
      {"&178",                                        15,                       3 },
      {"&H1F x",                                      31,                       4 },
      {"&HFFFF",                                      -1,                       6 },
      {"&H8000",                                      -32768,                   6 },
      {"&H7FFF",                                      32767,                    6 },
      {"&H10000",                                     65536,                    7 },
      {"&HFFFFFFFF",                                  -1,                       10},
      {"&H80000000",                                  -2147483648.0,            10},
      {"&H00000000000000FF",                          255,                      18},
      {"&",                                           0,                        1 },
      {"&H",                                          0,                        2 },
      {"&8",                                          0,                        1 },
      {"&B",                                          0,                        1 },
      {"&H 1",                                        0,                        2 },
  };
  for (const auto& r : kRows) {
    const ParsedNumber parsed = parse_number_prefix(r.text);
    EXPECT_TRUE(same_double(r.value, parsed.value)) << r.text;
    EXPECT_EQ(r.length, parsed.length) << r.text;
  }
}

// A "%" or "&" mark needs a plain number: "12.0%" fails for its point although 12 is in range, and
// "%" and "-%" fail for want of a digit. "&HFFFF%" passes because its value is already -1 when the
// mark is checked. In "12E%" and "&H1F %" the parse ends before the mark, which is never looked
// at.
TEST(ParseNumber, TypeMarks) {
  const struct {
    const char* text;
    double value;  // when it does not fail
    std::size_t length;
    std::optional<Failure> failure;
  } kRows[] = {
      {"12%",          12,            3,  {}                    },
      {"12#",          12,            3,  {}                    },
      {"12.5!",        12.5,          5,  {}                    },
      {"1 2 %x",       12,            5,  {}                    },
      {"-32768%",      -32768,        7,  {}                    },
      {"40000&",       40000,         6,  {}                    },
      {"-2147483648&", -2147483648.0, 12, {}                    },
      {"&HFFFF%",      -1,            7,  {}                    },
      {"&H10000&",     65536,         8,  {}                    },
      {"#",            0,             1,  {}                    },
      {"12E%",         12,            2,  {}                    },
      {"&H1F %",       31,            4,  {}                    },
      {"12.5%",        0,             0,  Failure::kTypeMismatch},
      {"12.0%",        0,             0,  Failure::kTypeMismatch},
      {"12.%",         0,             0,  Failure::kTypeMismatch},
      {"1E2%",         0,             0,  Failure::kTypeMismatch},
      {"40000%",       0,             0,  Failure::kTypeMismatch},
      {"32768%",       0,             0,  Failure::kTypeMismatch},
      {"2147483648&",  0,             0,  Failure::kTypeMismatch},
      {"1.5&",         0,             0,  Failure::kTypeMismatch},
      {"%",            0,             0,  Failure::kTypeMismatch},
      {"  &",          0,             3,  {}                    },
      {"-%",           0,             0,  Failure::kTypeMismatch},
      {"&H%",          0,             0,  Failure::kTypeMismatch},
      {"&H10000%",     0,             0,  Failure::kTypeMismatch},
  };
  for (const auto& r : kRows) {
    ParsedNumber parsed{};
    EXPECT_EQ(r.failure,
              failure_of([&] { parsed = parse_number_prefix(r.text); }))
        << r.text;
    // A failing parse returns nothing, so `parsed` still holds its zeros and there is no value or
    // length to compare.
    if (r.failure) continue;
    EXPECT_TRUE(same_double(r.value, parsed.value)) << r.text;
    EXPECT_EQ(r.length, parsed.length) << r.text;
  }
}

// The rows reach the failure by different ways. "1E400" is refused by its size before any scaling,
// whereas "1.7976931348623159E308" passes that check (17 + 292 - 1 = 308) and fails only once
// rounding to double gives infinity. The very long exponent is held at its limit while it is read,
// so it cannot wrap. "&O77777777777" is 33 one bits, one more than fit.
TEST(ParseNumber, Overflow) {
  for (const char* text :
       {"1E400", "-1E400", "1.7976931348623159E308", "1E+99999999999999999",
        "&H100000000", "&O77777777777"}) {
    EXPECT_EQ(Failure::kOverflow, failure_of([&] { (void)parse_number(text); }))
        << text;
  }
}

TEST(ParseNumber, LooksAt255BytesFromTheNumber) {
  // The window starts after the leading blanks and, for "&" numbers, after
  // the prefix; what lies beyond it is as if the text ended there.
  const std::string digits(300, '1');
  // The number starts at index 2, so the window ends at 257, before the mark. The first 18 digits
  // make the mantissa and the other 237 in the window each add one to the scale, hence e237.
  ParsedNumber parsed = parse_number_prefix("  " + digits + "%");
  EXPECT_EQ(257u, parsed.length);
  EXPECT_TRUE(same_double(111111111111111111e237, parsed.value));

  // 10^309 would overflow; only its first 255 digits count.
  EXPECT_TRUE(same_double(1e254, parse_number("1" + std::string(309, '0'))));

  // The digits fill the window exactly, so the mark behind them is left for the caller.
  parsed = parse_number_prefix(std::string(255, '1') + "%");
  EXPECT_EQ(255u, parsed.length);

  // Ignored blanks use up the window too: the 2 at index 254 is the last byte inside it, and the
  // mark at 255 is outside.
  parsed = parse_number_prefix("1" + std::string(253, ' ') + "2%");
  EXPECT_EQ(255u, parsed.length);
  EXPECT_TRUE(same_double(12, parsed.value));

  // One blank more pushes the 2 to index 255, out of the window, and only the 1 is left.
  parsed = parse_number_prefix("1" + std::string(254, ' ') + "2");
  EXPECT_TRUE(same_double(1, parsed.value));

  // The window runs from index 2 to 256, so the 1 is its last byte and the F is cut off. Leading
  // zeros count as looked at even though they add nothing to the value.
  parsed = parse_number_prefix("&H" + std::string(254, '0') + "1F");
  EXPECT_EQ(257u, parsed.length);
  EXPECT_TRUE(same_double(1, parsed.value));
}

// The value is the exact M * 10^k rounded to 64 bits, then to double;
// strtold rounds exactly to 64 bits, so it serves as the yardstick here,
// across the powers of ten that are not exact in 64 bits.
TEST(ParseNumber, LargePowersMatchExactRounding) {
  // The fixed seed repeats the same engine output on each run, so a text that fails can be met
  // again.
  std::mt19937_64 random(20240611);
  // No more than 18 digits: the parse ignores the value of later ones, while strtold would use
  // them and the two could differ.
  std::uniform_int_distribution<int> digit_count(1, 18);
  // A leading digit other than zero keeps the value non-zero and makes `count` the number of
  // significant digits.
  std::uniform_int_distribution<int> first_digit(1, 9);
  std::uniform_int_distribution<int> digit(0, 9);
  // Wide enough to pass both ends of the double range, so results that round to zero and results
  // that overflow are met as well as ordinary ones.
  std::uniform_int_distribution<int> exponent(-360, 330);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int count = digit_count(random);
    for (int d = 0; d < count; ++d) {
      text += static_cast<char>('0' +
                                (d == 0 ? first_digit(random) : digit(random)));
    }
    text += "E" + std::to_string(exponent(random));
    const long double exact = std::strtold(text.c_str(), nullptr);
    // Rounds in the same two steps as scale_decimal. Going straight from the text to double would
    // round once, which can differ in the last bit.
    const double expected = static_cast<double>(exact);
    if (std::isinf(expected)) {
      EXPECT_EQ(Failure::kOverflow,
                failure_of([&] { (void)parse_number(text); }))
          << text;
    } else {
      EXPECT_TRUE(same_double(expected, parse_number(text))) << text;
    }
  }
}

TEST(ParseReal, StoresWhatTheParseGives) {
  // Rounded once, to nearest, ties to even: 16777217 lies midway.
  EXPECT_EQ(16777216.0f, parse_real("16777217"));
  // The x ends the number, and parse_real ignores what follows it.
  EXPECT_EQ(640.0f, parse_real(" 640 x 480"));
  EXPECT_EQ(0.1f, parse_real("0.1"));
  // This text lies slightly above the largest real but rounds down to it; with a 6 as last digit,
  // below, it is past the midpoint and overflows.
  EXPECT_EQ(std::numeric_limits<Real>::max(), parse_real("3.4028235E38"));
  // The first two fit in a double and fail only when stored into a real; the last already fails in
  // the parse.
  for (const char* text : {"3.4028236E38", "-1E39", "1E400"}) {
    EXPECT_EQ(Failure::kOverflow, failure_of([&] { (void)parse_real(text); }))
        << text;
  }
  EXPECT_EQ(Failure::kTypeMismatch,
            failure_of([] { (void)parse_real("1.5%"); }));
}

// A file of `bytes` open as file 1 for the test, removed afterwards.
class FieldFile {
 public:
  // The path and the file number are fixed, so only one FieldFile may live at a time.
  explicit FieldFile(const std::string& bytes)
      : path_(::testing::TempDir() + "numbers_field.txt") {
    // Binary mode, so that CR, LF and the 0x1a byte reach the file exactly as the row gives them.
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Closing flushes the bytes, which must be in the file before open_input reads it.
    std::fclose(file);
    open_input(1, path_);
  }
  ~FieldFile() {
    // Closed before it is removed, since some platforms refuse to delete an open file.
    close_all();
    std::remove(path_.c_str());
  }
  // A copy would close and remove the file while the other object still counts on it.
  FieldFile(const FieldFile&) = delete;
  FieldFile& operator=(const FieldFile&) = delete;

 private:
  std::string path_;
};

// Blanks followed by a comma end a field once, so "10  ,20" has no empty field between its
// numbers. An empty line or a field such as x reads as 0, but blanks with nothing after them are
// no field at all. The 0x1a byte ends the input before the 7; that literal is split because the 7
// would otherwise be read as another digit of the hex escape.
TEST(ReadNumberField, ReadsFieldsAndWhatEndsThem) {
  const struct {
    const char* bytes;
    std::vector<Real> values;
    Failure then;  // the failure of the read after the values
  } kRows[] = {
      {"  10\r\n20\r\n", {10, 20},    Failure::kInputPastEnd},
      {"10 20\r\n",      {10, 20},    Failure::kInputPastEnd},
      {"10,20",          {10, 20},    Failure::kInputPastEnd},
      {"10  ,20",        {10, 20},    Failure::kInputPastEnd},
      {"10 x 20",        {10, 0, 20}, Failure::kInputPastEnd},
      {"\r\n5\r\n",      {0, 5},      Failure::kInputPastEnd},
      {"   \r\n5",       {0, 5},      Failure::kInputPastEnd},
      {"abc\r\n5",       {0, 5},      Failure::kInputPastEnd},
      {"1.5e1\x1a"
       "7",       {15},
       Failure::kInputPastEnd                               },
      {"  ",             {},          Failure::kInputPastEnd},
      {"",               {},          Failure::kInputPastEnd},
      {"1E39\r\n",       {},          Failure::kOverflow    },
      {"12.5%\r\n",      {},          Failure::kTypeMismatch},
  };
  for (const auto& r : kRows) {
    FieldFile file(r.bytes);
    for (const Real value : r.values) {
      // No row expects -1, so a read that stores nothing cannot pass by chance.
      Real read = -1;
      EXPECT_EQ(std::nullopt, failure_of([&] { read = read_number_field(1); }))
          << r.bytes;
      EXPECT_EQ(value, read) << r.bytes;
    }
    // One read more than there are values; rows with an empty list expect their very first read to
    // fail.
    EXPECT_EQ(r.then, failure_of([] { (void)read_number_field(1); }))
        << r.bytes;
  }
}

// "abc" gives 0 and not nullopt, since text without a number is no failure of the parse. The
// optional keeps that 0 apart from a missing value.
TEST(ParseRealIfValid, NulloptWhereParseRealFails) {
  const struct {
    const char* text;
    std::optional<Real> real;
  } kRows[] = {
      {"12.5",  12.5F       },
      {"abc",   0           },
      {"40000", 40000       },
      {"12%",   12          },
      {"%",     std::nullopt},
      {"12.5%", std::nullopt},
      {"1E39",  std::nullopt},
      {"1E400", std::nullopt},
      {"-1E39", std::nullopt},
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.real, parse_real_if_valid(r.text)) << r.text;
  }
}

}  // namespace
}  // namespace common
