/*
 * Feeds small registers to read_register and compares the outcome as one text, so that headings,
 * rows, line numbers and notes are checked together. Each test walks a table of inputs and
 * expected texts through shown, except the last, which asks rows_of directly. The tables cover
 * quoting, refused rows, the choice of separator and encoding, and how reading resumes after a bad
 * row.
 */
#include "gravesite/register.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gravesite {
namespace {

// A register as one text: the headings, then each row as
// "LINE grave: value|value", then each note as "LINE: text".
std::string shown(const Register& r) {
  std::string out;
  for (const std::string& h : r.headings)
    out += "[" + h + "]";
  for (std::size_t row = 0; row < r.rows.size(); ++row) {
    out +=
        "\n" + std::to_string(r.rows[row].line) + " " + r.rows[row].grave + ":";
    // A register with only the grave column has no headings, so its row ends at the colon, as in
    // "2 b1:".
    for (std::size_t i = 0; i < r.headings.size(); ++i) {
      out += (i == 0 ? " " : "|") + std::string(r.value(row, i));
    }
  }
  for (const Note& n : r.notes) {
    out += "\n" + std::to_string(n.line) + ": " + n.text;
  }
  return out;
}

TEST(ReadRegister, FieldsAsRfc4180Writes) {
  const struct {
    const char* in;
    const char* out;
  } kRows[] = {
      {"grave,name\r\nbb012a,Ann\r\n",                  "[name]\n2 bb012a: Ann"           },
      {"name, GRAVE ,born\nAnn,BB012A,1901\n",
       "[name][born]\n2 bb012a: Ann|1901"                                                 },
      {"grave,name\nb1,\"Lee, Ann\"\n",                 "[name]\n2 b1: Lee, Ann"          },
      {"grave,name\nb1,\"say \"\"hi\"\"\"\n",           "[name]\n2 b1: say \"hi\""        },
      {"grave,note\r\nb1,\"two\r\nlines\"\r\nb2,x\r\n",
       "[note]\n2 b1: two\r\nlines\n4 b2: x"                                              },
      {"grave,note\nb1,\"a\n\nb\"\n\nb2,x",             "[note]\n2 b1: a\n\nb\n6 b2: x"   },
      {"grave,name\n b1 , Ann \n",                      "[name]\n2 b1:  Ann "             },
      {"\xEF\xBB\xBFgrave,name\nb1,\xC3\xA9\n",         "[name]\n2 b1: \xC3\xA9"          },
      {"grave,name\nb1,<b>&amp;</b>\n",                 "[name]\n2 b1: <b>&amp;</b>"      },
      {"grave,name,born\nb1\nb2,Bo,1,2\n",
       "[name][born]\n2 b1: |\n3 b2: Bo|1\n3: 4 fields where the first row has "
       "3: the last ones are not shown"                                                   },
      {"grave\nb1\n",                                   "\n2 b1:"                         },
      {"\r\n",                                          "\n0: empty: there is no register"},
  };
  for (const auto& r : kRows)
    EXPECT_EQ(r.out, shown(read_register(r.in))) << r.in;
}

TEST(ReadRegister, WhatCannotBeTakenIsANoteAndReadingGoesOn) {
  const struct {
    const char* in;
    const char* out;
  } kRows[] = {
      {"name,born\nAnn,1901\n",
       "[name][born]\n1: no column is named grave: the register is not used"  },
      {"grave,name\n,Ann\nb2,Bo\n",
       "[name]\n3 b2: Bo\n2: no grave named: the row is not used"             },
      {"grave,name\nb1,A\"n\"n\nb2,Bo\n",
       "[name]\n3 b2: Bo\n2: a double quote out of place: the row is not used"},
      {"grave,name\nb1,\"Ann\" x\nb2,Bo\n",
       "[name]\n3 b2: Bo\n2: a double quote out of place: the row is not used"},
      {"grave,name\nb1,\"Ann\nand\"x\nb2,Bo\n",
       "[name]\n4 b2: Bo\n2: a double quote out of place on line 3: the row is "
       "not used"                                                             },
      {"grave,name\nb1,Ann\nb2,\"Bo\n",
       "[name]\n2 b1: Ann\n3: a quoted field without its closing double quote: "
       "the row is not used"                                                  },
 // After a UTF-8 byte order mark the register is UTF-8.
      {"\xEF\xBB\xBFgrave,name\nb1,M\xFCller\nb2,\xED\xA0\x80\n",
       "[name]\n2 b1: M\xEF\xBF\xBDller\n3 b2: "
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\n2: bytes that are no UTF-8, "
       "shown as U+FFFD\n3: bytes that are no UTF-8, shown as U+FFFD"         },
  };
  for (const auto& r : kRows)
    EXPECT_EQ(r.out, shown(read_register(r.in))) << r.in;
}

// When no separator gives a grave column, the reading with commas is kept, so "name;born" stays
// one heading. Byte 0x81 is undefined in Windows-1252 and becomes U+FFFD without a note, because
// the text is valid UTF-8 once decoded.
TEST(ReadRegister, SeparatorAndEncodingAsSpreadsheetsSaveThem) {
  const struct {
    const char* in;
    char separator;
    bool windows_1252;
    const char* out;
  } kRows[] = {
      {"grave;name\r\nb1;\"Lee; Ann\"\r\n",   ';',  false,
       "[name]\n2 b1: Lee; Ann"                                                    },
      {"grave\tname\nb1\tAnn, Bo\n",          '\t', false, "[name]\n2 b1: Ann, Bo" },
 // A comma that gives a grave column wins over a semicolon.
      {"grave,name;born\nb1,A;1\n",           ',',  false, "[name;born]\n2 b1: A;1"},
      {"grave;name\nb1;M\xFCller \x80\x81\n", ';',  true,
       "[name]\n2 b1: M\xC3\xBCller \xE2\x82\xAC\xEF\xBF\xBD"                      },
      {"name;born\nAnn;1901\n",               ',',  false,
       "[name;born]\n1: no column is named grave: the register is not used"        },
  };
  for (const auto& r : kRows) {
    const Register read = read_register(r.in);
    EXPECT_EQ(r.out, shown(read)) << r.in;
    // The text from shown holds neither the separator nor the encoding, so both are compared on
    // their own.
    EXPECT_EQ(r.separator, read.separator) << r.in;
    EXPECT_EQ(r.windows_1252, read.windows_1252) << r.in;
  }
}

TEST(ReadRegister, ABadRowLeavesOutOnlyItself) {
  const struct {
    const char* in;
    const char* out;
  } kRows[] = {
  // Lines ending in CR alone are rows, each with its own number.
      {"grave,name\rb1,Ann\rb2,Bo\r",           "[name]\n2 b1: Ann\n3 b2: Bo"},
      {"grave,name\rb1,A\"n\rb2,Bo\rb3,Cy",
       "[name]\n3 b2: Bo\n4 b3: Cy\n2: a double quote out of place: the row "
       "is not used"                                                         },
      {"grave,name\nb1,\"Ann\nb2,Bo\nb3,Cy\n",
       "[name]\n3 b2: Bo\n4 b3: Cy\n2: a quoted field without its closing "
       "double quote: the row is not used"                                   },
      {"grave,note\rb1,\"two\rlines\"\rb2,x\r",
       "[note]\n2 b1: two\rlines\n4 b2: x"                                   },
  };
  for (const auto& r : kRows)
    EXPECT_EQ(r.out, shown(read_register(r.in))) << r.in;
}

TEST(ReadRegister, RowsOfAGraveInAnyCaseInRegisterOrder) {
  const Register r =
      read_register("grave,name\nbb2,Ann\nBB1,Bo\nbb2,Cy\nbb10,Di\n");
  // These are positions in rows, counted from 0, not line numbers; the stable sort in index keeps
  // 0 before 2.
  EXPECT_EQ((std::vector<std::size_t>{0, 2}), r.rows_of("BB2"));
  // Whole identifiers are compared, so bb10 is not among the rows of bb1.
  EXPECT_EQ((std::vector<std::size_t>{1}), r.rows_of("bb1"));
  EXPECT_TRUE(r.rows_of("bb3").empty());
  EXPECT_TRUE(r.rows_of("").empty());
}

}  // namespace
}  // namespace gravesite
