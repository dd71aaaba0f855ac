/*
 * Checks two naming functions on fixed inputs: where the cache folder lies for a given output
 * folder, and what file name a cached picture gets.
 */
#include "gravesite/picture_copies.h"

#include <gtest/gtest.h>

namespace gravesite {
namespace {

TEST(CacheFolderOf, BesideTheSiteHowEverItIsNamed) {
  const struct {
    const char* output;
    const char* cache;
  } kRows[] = {
      {"data/site",     "data/.site.cache" },
      {"data/site/",    "data/.site.cache" },
      {"site",          ".site.cache"      },
      {"/srv/www/b/./", "/srv/www/.b.cache"},
      {"a/../pub",      ".pub.cache"       },
  };
  for (const auto& r : kRows)
    EXPECT_EQ(r.cache, cache_folder_of(r.output));
}

TEST(CacheName, EveryKeyInTheNameAndNoByteThatMeansAPath) {
  EXPECT_EQ("bb001m.jpg.53211.1700000000.25.90x120.jpg",
            cache_name("bb001m.jpg", 53211, 1700000000, 25, {90, 120}));
  // The percent sign is escaped too, so a name already holding %2F stays distinct from one holding
  // a slash.
  EXPECT_EQ("a%2F..%2Fb%20%25.jpg.1.2.3.4x5.jpg",
            cache_name("a/../b %.jpg", 1, 2, 3, {4, 5}));
}

}  // namespace
}  // namespace gravesite
