/*
 * Checks how the byte reader cuts a source into lines and numeric fields, how it numbers them and
 * what it notes about their line ends. Tables of short sources are read from memory, and the line
 * table also through the numbered files. Later tests aim at refilling: a reader on memory never
 * refills, so its reads serve as the answer that a reader on a descriptor must match when a line
 * end, blanks or a byte 26 meet the edge of its buffer.
 */
#include "common/reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "common/files.h"
#include "common/test_support.h"
#include "common/texts.h"

namespace common {
namespace {

using std::string_literals::operator""s;
using std::string_view_literals::operator""sv;

// ---- The line read ------------------------------------------------------

struct LineRow {
  const char* name;
  Text bytes;
  // What the reads give, in order, until the end of the data. An empty list means that nothing can
  // be read at all, which differs from one empty line: a byte 26 at the start gives the former, a
  // single CR LF the latter.
  std::vector<Text> lines;
};

// Long enough that a rare byte after it lies inside a whole block of the
// scan for line ends.
const Text kPad = "0123456789abcdefghijklmnopqrstuv";

// Each row gets a reader of its own, so its first CR or LF settles the line ends for that row
// alone. In x CR a LF b CR the CR comes first, so the LF stays and the lines are x and a LF b. In
// a LF b CR LF c CR d LF the LF comes first with no CR right after it, so all four line ends
// count.
const LineRow kLineRows[] = {
    {"CR LF ends lines",                 "abc\r\ndef\r\n",           {"abc", "def"}         },
    {"CR alone ends a line",             "abc\rdef",                 {"abc", "def"}         },
    {"CR CR LF is an empty line",        "abc\r\r\n",                {"abc", ""}            },
    {"after CR LF a lone LF stays",
     "x\r\na\nb\n\nc\r\nd",                                          {"x", "a\nb\n\nc", "d"}},
    {"CR alone first: LFs stay",         "x\ra\nb\r",                {"x", "a\nb"}          },
    {"LF CR stays in the line",          "ab\n\r\ncd\r\n",           {"ab\n\r\ncd"}         },
    {"LF at the start is kept",          "\n\r",                     {"\n\r"}               },
    {"NUL is dropped",                   "a\0b\0\r\n\0\0c"s,         {"ab", "c"}            },
    {"NUL is no byte between LF and CR", "a\n\0\rb\r\n"s,            {"a\n\rb"}             },
    {"CR NUL LF is one line end",        "a\r\0\nb"s,                {"a", "b"}             },
    {"a line of NULs is empty",          "a\r\n\0"s,                 {"a", ""}              },
    {"byte 26 mid-file ends the data",   "ab\032cd\r\nef\r\n",       {"ab"}                 },
    {"byte 26 after a line",             "ab\r\n\032cd",             {"ab"}                 },
    {"byte 26 after CR",                 "ab\r\032\n",               {"ab"}                 },
    {"byte 26 first",                    "\032ab",                   {}                     },
    {"the empty file",                   "",                         {}                     },
    {"one line end",                     "\r\n",                     {""}                   },
    {"blanks and tabs are kept",         " \t a \r\n",               {" \t a "}             },
    {"rules hold far into a line",
     kPad + "\n\r" + kPad + '\0' + kPad + "\r\n" + kPad,
     {kPad + "\n\r" + kPad + kPad, kPad}                                                    },
    {"byte 26 far into a line",          kPad + "\032" + kPad,       {kPad}                 },
    {"bytes 128 to 255 are kept",        "\xa3\xff\r\n",             {"\xa3\xff"}           },
 // A first line end of LF alone: Linux line ends for the whole file.
    {"LF alone first: every end counts",
     "a\nb\r\nc\rd\n",                                               {"a", "b", "c", "d"}   },
    {"Linux: LF LF is an empty line",    "a\n\nb",                   {"a", "", "b"}         },
    {"Linux: LF CR is two line ends",    "a\nb\n\rc",                {"a", "b", "", "c"}    },
    {"Linux: CR NUL LF is one line end", "a\nb\r\0\nc"s,             {"a", "b", "c"}        },
    {"Linux: NULs after the first LF",   "a\n\0\0b\n"s,              {"a", "b"}             },
    {"Linux: NULs after the last LF",    "a\n\0"s,                   {"a", ""}              },
    {"Linux: LF then byte 26",           "a\n\032b\r\n",             {"a"}                  },
    {"Linux: the first byte is an LF",   "\nab",                     {"", "ab"}             },
    {"Linux: rules hold far into lines",
     kPad + "\n" + kPad + '\0' + kPad + "\r\n" + kPad + "\n" + kPad,
     {kPad, kPad + kPad, kPad, kPad}                                                        },
    {"byte 26 before any line end",      "ab\032\ncd\n",             {"ab"}                 },
};

// Reads lines until at_end says none is left; then a read fails.
template <typename AtEnd, typename ReadLine>
std::vector<Text> lines_until_end(AtEnd at_end_now, ReadLine read) {
  std::vector<Text> lines;
  // Old contents that a read must replace and not add to.
  Text line = "stale";
  // The cap ends the loop even if at_end never turns true; the checks below then report it.
  while (!at_end_now() && lines.size() < 100) {
    read(line);
    lines.push_back(line);
  }
  // at_end and the reads have to agree: once no byte is left a read raises kInputPastEnd, and the
  // failed read leaves the end met, as the next check asks.
  EXPECT_EQ(Failure::kInputPastEnd, failure_of([&] { read(line); }));
  EXPECT_TRUE(at_end_now());
  return lines;
}

TEST(ReadLine, LineEndRulesInMemory) {
  for (const auto& r : kLineRows) {
    // The constructor on bytes scans at once for the byte that decides the line ends, so no refill
    // takes part here. The reader only points into r.bytes, which outlives it.
    ByteReader reader(r.bytes);
    EXPECT_EQ(r.lines, lines_until_end([&] { return reader.at_end(); },
                                       [&](Text& t) { reader.read_line(t); }))
        << r.name;
  }
}

TEST_F(Files, LineEndRulesThroughFiles) {
  const std::string path = folder_ / "in.txt";
  for (const auto& r : kLineRows) {
    put_bytes(path, r.bytes);
    open_input(1, path);
    EXPECT_EQ(r.lines, lines_until_end([] { return at_end(1); },
                                       [](Text& t) { t = read_line(1); }))
        << r.name;
    close_file(1);
  }
}

TEST(ReadLine, LongestLine) {
  // In each line-end style: the longest line is read whole, and one byte
  // too many fails rather than cutting the line short; a dropped NUL does
  // not count.
  const Text longest(kMaxTextBytes, 'x');
  for (const Text line_end : {"\r\n", "\r", "\n"}) {
    const Text bytes = longest + line_end + longest + "yz" + line_end;
    ByteReader reader(bytes);
    Text line;
    reader.read_line(line);
    EXPECT_EQ(longest, line) << line_end.size();
    EXPECT_EQ(Failure::kOutOfStringSpace,
              failure_of([&] { reader.read_line(line); }))
        << line_end.size();
    // The source line is one byte over the limit, but the reader moves the run before the NUL into
    // its own text and skips the NUL, so only 32767 bytes count.
    const Text with_nul = longest + Text(1, '\0') + line_end;
    ByteReader nul_reader(with_nul);
    nul_reader.read_line(line);
    EXPECT_EQ(longest, line) << line_end.size();
  }
}

TEST(LineNumber, CountsTheLineEndsTakenBeforeEachRead) {
  const struct {
    const char* name;
    TextView bytes;
    const char* reads;  // "L" a line, "F" a field, up to the end
    std::vector<std::int64_t> numbers;
    std::int64_t past_end;  // of a read after them, which fails
  } kRows[] = {
      {"CR LF lines",              "a\r\nb\r\n",       "LL",    {1, 2},       3},
      {"CR alone and CR CR",       "a\rb\r\rc",        "LLLL",  {1, 2, 3, 4}, 4},
      {"a kept LF is no line end", "x\ra\nb\rc",       "LLL",   {1, 2, 3},    3},
      {"LF CR stays in a line",    "ab\n\r\ncd\r\nef", "LL",    {1, 2},       2},
      {"Linux line ends",          "a\nb\r\nc\rd",     "LLLL",  {1, 2, 3, 4}, 4},
      {"CR NUL LF is one",         "a\r\0\nb"sv,       "LL",    {1, 2},       2},
      {"fields on one line",
       "10,20\r\n30 40\r\n5",                          "FFFFF",
       {1, 1, 2, 2, 3},
       3                                                                       },
      {"blanks then a line end",   "10  \r\n20  \r\n", "FF",    {1, 2},       3},
      {"a field, then its line",   "10 x\r\ny",        "FLL",   {1, 1, 2},    2},
      {"Linux fields",             "1\n2 \n3",         "FFF",   {1, 2, 3},    3},
  };
  for (const auto& r : kRows) {
    ByteReader reader(r.bytes);
    EXPECT_EQ(1, reader.line_number()) << r.name;
    std::vector<std::int64_t> numbers;
    Text got;
    for (const char* read = r.reads; *read != '\0'; ++read) {
      if (*read == 'F') {
        reader.read_field(got);
      } else {
        reader.read_line(got);
      }
      numbers.push_back(reader.line_number());
    }
    EXPECT_EQ(r.numbers, numbers) << r.name;
    EXPECT_TRUE(reader.at_end()) << r.name;
    EXPECT_EQ(Failure::kInputPastEnd,
              failure_of([&] { reader.read_line(got); }))
        << r.name;
    // read_bytes sets the number before it finds that no byte is left, so a failed read moves it
    // too. After two lines that both end in CR LF it is 3, though there is no third line; after a
    // last line without an end it stays at that line.
    EXPECT_EQ(r.past_end, reader.line_number()) << r.name;
  }
}

TEST(LoneLineFeed, TheFirstOneAndTheFirstLineEnd) {
  // Read to the end in lines, or in fields. A CR directly after an LF
  // stays in the line, so the line end is the CR after it.
  const struct {
    const char* name;
    TextView bytes;
    bool fields;
    // The line of the first LF that was kept, 0 when none was. Later ones do not change it: in x
    // CR LF a LF b LF c the answer stays 2.
    std::int64_t lone_line;
    // Whether an LF follows the first CR that ends a line. In a LF CR CR b the first CR stays in
    // the line and the second ends it with b after it, so that row says false.
    bool cr_lf;
  } kRows[] = {
      {"after CR LF",                    "x\r\na\nb\nc\r\nd\ne", false, 2, true },
      {"after CR alone",                 "x\ra\nb\r",            false, 2, false},
      {"CR NUL LF is CR LF",             "x\r\0\ny\nz"sv,        false, 2, true },
      {"an LF before the first CR",      "ab\n\r\ncd\r\n",       false, 1, true },
      {"a CR after an LF CR ends it",    "a\n\r\rb\nc",          false, 1, false},
      {"CRs after LFs stay in the line", "a\n\r\n\rb\r\nc\nd",   false, 1, true },
      {"byte 26 before any line end",    "a\n\r\x1a\r\n",        false, 1, false},
      {"none",                           "a\r\nb\r\n",           false, 0, true },
      {"Linux line ends have none",      "a\nb\r\nc",            false, 0, false},
      {"in a field",                     "1\r\n2\n3\r\n",        true,  2, true },
      {"the first line end is a blank",  "1 \r\n2\n0\r\n",       true,  2, true },
  };
  for (const auto& r : kRows) {
    ByteReader reader(r.bytes);
    Text got;
    while (!reader.at_end()) {
      if (r.fields) {
        reader.read_field(got);
      } else {
        reader.read_line(got);
      }
    }
    EXPECT_EQ(r.lone_line, reader.lone_line_feed_line()) << r.name;
    EXPECT_EQ(r.cr_lf, reader.first_line_end_is_cr_lf()) << r.name;
  }
}

// ---- The numeric field read -------------------------------------------------

TEST(ReadField, WhatEachFieldConsumes) {
  // One field is read, and the line read after it shows how much the field took along. With 10,
  // blanks, CR LF and 20 that line is 20, since the blanks and the line end went with the field.
  const struct {
    const char* name;
    // An octal escape takes at most three digits, so \03220 is byte 26 and then the text 20, and
    // \0002 is a NUL and then a 2.
    TextView bytes;
    const char* field;
    std::optional<const char*> next_line;  // none: at the end
  } kRows[] = {
      {"comma",                        "10,20\r\n",    "10",     "20"        },
      {"leading blanks, CR LF",        "  10\r\n20",   "10",     "20"        },
      {"blanks then CR LF",            "10   \r\n20",  "10",     "20"        },
      {"blanks then comma",            "10  ,20",      "10",     "20"        },
      {"blanks then text",             "10 20\r\n",    "10",     "20"        },
      {"CR alone",                     "10\r20",       "10",     "20"        },
      {"CR NUL LF",                    "10\r\0\n20"sv, "10",     "20"        },
      {"end of data",                  "10",           "10",     std::nullopt},
      {"blanks then end",              "10   ",        "10",     std::nullopt},
      {"byte 26",                      "10\03220",     "10",     std::nullopt},
      {"blanks then byte 26",          "10 \032",      "10",     std::nullopt},
      {"empty line",                   "\r\nx",        "",       "x"         },
      {"line of blanks",               "   \r\nx",     "",       "x"         },
      {"text",                         "abc\r\nx",     "abc",    "x"         },
      {"tab and quote kept",           "1\t\"2\r\n",   "1\t\"2", std::nullopt},
      {"LF kept, CR after it dropped", "1\n\r2 x",     "1\n2",   "x"         },
      {"NUL dropped",                  "1\0002,x"sv,   "12",     "x"         },
 // LF alone is the first line end: it ends fields as CR does.
      {"Linux: LF",                    "10\n20\n",     "10",     "20"        },
      {"Linux: blanks then LF",        " 10  \n20",    "10",     "20"        },
      {"Linux: LF then CR",            "10\n8\n\r2",   "10",     "8"         },
      {"Linux: empty line",            "\nx\n",        "",       "x"         },
      {"Linux: text",                  "ab c\nx\n",    "ab",     "c"         },
  };
  for (const auto& r : kRows) {
    ByteReader reader(r.bytes);
    Text field = "stale";
    reader.read_field(field);
    EXPECT_EQ(r.field, field) << r.name;
    if (r.next_line) {
      Text line;
      reader.read_line(line);
      EXPECT_EQ(*r.next_line, line) << r.name;
    } else {
      EXPECT_TRUE(reader.at_end()) << r.name;
    }
  }
}

TEST(ReadField, NothingLeftFails) {
  // Blanks alone are no field: they are skipped first, and then the end of the data or a byte 26
  // leaves nothing to start one. The 5 behind the byte 26 is not reached.
  for (const TextView bytes : {"", "   ", " \0325", "\032"}) {
    ByteReader reader(bytes);
    Text field;
    EXPECT_EQ(Failure::kInputPastEnd,
              failure_of([&] { reader.read_field(field); }))
        << bytes;
  }
  const Text huge(kMaxTextBytes + 1, '7');
  ByteReader reader(huge);
  Text field;
  EXPECT_EQ(Failure::kOutOfStringSpace,
            failure_of([&] { reader.read_field(field); }));
}

// ---- Refilling the buffer ---------------------------------------------------

// What a run of reads gives: each line ("L") or field ("F") with its line
// number, or the failure ("!"), until the end. `pattern` picks the read for
// each step, cycling.
template <typename Reader>
std::vector<Text> transcript(Reader& reader, std::string_view pattern) {
  std::vector<Text> out;
  Text got;
  for (std::size_t step = 0; !reader.at_end(); ++step) {
    const bool field = pattern[step % pattern.size()] == 'F';
    const auto failure = failure_of([&] {
      if (field) {
        reader.read_field(got);
      } else {
        reader.read_line(got);
      }
    });
    // Where a too long read gives up depends on the buffer: on memory it first runs to the end of
    // the line, on a file it may stop at the buffer's edge. Reads after a failure could therefore
    // differ, so the transcript ends here.
    if (failure) {
      out.push_back("!" + std::to_string(static_cast<int>(*failure)));
      break;
    }
    // The notes on line ends go in after each read, not just at the end. A reader on memory has
    // looked for the first line end before its first read, while one on a file knows only the
    // bytes it has got, so the two match only if each refill goes on with that search.
    out.push_back((field ? "F" : "L") + got + " @" +
                  std::to_string(reader.line_number()) + " lone LF @" +
                  std::to_string(reader.lone_line_feed_line()) +
                  (reader.first_line_end_is_cr_lf() ? " CR LF" : ""));
  }
  return out;
}

// The reads of `bytes` in memory and, written to `path`, from the file give
// the same transcript for each of `patterns`.
void expect_same_reads(const Text& bytes, const std::string& path,
                       std::initializer_list<const char*> patterns,
                       const std::string& label) {
  put_bytes(path, bytes);
  for (const char* pattern : patterns) {
    ByteReader memory(bytes);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ByteReader file(fd);
    EXPECT_EQ(transcript(memory, pattern), transcript(file, pattern))
        << pattern << " " << label;
    ::close(fd);
  }
}

TEST_F(Files, BufferEdgeChangesNothing) {
  // The bytes at the edge of the first buffer: the first of them is the
  // last byte of one read from the file, the rest start the next one.
  const TextView kEdges[] = {"\r\n", "\n\r",  "\r\0\n"sv, "\n\0\r"sv, "\032",
                             " ,",   " \r\n", "1\r",      "\r\032"};
  const TextView kLinuxEdges[] = {"\n",       "\n\r", "\r\n",
                                  "\n\0\r"sv, " \n",  "1\n"};
  const std::string path = folder_ / "edge.txt";
  for (const TextView line_end : {"\r\n"sv, "\n"sv}) {
    for (const TextView edge : line_end == "\n"
                                   ? std::span<const TextView>(kLinuxEdges)
                                   : std::span<const TextView>(kEdges)) {
      const Text line = "abc 12,3" + Text(line_end);
      Text bytes;
      // Whole lines come first, then p bytes up to 32767, one short of the buffer. With CR LF that
      // makes 3276 lines of 10 bytes and seven p, so edge[0] lands at offset 32767, the last byte
      // of the first read, and edge[1] opens the second.
      while (bytes.size() + line.size() < ByteReader::kBufferBytes - 1) {
        bytes += line;
      }
      bytes.append(ByteReader::kBufferBytes - 1 - bytes.size(), 'p');
      bytes.append(edge);
      // The text after the edge shows that the reads pick up at the right byte; behind a byte 26
      // it must not appear.
      bytes += "tail 4" + Text(line_end) + "end";
      expect_same_reads(bytes, path, {"L", "F", "LFF"},
                        "around " + std::to_string(edge[0]) +
                            " with lines ending in " +
                            std::to_string(line_end.size()) + " bytes");
    }
  }
}

TEST_F(Files, FirstLineEndAtTheBufferEdge) {
  // Only NULs, which are dropped, stand before the first line end, so it
  // lies at the end of the first read from the file, and what decides the
  // line ends (the byte after the first LF) comes with the next read.
  const TextView kTails[] = {
      "\n\r\ncd\r\n", "\n\0\0\rcd\n"sv, "\ncd\r\nef",   "\n\0\0"sv,     "\n",
      " \n\0\0\rc"sv, " \n\0cd\n"sv,    "\n\0\0\n\r"sv, "\r\0\0\nx\n"sv};
  const std::string path = folder_ / "first.txt";
  for (const TextView tail : kTails) {
    // Slides the tail across the edge. A tail shorter than `back` ends within the first read; the
    // next one then gets no bytes, which settles a lone LF as a Linux line end.
    for (const std::size_t back :
         {std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
      Text bytes = "7";
      // The 7 and the NULs fill all but the last `back` bytes of the buffer. With `back` at 2 and
      // the tail LF NUL NUL CR c d LF, the first read ends in LF NUL and the line ends are still
      // open. The reader carries those two bytes into the other half, and the CR that comes with
      // the next read decides for CR line ends.
      bytes.append(ByteReader::kBufferBytes - back - 1, '\0');
      bytes.append(tail);
      expect_same_reads(bytes, path, {"L", "F", "FL"},
                        "tail " + testing::PrintToString(Text(tail)) +
                            " from " + std::to_string(back) +
                            " before the edge");
    }
  }
}

TEST_F(Files, RefusedReadIsNoEndOfFile) {
  // A folder refuses read(); the reader must fail, not report an end.
  const int fd = ::open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ByteReader reader(fd);
  // The constructor on a descriptor reads nothing, so at_end makes the first system call and has
  // to pass the refusal on. Taken for the end, it would make the folder look like an empty file.
  EXPECT_EQ(Failure::kAccessError, failure_of([&] { (void)reader.at_end(); }));
  ::close(fd);
}

}  // namespace
}  // namespace common
