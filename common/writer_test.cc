#include "common/writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "common/files.h"
#include "common/test_support.h"
#include "common/texts.h"

namespace common {
namespace {

using std::string_view_literals::operator""sv;

// The writer is reached through the table of open files, as the programs
// reach it, so that what reaches the file is checked after its closing.

TEST_F(Files, WritesExactlyTheBytes) {
  const std::string path = folder_ / "out.txt";
  put_bytes(path, "old content that must go");
  open_output(2, path);
  write_text(2, "ab");
  write_text(2, "");
  write_line(2, "c\0d"sv);
  write_line(2, "");
  write_text(2, "\xa3");
  close_file(2);
  EXPECT_EQ(Text("abc\0d\r\n\r\n\xa3", 10), file_bytes(path));

  // A closed number opens again at once, and the file reads back.
  open_input(2, path);
  EXPECT_EQ("abcd", read_line(2));
  EXPECT_EQ("", read_line(2));
  EXPECT_EQ("\xa3", read_line(2));
  EXPECT_TRUE(at_end(2));
}

// Every length of a short text, from 0 to 40 bytes, as a text and as a
// line.
TEST_F(Files, EveryShortLengthArrivesWhole) {
  const std::string path = folder_ / "short.txt";
  open_output(2, path);
  Text expected;
  for (int size = 0; size <= 40; ++size) {
    Text text;
    for (int i = 0; i < size; ++i)
      text.push_back(static_cast<char>('A' + (size + i) % 26));
    write_text(2, text);
    write_line(2, text);
    expected += text + text + "\r\n";
  }
  close_file(2);
  EXPECT_EQ(expected, file_bytes(path));
}

TEST_F(Files, LargeWritesArriveWhole) {
  const std::string path = folder_ / "big.txt";
  const Text line(kMaxTextBytes, 'q');
  open_output(3, path);
  Text expected;
  for (int i = 0; i < 10; ++i) {
    write_line(3, line);
    write_text(3, "z");
    expected += line + "\r\nz";
  }
  close_file(3);
  EXPECT_EQ(expected, file_bytes(path));
}

TEST_F(Files, DiskFullWhenTheBufferFills) {
  const std::string full = folder_ / "full.txt";
  ASSERT_EQ(0, ::symlink("/dev/full", full.c_str()));
  open_output(1, full);
  EXPECT_EQ(Failure::kDiskFull, failure_of([] {
              for (int i = 0; i < 10; ++i)
                write_line(1, Text(30000, 'x'));
            }));
  // What failed is not written a second time at the close.
  EXPECT_EQ(std::nullopt, failure_of([] { close_file(1); }));
}

}  // namespace
}  // namespace common
