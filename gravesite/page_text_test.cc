/*
 * Checks escape_for_page on a table of inputs and expected outputs, which exercises valid_utf8
 * through it.
 */
#include "gravesite/page_text.h"

#include <gtest/gtest.h>

namespace gravesite {
namespace {

// Broken bytes turn into the raw bytes of U+FFFD, but the control bytes 01 and 7F into the
// reference &#xFFFD;, so the two kinds of row differ. The surrogate ED A0 80 gives three
// replacements: A0 is out of range after ED, and neither A0 nor 80 can lead.
TEST(EscapeForPage, MarkupControlsAndBrokenUtf8) {
  const struct {
    const char* in;
    const char* out;
  } kRows[] = {
      {"Ann Lee",                              "Ann Lee"                                         },
      {"<script>\"&'",                         "&lt;script&gt;&quot;&amp;&#39;"                  },
      {"a\tb\nc\x01\x7f",                      "a\tb\nc&#xFFFD;&#xFFFD;"                         },
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"                                                    },
      {"M\xFCller",                            "M\xEF\xBF\xBDller"                               },
      {"\xC0\xAF",                             "\xEF\xBF\xBD\xEF\xBF\xBD"                        }, // overlong
      {"\xED\xA0\x80",                         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"            }, // surrogate
      {"\xF4\x90\x80\x80",                     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xE2\x82",                             "\xEF\xBF\xBD\xEF\xBF\xBD"                        }, // cut short
  };
  for (const auto& r : kRows)
    EXPECT_EQ(r.out, escape_for_page(r.in)) << r.in;
}

}  // namespace
}  // namespace gravesite
