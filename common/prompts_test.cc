/*
 * Puts typed answer lines through the conversions to a text, a whole number and a real, and
 * compares both parts of each result: the optional value and the optional failure. A bad answer
 * has no value, and comes either with no failure or with one such as kOverflow, so a missing value
 * alone does not tell the two apart. The tests walk tables, and the line is printed with each
 * check to show which row broke.
 */
#include "common/prompts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace common {
namespace {

// A bad answer: no value, and the failure the conversion raised, if any.
template <typename T>
void expect_bad(const Converted<T>& got, std::optional<Failure> failure,
                const std::string& line) {
  EXPECT_FALSE(got.value.has_value()) << line;
  // Compared as optionals, so a row that expects no failure also rejects a conversion that raised
  // one.
  EXPECT_EQ(failure, got.failure) << line;
}

TEST(ConvertTextAnswer, AcceptedAnswers) {
  const struct {
    const char* line;
    const char* text;
  } kRows[] = {
      {"",                         ""                      },
      {"    ",                     ""                      },
      {"  abc  ",                  "abc"                   },
      {"Abc Def",                  "Abc Def"               }, // case and inner blanks kept
      {"x\"y",                     "x\"y"                  }, // a quote that does not open the answer
      {"\"a,b\"",                  "a,b"                   },
      {"  \" a,b \"  ",            " a,b "                 },
      {"\"\"",                     ""                      },
      {"\"no close, to the end  ", "no close, to the end  "},
  };
  for (const auto& r : kRows) {
    const Converted<Text> got = convert_text_answer(r.line);
    // Stops the test on an empty result, since the next check dereferences the value.
    ASSERT_TRUE(got.value.has_value()) << r.line;
    EXPECT_EQ(r.text, *got.value) << r.line;
    EXPECT_FALSE(got.failure.has_value()) << r.line;
  }
}

TEST(ConvertTextAnswer, BadAnswers) {
  // A comma outside quotes makes the answer bad, and so does text after the closing quote; neither
  // raises a failure.
  for (const char* line : {"a,b", "abc,", ",", "\"a,b\" x", "\"a\"b"}) {
    expect_bad(convert_text_answer(line), std::nullopt, line);
  }
}

TEST(ConvertWholeAnswer, AcceptedAnswers) {
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. That keeps -32768.5 in range at
  // -32768, while 32767.5 goes up to 32768 and overflows.
  const struct {
    const char* line;
    Whole value;
  } kRows[] = {
      {"",         0     },
      {"   ",      0     },
      {"12",       12    },
      {"  12  ",   12    },
      {"1 2",      12    },
      {"-7",       -7    },
      {"2.5",      2     },
      {"3.5",      4     },
      {"-2.5",     -2    },
      {"32767",    32767 },
      {"-32768",   -32768},
      {"&HFF",     255   },
      {"12%",      12    },
      {"-32768.5", -32768},
  };
  for (const auto& r : kRows) {
    const Converted<Whole> got = convert_whole_answer(r.line);
    ASSERT_TRUE(got.value.has_value()) << r.line;
    EXPECT_EQ(r.value, *got.value) << r.line;
    EXPECT_FALSE(got.failure.has_value()) << r.line;
  }
}

TEST(ConvertWholeAnswer, BadAnswers) {
  const struct {
    const char* line;
    std::optional<Failure> failure;
  } kRows[] = {
      {"12x",     std::nullopt          },
      {"x",       std::nullopt          },
      {"1,2",     std::nullopt          },
      {"32768",   Failure::kOverflow    },
      {"32767.5", Failure::kOverflow    }, // rounds to 32768
      {"-32769",  Failure::kOverflow    },
      {"1E400",   Failure::kOverflow    },
      {"1.5%",    Failure::kTypeMismatch},
  };
  for (const auto& r : kRows) {
    expect_bad(convert_whole_answer(r.line), r.failure, r.line);
  }
}

TEST(ConvertRealAnswer, Answers) {
  // Good and bad answers share this table, as a row without a value stands for a bad one. 1E39
  // fits a double but passes the largest real, about 3.4E38, so it overflows just as 1E400 does.
  const struct {
    const char* line;
    std::optional<Real> value;
    std::optional<Failure> failure;
  } kRows[] = {
      {"",       0.0f,         std::nullopt      },
      {" 2.5 ",  2.5f,         std::nullopt      },
      {"-1.5",   -1.5f,        std::nullopt      },
      {"3.4E38", 3.4e38f,      std::nullopt      },
      {"1E-50",  0.0f,         std::nullopt      }, // below the smallest real: no failure
      {"&H10",   16.0f,        std::nullopt      },
      {"12x",    std::nullopt, std::nullopt      },
      {"1E39",   std::nullopt, Failure::kOverflow}, // a double, not a real
      {"1E400",  std::nullopt, Failure::kOverflow},
  };
  for (const auto& r : kRows) {
    const Converted<Real> got = convert_real_answer(r.line);
    EXPECT_EQ(r.value, got.value) << r.line;
    EXPECT_EQ(r.failure, got.failure) << r.line;
  }
}

}  // namespace
}  // namespace common
