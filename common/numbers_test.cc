/*
 * Checks how reals are stored, combined and converted to whole numbers, mostly at the edges of
 * each range. Failures are part of the results: failure_of runs a callable and gives the failure
 * it raised, or nullopt for none, so a test can compare it like a value. Expected values lean on
 * exact binary halves and on literals just inside or outside a limit.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "common/failure.h"
#include "common/number_parse.h"
#include "common/test_support.h"

namespace common {
namespace {

TEST(StoreReal, RoundsAndChecksTheRange) {
  EXPECT_EQ(40000.0f, store_real(static_cast<Extended>(parse_number("40000"))));
  // 40000 is a fine Real but lies above 32767, so only the conversion to Whole fails.
  EXPECT_EQ(Failure::kOverflow, failure_of([] {
              (void)to_whole(static_cast<Extended>(
                  store_real(static_cast<Extended>(parse_number("40000")))));
            }));
  EXPECT_EQ(0.1f, store_real(0.1L));
  // This literal is slightly above the largest real, about 3.4028235e38 when shortened, yet rounds
  // back to it: the range is tested after rounding, not before.
  EXPECT_EQ(std::numeric_limits<Real>::max(), store_real(3.4028235e38L));
  // Just below the midpoint to the next power of two still rounds down.
  EXPECT_EQ(std::numeric_limits<Real>::max(), store_real(3.40282356e38L));
  // Too small for even the least subnormal real, the value becomes 0 without a failure.
  EXPECT_EQ(0.0f, store_real(1e-50L));
  // The first value lies past the midpoint, about 3.40282357e38, so rounding makes it an infinity.
  for (const Extended value :
       {3.4028236e38L, -3.5e38L, std::numeric_limits<Extended>::infinity(),
        std::numeric_limits<Extended>::quiet_NaN()}) {
    EXPECT_EQ(Failure::kOverflow, failure_of([&] { (void)store_real(value); }))
        << static_cast<double>(value);
  }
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
  // The true product, 1e-8000, is below the range of Extended and becomes 0, which is finite and
  // so passes the check.
  EXPECT_EQ(0, multiply(1e-4000L, 1e-4000L));
  // Full precision: a product of reals is not rounded to 4 bytes.
  const Real tenth = 0.1f;
  // 0.1f has the significand 13421773; three times that is 40265319, an odd number of 26 bits,
  // which a Real's 24 bits could not hold.
  EXPECT_EQ(static_cast<Extended>(tenth) * 3,
            multiply(static_cast<Extended>(tenth), 3));
  EXPECT_EQ(2.5L, divide(5, 2));
}

TEST(ToWhole, RoundsHalfToEven) {
  const struct {
    Extended value;
    // Empty where to_whole must fail with kOverflow.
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
  // The range applies after rounding: 32767.5 is a tie on an odd number, goes up to 32768 and
  // fails, while -32768.5 ties to the even -32768 and passes.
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
  // Written as a subtraction because 2147483648 does not fit in an int.
  EXPECT_EQ(-2147483647 - 1, to_long(-2147483648.5L));
  EXPECT_EQ(-4, to_long(-3.5L));
  EXPECT_EQ(Failure::kOverflow,
            failure_of([] { (void)to_long(2147483647.5L); }));
  EXPECT_EQ(Failure::kOverflow,
            failure_of([] { (void)to_long(-2147483648.6L); }));
}

// Flooring goes down, not toward zero, so -0.2 gives -1.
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

TEST(WholeIfValid, NulloptWhereToWholeFails) {
  const struct {
    Extended value;
    std::optional<Whole> whole;
  } kRows[] = {
      {2.5L,                                       2           },
      {32767.4L,                                   32767       },
      {-32768.5L,                                  -32768      },
      {32767.5L,                                   std::nullopt},
      {1E10L,                                      std::nullopt},
      {std::numeric_limits<Extended>::quiet_NaN(), std::nullopt},
  };
  // nullopt is the returned value here; a Stop escaping from whole_if_valid would fail the test.
  for (const auto& r : kRows) {
    EXPECT_EQ(r.whole, whole_if_valid(r.value)) << r.value;
  }
}

}  // namespace
}  // namespace common
