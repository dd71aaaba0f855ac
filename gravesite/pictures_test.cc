/*
 * Checks the listing reader and the choice of a grave's pictures by rendering results as text and
 * comparing them with tables of expected strings. The first test goes through shown, which puts
 * pictures and notes into one string; the second reads one listing and asks it for several graves.
 */
#include "gravesite/pictures.h"

#include <gtest/gtest.h>

#include <string>

namespace gravesite {
namespace {

// The listing as one text: "name L|P digit" per picture, then the notes.
std::string shown(const PictureList& list) {
  std::string out;
  for (const ListedPicture& p : list.pictures) {
    out += std::to_string(p.line) + " " + p.name + " " +
           (p.landscape ? "L" : "P") + std::to_string(p.views) + "\n";
  }
  for (const Note& n : list.notes) {
    out += std::to_string(n.line) + ": " + n.text + "\n";
  }
  return out;
}

TEST(ReadPictureList, PairsOfNameAndMarkLines) {
  const struct {
    const char* in;
    const char* out;
  } kRows[] = {
      {"bb012a.jpg\r\n\xa3"
       "2\r\nbb012am.jpg\r\n%0\r\n", "1 bb012a.jpg L2\n3 bb012am.jpg P0\n"},
      {"BB1.JPG\n%9",                       "1 bb1.jpg P9\n"                     },
      {"",                                  ""                                   },
      {"a.jpg\r\n%0\r\nb.jpg\r\n",
       "1 a.jpg P0\n3: a name line without its mark line\n"                      },
      {"a.jpg\n%\nb.jpg\n\xa3x\nc.jpg\n\xa3"
       "1\n",                        "5 c.jpg L1\n2: not a mark (byte 163 or %) and a view digit: a.jpg is "
       "not used\n4: not a mark (byte 163 or %) and a view digit: b.jpg is "
       "not used\n"                                          },
      {"a.jpg\n%0\nA.JPG\n%1\n",
       "1 a.jpg P0\n3: a.jpg is listed on line 1 already\n"                      },
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.out, shown(read_picture_list(r.in))) << r.in;
  }
}

TEST(PicturesOf, ThePictureAndTheViewsItsDigitNames) {
  // The digit 4 of bb012a.jpg allows m to p: m and p are listed, n and o are passed over, and q
  // lies beyond the range.
  const PictureList list = read_picture_list(
      "bb012a.jpg\n\xa3"
      "4\n"  // views up to p
      "bb012am.jpg\n%0\n"
      "bb012ap.jpg\n%0\n"
      "bb012aq.jpg\n%0\n"  // past the digit
      "bb012.jpg\n%1\n"    // its view m is bb012m.jpg, not listed
      "bb013m.jpg\n%0\n"   // a view without its picture
      "bb014.jpg\n%0\nbb014m.jpg\n%0\n");  // the digit names no view
  // An empty picture stands for a grave without one. bb013 gets no view although bb013m.jpg is
  // listed, and bb01 shows that a mere prefix of a name finds nothing.
  const struct {
    const char* identifier;
    const char* picture;
    const char* views;
  } kRows[] = {
      {"bb012a", "bb012a.jpg", "bb012am.jpg bb012ap.jpg "},
      {"BB012A", "bb012a.jpg", "bb012am.jpg bb012ap.jpg "},
      {"bb012",  "bb012.jpg",  ""                        },
      {"bb013",  "",           ""                        },
      {"bb014",  "bb014.jpg",  ""                        },
      {"bb01",   "",           ""                        },
  };
  for (const auto& r : kRows) {
    const GravePictures found = pictures_of(list, r.identifier);
    EXPECT_EQ(r.picture,
              found.picture ? list.pictures[*found.picture].name : "")
        << r.identifier;
    // Each name is followed by a blank, the last one too, which is why the expected strings end in
    // one.
    std::string views;
    for (const std::size_t v : found.views)
      views += list.pictures[v].name + " ";
    EXPECT_EQ(r.views, views) << r.identifier;
  }
}

}  // namespace
}  // namespace gravesite
