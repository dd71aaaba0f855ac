/*
 * Checks the escape through tables of inputs and expected bytes, each row one call of
 * escaped_html, then the appending form on a Text that already holds something. The tests share no
 * state, so their order does not matter.
 */
#include "common/html.h"

#include <gtest/gtest.h>

#include <string_view>

#include "common/texts.h"

namespace common {
namespace {

using std::string_view_literals::operator""sv;

TEST(EscapedHtml, TheFourCharactersAndTheControlBytes) {
  // The NUL row needs its sv suffix: a plain literal would become an empty view, its length being
  // counted up to the first NUL. The &amp; row pins that text already escaped is escaped again,
  // not recognised.
  const struct {
    std::string_view in;
    ControlBytes controls;
    std::string_view out;
  } kRows[] = {
      {"B12A",                  ControlBytes::kKept,     "B12A"                      },
      {"a&b<c>d\"e'f",          ControlBytes::kKept,     "a&amp;b&lt;c&gt;d&quot;e'f"},
      {"&amp;",                 ControlBytes::kKept,     "&amp;amp;"                 },
      {"\xa3\xc3\xa9",          ControlBytes::kKept,     "\xa3\xc3\xa9"              },
      {"a\tb\x1b\x7f",          ControlBytes::kKept,     "a\tb\x1b\x7f"              },
      {"\x01\t\n\x1b\x1f\x7f ", ControlBytes::kNumbered,
       "&#1;&#9;&#10;&#27;&#31;&#127; "                                              },
      {"\x1b[1m<",              ControlBytes::kNumbered, "&#27;[1m&lt;"              },
      {"a\tb\nc\rd\x07\x7f",    ControlBytes::kReplaced,
       "a\tb\nc\rd&#xFFFD;&#xFFFD;"                                                  },
      {"\0"sv,                  ControlBytes::kNumbered, "&#xFFFD;"                  },
      {"",                      ControlBytes::kNumbered, ""                          },
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.out, escaped_html(r.in, r.controls)) << r.in;
  }
}

// A map line's escapes keep the single quote in every mode; a page's
// values write it as a reference.
TEST(EscapedHtml, TheSingleQuoteOnlyWhenAsked) {
  const struct {
    ControlBytes controls;
    Quotes quotes;
    std::string_view out;
  } kRows[] = {
      {ControlBytes::kKept,     Quotes::kDouble, "x' a=&quot;"    },
      {ControlBytes::kNumbered, Quotes::kDouble, "x' a=&quot;"    },
      {ControlBytes::kReplaced, Quotes::kDouble, "x' a=&quot;"    },
      {ControlBytes::kReplaced, Quotes::kBoth,   "x&#39; a=&quot;"},
      {ControlBytes::kKept,     Quotes::kBoth,   "x&#39; a=&quot;"},
  };
  // The input is the same for each row, so the table shows that quotes alone decides the single
  // quote, whatever controls is.
  for (const auto& r : kRows) {
    EXPECT_EQ(r.out, escaped_html("x' a=\"", r.controls, r.quotes));
  }
}

TEST(EscapedHtml, AppendsToWhatIsThere) {
  Text out = "alt=\"";
  // Both modes stay at their defaults here; the opening alt=" must survive, as the call adds to
  // out without clearing it.
  append_escaped_html(out, "1 & 2");
  EXPECT_EQ("alt=\"1 &amp; 2", out);
}

}  // namespace
}  // namespace common
