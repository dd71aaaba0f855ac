#include "common/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/files.h"
#include "common/test_support.h"

namespace common {
namespace {

// Values compare bit for bit, so that -0 and +0 differ.
::testing::AssertionResult same_double(double expected, double actual) {
  if (expected == actual && std::signbit(expected) == std::signbit(actual)) {
    return ::testing::AssertionSuccess();
  }
  char text[80];
  std::snprintf(text, sizeof text, "expected %.17g, got %.17g", expected,
                actual);
  return ::testing::AssertionFailure() << text;
}

TEST(ParseNumber, Values) {
  const struct {
    const char* text;
    double value;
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
    if (r.failure) continue;
    EXPECT_TRUE(same_double(r.value, parsed.value)) << r.text;
    EXPECT_EQ(r.length, parsed.length) << r.text;
  }
}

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
  ParsedNumber parsed = parse_number_prefix("  " + digits + "%");
  EXPECT_EQ(257u, parsed.length);
  EXPECT_TRUE(same_double(111111111111111111e237, parsed.value));

  // 10^309 would overflow; only its first 255 digits count.
  EXPECT_TRUE(same_double(1e254, parse_number("1" + std::string(309, '0'))));

  parsed = parse_number_prefix(std::string(255, '1') + "%");
  EXPECT_EQ(255u, parsed.length);

  parsed = parse_number_prefix("1" + std::string(253, ' ') + "2%");
  EXPECT_EQ(255u, parsed.length);
  EXPECT_TRUE(same_double(12, parsed.value));

  parsed = parse_number_prefix("1" + std::string(254, ' ') + "2");
  EXPECT_TRUE(same_double(1, parsed.value));

  parsed = parse_number_prefix("&H" + std::string(254, '0') + "1F");
  EXPECT_EQ(257u, parsed.length);
  EXPECT_TRUE(same_double(1, parsed.value));
}

// The value is the exact M * 10^k rounded to 64 bits, then to double;
// strtold rounds exactly to 64 bits, so it serves as the yardstick here,
// across the powers of ten that are not exact in 64 bits.
TEST(ParseNumber, LargePowersMatchExactRounding) {
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<int> digit_count(1, 18);
  std::uniform_int_distribution<int> first_digit(1, 9);
  std::uniform_int_distribution<int> digit(0, 9);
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

TEST(StoreReal, RoundsAndChecksTheRange) {
  EXPECT_EQ(40000.0f, store_real(static_cast<Extended>(parse_number("40000"))));
  EXPECT_EQ(Failure::kOverflow, failure_of([] {
              (void)to_whole(static_cast<Extended>(
                  store_real(static_cast<Extended>(parse_number("40000")))));
            }));
  EXPECT_EQ(0.1f, store_real(0.1L));
  EXPECT_EQ(std::numeric_limits<Real>::max(), store_real(3.4028235e38L));
  // Just below the midpoint to the next power of two still rounds down.
  EXPECT_EQ(std::numeric_limits<Real>::max(), store_real(3.40282356e38L));
  EXPECT_EQ(0.0f, store_real(1e-50L));
  for (const Extended value :
       {3.4028236e38L, -3.5e38L, std::numeric_limits<Extended>::infinity(),
        std::numeric_limits<Extended>::quiet_NaN()}) {
    EXPECT_EQ(Failure::kOverflow, failure_of([&] { (void)store_real(value); }))
        << static_cast<double>(value);
  }
}

TEST(ParseReal, StoresWhatTheParseGives) {
  // Rounded once, to nearest, ties to even: 16777217 lies midway.
  EXPECT_EQ(16777216.0f, parse_real("16777217"));
  EXPECT_EQ(640.0f, parse_real(" 640 x 480"));
  EXPECT_EQ(0.1f, parse_real("0.1"));
  EXPECT_EQ(std::numeric_limits<Real>::max(), parse_real("3.4028235E38"));
  for (const char* text : {"3.4028236E38", "-1E39", "1E400"}) {
    EXPECT_EQ(Failure::kOverflow, failure_of([&] { (void)parse_real(text); }))
        << text;
  }
  EXPECT_EQ(Failure::kTypeMismatch,
            failure_of([] { (void)parse_real("1.5%"); }));
}

TEST(RealArithmetic, FailuresComeFromTheResults) {
  constexpr Extended kMax = std::numeric_limits<Extended>::max();
  EXPECT_EQ(Failure::kDivisionByZero, failure_of([] { (void)divide(1, 0); }));
  EXPECT_EQ(Failure::kDivisionByZero, failure_of([] { (void)divide(-2, 0); }));
  EXPECT_EQ(Failure::kOverflow, failure_of([] { (void)divide(0, 0); }));
  EXPECT_EQ(Failure::kOverflow, failure_of([] { (void)divide(kMax, 0.5L); }));
  EXPECT_EQ(Failure::kOverflow, failure_of([] { (void)add(kMax, kMax); }));
  EXPECT_EQ(Failure::kOverflow,
            failure_of([] { (void)subtract(-kMax, kMax); }));
  EXPECT_EQ(Failure::kOverflow, failure_of([] { (void)multiply(kMax, 2); }));
  EXPECT_EQ(0, multiply(1e-4000L, 1e-4000L));
  // Full precision: a product of reals is not rounded to 4 bytes.
  const Real tenth = 0.1f;
  EXPECT_EQ(static_cast<Extended>(tenth) * 3,
            multiply(static_cast<Extended>(tenth), 3));
  EXPECT_EQ(2.5L, divide(5, 2));
}

TEST(ToWhole, RoundsHalfToEven) {
  const struct {
    Extended value;
    std::optional<Whole> whole;
  } kRows[] = {
      {0.5L,       0     },
      {1.5L,       2     },
      {2.5L,       2     },
      {3.5L,       4     },
      {-2.5L,      -2    },
      {-0.5L,      0     },
      {2.5000001L, 3     },
      {32767.4L,   32767 },
      {32767.5L,   {}    },
      {-32768.5L,  -32768},
      {-32768.6L,  {}    },
      {40000,      {}    },
      {1e30L,      {}    },
  };
  for (const auto& r : kRows) {
    Whole whole = 0;
    const auto failure = failure_of([&] { whole = to_whole(r.value); });
    if (r.whole) {
      EXPECT_EQ(std::nullopt, failure) << static_cast<double>(r.value);
      EXPECT_EQ(*r.whole, whole) << static_cast<double>(r.value);
    } else {
      EXPECT_EQ(Failure::kOverflow, failure) << static_cast<double>(r.value);
    }
  }
  EXPECT_EQ(Failure::kOverflow, failure_of([] {
              (void)to_whole(std::numeric_limits<Extended>::quiet_NaN());
            }));
}

TEST(ToLong, RoundsHalfToEven) {
  EXPECT_EQ(2147483646, to_long(2147483646.5L));
  EXPECT_EQ(-2147483647 - 1, to_long(-2147483648.5L));
  EXPECT_EQ(-4, to_long(-3.5L));
  EXPECT_EQ(Failure::kOverflow,
            failure_of([] { (void)to_long(2147483647.5L); }));
  EXPECT_EQ(Failure::kOverflow,
            failure_of([] { (void)to_long(-2147483648.6L); }));
}

TEST(FloorReal, HasNoRangeLimit) {
  const struct {
    Extended value;
    Extended floor;
  } kRows[] = {
      {2.7L,         2        },
      {-2.5L,        -3       },
      {-0.2L,        -1       },
      {-0.5L,        -1       },
      {5,            5        },
      {3,            3        },
      {1e30L,        1e30L    },
      {-1e30L,       -1e30L   },
      {123456789.5L, 123456789},
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.floor, floor_real(r.value)) << static_cast<double>(r.value);
  }
}

TEST(WholeNumberText, SignPlaceThenDigits) {
  const struct {
    Whole value;
    const char* text;
  } kRows[] = {
      {0,      " 0"    },
      {7,      " 7"    },
      {-12,    "-12"   },
      {32767,  " 32767"},
      {-32768, "-32768"},
  };
  for (const auto& r : kRows)
    EXPECT_EQ(r.text, whole_number_text(r.value));
}

TEST(NumberText, SevenDigitsPlainOrExponent) {
  const struct {
    Real value;
    const char* text;
  } kRows[] = {
      {0.0f,          " 0"           },
      {-0.0f,         " 0"           },
      {123,           " 123"         },
      {-45,           "-45"          },
      {1200,          " 1200"        },
      {268,           " 268"         },
      {9999999,       " 9999999"     },
      {-9999999,      "-9999999"     },
      {10000000,      " 1E+07"       },
      {12345678,      " 1.234568E+07"},
      {1.5f,          " 1.5"         },
      {0.05f,         " .05"         },
      {0.1f,          " .1"          },
      {0.0000001f,    " .0000001"    },
      {0.0000012f,    " .0000012"    },
      {0.00000012f,   " 1.2E-07"     },
      {0.000001234f,  " 1.234E-06"   },
      {-0.000000015f, "-1.5E-08"     },
      {123456.7f,     " 123456.7"    },
      {1.0f / 3,      " .3333333"    },
      {2.0f / 3,      " .6666667"    },
 // A carry out of the first digit.
      {0.099999998f,  " .1"          },
      {99999992,      " 9.999999E+07"},
 // An exact half at the 8th digit goes up, not to even.
      {10000005,      " 1.000001E+07"},
      {10000015,      " 1.000002E+07"},
      {3.4028235e38f, " 3.402823E+38"},
      {1e-45f,        " 1.401298E-45"},
      {1e-38f,        " 9.999999E-39"},
      {1e20f,         " 1E+20"       },
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.text, number_text(r.value)) << static_cast<double>(r.value);
  }
}

// A file of `bytes` open as file 1 for the test, removed afterwards.
class FieldFile {
 public:
  explicit FieldFile(const std::string& bytes)
      : path_(::testing::TempDir() + "numbers_field.txt") {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    open_input(1, path_);
  }
  ~FieldFile() {
    close_all();
    std::remove(path_.c_str());
  }
  FieldFile(const FieldFile&) = delete;
  FieldFile& operator=(const FieldFile&) = delete;

 private:
  std::string path_;
};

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
      Real read = -1;
      EXPECT_EQ(std::nullopt, failure_of([&] { read = read_number_field(1); }))
          << r.bytes;
      EXPECT_EQ(value, read) << r.bytes;
    }
    EXPECT_EQ(r.then, failure_of([] { (void)read_number_field(1); }))
        << r.bytes;
  }
}

TEST(IfValid, NulloptWhereTheFailingFormFails) {
  const struct {
    const char* text;
    std::optional<Real> real;
  } kReals[] = {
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
  for (const auto& r : kReals) {
    EXPECT_EQ(r.real, parse_real_if_valid(r.text)) << r.text;
  }

  const struct {
    Extended value;
    std::optional<Whole> whole;
  } kWholes[] = {
      {2.5L,                                       2           },
      {32767.4L,                                   32767       },
      {-32768.5L,                                  -32768      },
      {32767.5L,                                   std::nullopt},
      {1E10L,                                      std::nullopt},
      {std::numeric_limits<Extended>::quiet_NaN(), std::nullopt},
  };
  for (const auto& r : kWholes) {
    EXPECT_EQ(r.whole, whole_if_valid(r.value)) << r.value;
  }
}

}  // namespace
}  // namespace common
