/*
 * Checks the reading of links and both ways of writing them, alone and against each other. Tables
 * pair a link with the page or refusal expected, and opened() folds both outcomes into one string
 * so that a row needs a single comparison. Two tests also send what the encoders write back
 * through page_of_link, which has to give the bytes they started from.
 */
#include "web/links.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace web {
namespace {

using std::string_literals::operator""s;

// The page `link` opens, or "refused: WHY".
std::string opened(const std::string& link) {
  const auto linked = page_of_link(link);
  // A refusal starts with "refused: ", and its whole reason follows, so the rows below pin the
  // exact wording as well as the outcome.
  if (const auto* page = std::get_if<LinkedPage>(&linked)) return page->file;
  return "refused: " + std::get<RefusedLink>(linked).why;
}

TEST(PageOfLink, AsABrowserResolvesIt) {
  constexpr const char* kOut = "refused: leads out of the site";
  constexpr const char* kNoPlainPath = "refused: is no plain path of a file";
  constexpr const char* kNoFile = "refused: names no file that can be made";
  const struct {
    // A std::string and not a C string, since one row is built at run time: 256 times "x" after
    // "b/", one byte over the limit for a name. The "b/" does not count towards it, as the limit
    // holds for each part.
    std::string link;
    std::string page;
  } kRows[] = {
      {"b/bb012a.htm",             "b/bb012a.htm"  },
 // a blank and %20; UTF-8 raw and encoded; %4a, %4A and J
      {"b/a b.htm",                "b/a b.htm"     },
      {"b/a%20b.htm",              "b/a b.htm"     },
      {"b/\xC3\xA9.htm",           "b/\xC3\xA9.htm"},
      {"b/%C3%A9.htm",             "b/\xC3\xA9.htm"},
      {"b/%c3%a9.htm",             "b/\xC3\xA9.htm"},
      {"b/%4a.htm",                "b/J.htm"       },
      {"b/%4A.htm",                "b/J.htm"       },
      {"b/J.htm",                  "b/J.htm"       },
 // the case is kept; a backslash separates folders as "/" does
      {"B/J.HTM",                  "B/J.HTM"       },
      {"b\\x.htm",                 "b/x.htm"       },
      {"b%5Cx.htm",                "b\\x.htm"      },
 // a browser drops blanks at the ends, and tabs and line ends
      {" b/x.htm ",                "b/x.htm"       },
      {"b/x\t.htm",                "b/x.htm"       },
 // not escapes, and dots that are no ".." part
      {"b/%zz%4",                  "b/%zz%4"       },
      {"b/%%41",                   "b/%A"          },
      {"b/%2e%2e.htm",             "b/...htm"      },
      {"..x/a.htm",                "..x/a.htm"     },
      {"b/x%3A.htm",               "b/x:.htm"      },
      {"b/x.htm:y",                "b/x.htm:y"     },
      {"bb.html",                  "bb.html"       },
      {"b/index.html",             "b/index.html"  },
 // schemes, absolute paths and ".." in any spelling
      {"",                         kOut            },
      {" ",                        kOut            },
      {"javascript:alert(1)",      kOut            },
      {"java\tscript:alert(1)",    kOut            },
      {" JavaScript:alert(1)",     kOut            },
      {"data:text/html,x",         kOut            },
      {"http://example.org/b.htm", kOut            },
      {"C:/site/b.htm",            kOut            },
      {"/b/x.htm",                 kOut            },
      {"\\b\\x.htm",               kOut            },
      {"\x01/b/x.htm",             kOut            },
      {"//host/b.htm",             kOut            },
      {"../b/x.htm",               kOut            },
      {"b/../../x.htm",            kOut            },
      {"b\\..\\x.htm",             kOut            },
      {"%2e%2E/x.htm",             kOut            },
      {"b/.%2e/x.htm",             kOut            },
      {".\n./x.htm",               kOut            },
 // no file of its own
      {"./b/x.htm",                kNoPlainPath    },
      {"b//x.htm",                 kNoPlainPath    },
      {"b/%2E/x.htm",              kNoPlainPath    },
      {"b/",                       kNoPlainPath    },
      {"b/a%2Fb.htm",              kNoFile         },
      {"b/a%00.htm",               kNoFile         },
      {"b/" + std::string(256,     'x'),             kNoFile},
      {"index.html",                          "refused: would replace the site's own index.html"                              },
      {"b.html",                          "refused: would replace the site's own b.html"    },
      {"pictures/x.jpg",                          "refused: would replace the site's own pictures"                      },
      {"sitemap.xml",                          "refused: would replace the site's own sitemap.xml"       },
      {"%2Egravesite",                          "refused: would replace the site's own .gravesite"                     },
  };
  for (const auto& r : kRows) {
    // Some rows depend on the order of steps in page_of_link. ".\n./x.htm" becomes ".." only once
    // the LF is taken out, and "%2Egravesite" matches the site's own name only after decoding.
    // "b/index.html" is allowed because just the first part is compared with those names.
    EXPECT_EQ(r.page, opened(r.link)) << r.link;
  }
}

TEST(PageOfLink, APathsOwnLinkOpensIt) {
  // Each path holds something that would go wrong if written raw: "\\" would split a part, "%"
  // could start an escape, and the final \x01 would be dropped as a control byte at the end of the
  // link.
  for (const std::string path :
       {"b/bb012a.htm", "area b/\xC3\xA9%#?\\.htm", "b/a:b", "b/\x7f\x01"}) {
    // For example "area b/\xC3\xA9%#?\\.htm" is written as "area%20b/%C3%A9%25%23%3F%5C.htm". The
    // split finds only the one real "/", and decoding each part restores the path.
    EXPECT_EQ(path, opened(link_of_path(path))) << path;
  }
}

TEST(EncodedLink, BytesThatChangeThePage) {
  const struct {
    // The row with a NUL needs the s suffix on its link, or the string would end before that byte.
    // The expected text can be a plain C string, because the NUL is written there as "%00".
    std::string link;
    const char* out;
  } kRows[] = {
      {"b/bb012a.htm",           "b/bb012a.htm"          },
      {"b/#?%\\.htm",            "b/%23%3F%25%5C.htm"    },
      {"b/\t\x1f\x7f\0"s,        "b/%09%1F%7F%00"        },
      {"b/a b\xC3\xA9&\"<>.htm", "b/a b\xC3\xA9&\"<>.htm"},
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.out, encoded_link(r.link)) << r.link;
    // What tovriga writes opens the page its bytes name.
    if (r.link.find('\0') == std::string::npos) {
      // The row with a NUL is left out: its "%00" decodes to a NUL again, and page_of_link refuses
      // such a part, so there is no page to compare.
      EXPECT_EQ(r.link, opened(encoded_link(r.link))) << r.link;
    }
  }
}

TEST(LinkOfPath, EveryOtherByteAsHex) {
  const struct {
    // These paths need not open a page: the last is made of control bytes alone and tests just the
    // spelling. The second shows the difference from encoded_link, which leaves the blank and the
    // UTF-8 bytes as they are.
    std::string path;
    const char* link;
  } kRows[] = {
      {"b/Bb012-a_.~htm",          "b/Bb012-a_.~htm"                },
      {"area b/\xc3\xa9%#?\\.png", "area%20b/%C3%A9%25%23%3F%5C.png"},
      {"\x01\x7f\0"s,              "%01%7F%00"                      },
  };
  for (const auto& r : kRows) {
    // The first row has to come back unchanged, as it holds only bytes that need no escape. In the
    // others a byte becomes two upper-case digits, high half first: 0x7f gives "%7F".
    EXPECT_EQ(r.link, link_of_path(r.path)) << r.path;
  }
}

}  // namespace
}  // namespace web
