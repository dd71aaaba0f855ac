/*
 * Checks the link rules as tables of inputs and exact results, without touching the file system.
 * The first two tests cover page_of_link, once for links that get a page and once for refused ones
 * with the reason text. The last gives unmakeable_page a fixed set of taken pages and then joins
 * it with page_of_link and page_path_room on one very long path. The reasons are compared word for
 * word, so a change of wording in the code must be made here too.
 */
#include "gravesite/site_links.h"

#include <gtest/gtest.h>

namespace gravesite {
namespace {

// Each row gives the link, then the decoded file, the url encoded anew and the identifier. The url
// need not repeat the link's spelling: "%5c" comes back as "%5C", "%41%62" as plain "Ab", and the
// spaces around " top.htm " are dropped.
TEST(PageOfLink, PlainRelativePathsGetAPage) {
  const struct {
    const char* href;
    const char* file;
    const char* url;
    const char* identifier;
  } kRows[] = {
      {"b/bb012a.htm",     "b/bb012a.htm",     "b/bb012a.htm",     "bb012a"},
      {"b/x%3Fy%25.htm",   "b/x?y%.htm",       "b/x%3Fy%25.htm",   "x?y%"  },
      {"b/%41%62.htm",     "b/Ab.htm",         "b/Ab.htm",         "Ab"    },
      {"b/a%5cb.htm",      "b/a\\b.htm",       "b/a%5Cb.htm",      "a\\b"  },
      {" top.htm ",        "top.htm",          "top.htm",          "top"   },
      {"b/c/d.x.htm",      "b/c/d.x.htm",      "b/c/d.x.htm",      "d.x"   },
      {"b/noext",          "b/noext",          "b/noext",          "noext" },
      {"b/.htm",           "b/.htm",           "b/.htm",           ".htm"  },
      {"b/\xc3\xa9 1.htm", "b/\xc3\xa9 1.htm", "b/%C3%A9%201.htm",
       "\xc3\xa9 1"                                                        },
      {"index.htm",        "index.htm",        "index.htm",        "index" },

      {"bb.html",          "bb.html",          "bb.html",          "bb"    },
  };
  for (const auto& r : kRows) {
    const auto page = page_of_link(r.href);
    // The refusal text is read only when the assertion fails; on a SitePage that std::get would
    // throw.
    ASSERT_TRUE(std::holds_alternative<SitePage>(page))
        << r.href << ": " << std::get<std::string>(page);
    EXPECT_EQ(r.file, std::get<SitePage>(page).file) << r.href;
    EXPECT_EQ(r.url, std::get<SitePage>(page).url) << r.href;
    EXPECT_EQ(r.identifier, std::get<SitePage>(page).identifier) << r.href;
  }
}

// The rows pin how decoding and the checks combine: "%2e%2E" is refused just as ".." is, while
// "%2F" is refused as part of a name instead of splitting the path. A reserved name counts as a
// folder too, so "b.html/x.htm" is refused because of its first part.
TEST(PageOfLink, EveryOtherLinkIsRefusedWithItsReason) {
  const struct {
    const char* href;
    const char* why;
  } kRows[] = {
      {"javascript:alert(1)",  "leads out of the site"                  },
      {"JavaScript:x",         "leads out of the site"                  },
      {"http://example/x.htm", "leads out of the site"                  },
      {"/b/x.htm",             "leads out of the site"                  },
      {"\\b\\x.htm",           "leads out of the site"                  },
      {"//host/x.htm",         "leads out of the site"                  },
      {"b/../../x.htm",        "leads out of the site"                  },
      {"b/%2e%2E/x.htm",       "leads out of the site"                  },
      {"",                     "leads out of the site"                  },
      {"b//x.htm",             "is no plain path of a file"             },
      {"b/./x.htm",            "is no plain path of a file"             },
      {"b/",                   "is no plain path of a file"             },
      {"b/a%2Fb.htm",          "names no file that can be made"         },
      {"b/a%00.htm",           "names no file that can be made"         },
      {"index.html",           "would replace the site's own index.html"},
      {"style.css",            "would replace the site's own style.css" },
      {"pictures/bb1.jpg",     "would replace the site's own pictures"  },
      {"images/x.htm",         "would replace the site's own images"    },
      {"b.html/x.htm",         "would replace the site's own b.html"    },
      {"c.html",               "would replace the site's own c.html"    },
      {".gravesite",           "would replace the site's own .gravesite"},
  };
  for (const auto& r : kRows) {
    const auto page = page_of_link(r.href);
    ASSERT_TRUE(std::holds_alternative<std::string>(page)) << r.href;
    EXPECT_EQ(r.why, std::get<std::string>(page)) << r.href;
  }
  // The limit is on one part of the path, not on the whole: a name of 255 bytes passes and one of
  // 256 is refused.
  EXPECT_EQ("names no file that can be made",
            std::get<std::string>(page_of_link("b/" + std::string(256, 'x'))));
  EXPECT_TRUE(std::holds_alternative<SitePage>(
      page_of_link("b/" + std::string(255, 'x'))));
}

// A page that the file system cannot hold beside the pages before it is
// refused alone; the pages before it stay.
TEST(UnmakeablePage, APageThatWouldBeAFolderOrIsTooLong) {
  // The owners are left empty because unmakeable_page looks only at the keys.
  const PageFiles taken = {
      {"b",         {}},
      {"c/x.htm",   {}},
      {"d/e/f.htm", {}}
  };
  const std::string kCannot = "names no file that can be made: ";
  // Folders are tried from the shortest on, so "c/x.htm/y.htm/z" passes "c" and stops at
  // "c/x.htm". "d/e.htm" and "d/e0" share their first bytes with the taken "d/e/f.htm" but do not
  // lie on its path, so both can be made. The room is inclusive: the 9 bytes of "d/e/g.htm" fit in
  // 9, and one byte more is refused.
  const struct {
    std::string file;
    std::size_t room;
    std::optional<std::string> why;
  } kRows[] = {
      {"b/bb001.htm",     100, kCannot + "b is a page, not a folder"             },
      {"c/x.htm/y.htm/z", 100, kCannot + "c/x.htm is a page, not a folder"       },
      {"c",               100, kCannot + "it is the folder of the page c/x.htm"  },
      {"d/e",             100, kCannot + "it is the folder of the page d/e/f.htm"},
      {"d",               100, kCannot + "it is the folder of the page d/e/f.htm"},
      {"d/e/f.htm/g",     100, kCannot + "d/e/f.htm is a page, not a folder"     },
      {"d/e.htm",         100, std::nullopt                                      },
      {"d/e0",            100, std::nullopt                                      }, // "0" follows "/"
      {"bb/x.htm",        100, std::nullopt                                      },
      {"c/x.htm",         100, std::nullopt                                      }, // one page, two links
      {"d/e/g.htm",       9,   std::nullopt                                      },
      {"d/e/gg.htm",      9,
       kCannot + "its path has 10 bytes, more than the 9 the site's folder "
                 "leaves"                                                        },
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.why, unmakeable_page(taken, r.file, r.room)) << r.file;
  }
  // 17 parts of 250 bytes: each part can be made, the whole path cannot.
  std::string deep = "b";
  for (int i = 0; i < 17; ++i)
    deep += "/" + std::string(250, 'x');
  // page_of_link accepts the path since it does not weigh the total length; that is why a caller
  // needs unmakeable_page as well. The length is 1 + 17 * 251 = 4268 bytes, against a room of
  // 4085.
  EXPECT_TRUE(std::holds_alternative<SitePage>(page_of_link(deep)));
  // With value_or a missing reason fails this check as an empty text.
  EXPECT_TRUE(unmakeable_page({}, deep, page_path_room("data/site"))
                  .value_or("")
                  .starts_with(kCannot + "its path has 4268 bytes"));
  // The 9 is the length of "data/site", the 2 the slash and the NUL; 4096 is PATH_MAX on Linux.
  EXPECT_EQ(4096u - 2 - 9, page_path_room("data/site"));
  // A root longer than PATH_MAX must give 0, not a huge wrapped number that would let every path
  // through.
  EXPECT_EQ(0u, page_path_room(std::string(5000, 'x')));
}

}  // namespace
}  // namespace gravesite
