/*
 * Checks the link functions against tables of literal inputs, each failure naming its row. The
 * accepted links are mostly near misses of a refusal rule, and the refused ones include spellings
 * that turn harmful-looking only after cleaning or unescaping.
 */
#include "web/links.h"

#include <gtest/gtest.h>

#include <string>

namespace web {
namespace {

TEST(IsSiteLink, PagesOfTheSite) {
  // Dots matter only as a whole part: "..x" and "a..b.htm" pass. A colon after the first slash, or
  // one written %3A, makes no scheme.
  for (const char* link :
       {"b/bb012a.htm", "bb012a.htm", "b/sub/x.htm", "./b/x.htm", "b/a..b.htm",
        "b/...htm", "b/bold b012.htm", "b/x%3A.htm", "b/x.htm:y", "..x/a.htm",
        "b/%2e%2e.htm"}) {
    EXPECT_TRUE(is_site_link(link)) << link;
  }
}

TEST(IsSiteLink, LinksThatLeadElsewhere) {
  // "/\t/host/x.htm" and ".\n./x.htm" show why the cleaning comes first: only then do they read
  // "//host/x.htm" and "../x.htm".
  for (const char* link :
       {"", " ", "javascript:alert(1)", "JavaScript:alert(1)",
        "data:text/html,x", "http://example.org/b.htm", "mailto:a@b",
        "C:/site/b.htm", "/b/x.htm", "\\b\\x.htm", "//host/b.htm", "../b/x.htm",
        "b/../../x.htm", "b/..", "b\\..\\x.htm", "%2e%2E/x.htm", "b/.%2e/x.htm",
        // as a browser reads them: tabs and line ends taken out, control
        // bytes and blanks at the ends dropped
        "java\tscript:alert(1)", " javascript:alert(1)", "\x01/b/x.htm",
        "/\t/host/x.htm", ".\n./x.htm"}) {
    EXPECT_FALSE(is_site_link(link)) << link;
  }
}

TEST(LinkOfPath, EveryOtherByteAsHex) {
  using std::string_literals::operator""s;
  // `path` is a std::string because the last row holds a NUL, at which a C string would end.
  const struct {
    std::string path;
    const char* link;
  } kRows[] = {
      {"b/Bb012-a_.~htm",          "b/Bb012-a_.~htm"                },
      {"area b/\xc3\xa9%#?\\.png", "area%20b/%C3%A9%25%23%3F%5C.png"},
      {"\x01\x7f\0"s,              "%01%7F%00"                      },
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.link, link_of_path(r.path)) << r.path;
  }
}

TEST(NormalLink, OneSpellingPerPage) {
  const struct {
    const char* in;
    const char* out;
  } kRows[] = {
      {"b/b012.htm",   "b/b012.htm" },
      {"b/%4a.htm",    "b/J.htm"    },
      {"b/%4A.htm",    "b/J.htm"    },
      {"b/%41%30-._~", "b/A0-._~"   },
      {"%2e%2E",       ".."         },
      {"b/%2f%3a%25",  "b/%2F%3A%25"},
      {"b/%e9%C3%a9",  "b/%E9%C3%A9"},
      {"b/%zz%4",      "b/%zz%4"    },
      {"b/%%41",       "b/%A"       },
      {"B/X.HTM",      "B/X.HTM"    },
  };
  for (const auto& r : kRows) {
    // The result may be a view into `respelt`, which must live until the comparison is done.
    std::string respelt;
    EXPECT_EQ(r.out, normal_link(r.in, respelt)) << r.in;
  }
}

}  // namespace
}  // namespace web
