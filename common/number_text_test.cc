/*
 * Pins the exact text of both number formatters with tables of values and expected strings, so a
 * change in sign place, rounding or choice of form fails a row.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "common/numbers.h"
#include "common/texts.h"

namespace common {
namespace {

TEST(WholeNumberText, SignPlaceThenDigits) {
  const struct {
    // -32768 has no positive counterpart in 16 bits, so its row needs the negation done in an int.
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
  // The form depends on the digits kept, not on size alone: 0.0000001 is 1 * 10^-7 and stays
  // plain, while the larger 0.000001234 is 1234 * 10^-9, below the -7 limit, and takes an
  // exponent.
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
    // The rows have no names, so a failure also prints the value, widened exactly.
    EXPECT_EQ(r.text, number_text(r.value)) << static_cast<double>(r.value);
  }
}

}  // namespace
}  // namespace common
