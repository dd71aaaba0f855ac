/*
 * Exercises the table of open files against a real file system: closing, opening, numbers and
 * modes, line numbers, and refusals by the host. Each test prepares files under folder_, calls the
 * operations by number, and compares either the bytes left on disk or the kind of failure that
 * failure_of reports, with nullopt for none. The table is shared by the whole process, so a number
 * left open stays in use for the calls that follow. Several tests also change or count the
 * descriptors of the process itself, and put back what they changed before checking results.
 */
#include "common/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "common/failure.h"
#include "common/test_support.h"
#include "common/texts.h"

namespace common {
namespace {

using std::string_view_literals::operator""sv;

// Counts the entries of /proc/self/fd. The total includes ".", ".." and the descriptor opendir
// itself uses, so only the difference between two calls means anything.
int open_descriptors() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (::readdir(dir) != nullptr)
    ++count;
  ::closedir(dir);
  return count;
}

// ---- Closing ----------------------------------------------------------------

TEST_F(Files, OutputWithoutWritesIsEmpty) {
  const std::string path = folder_ / "out.txt";
  // Gives the file something to lose, so that an empty result proves the truncation and not just a
  // new file.
  put_bytes(path, "old");
  open_output(2, path);
  EXPECT_EQ("", file_bytes(path));  // emptied on opening, not on closing
  close_all();
  EXPECT_EQ("", file_bytes(path));
}

TEST_F(Files, DiskFullAtCloseStillCloses) {
  const std::string full = folder_ / "full.txt";
  const std::string kept = folder_ / "kept.txt";
  // /dev/full can be opened for writing but refuses every write with ENOSPC, which stands for a
  // full disk without filling one.
  ASSERT_EQ(0, ::symlink("/dev/full", full.c_str()));
  // Taken before the first opening, to be compared at the end: a descriptor leaked by a failed
  // close would raise the later count.
  const int descriptors = open_descriptors();

  open_output(1, full);
  // This succeeds because the few bytes are only held in the writer's buffer; the refusal comes
  // when closing flushes them.
  write_line(1, "lost");
  EXPECT_EQ(Failure::kDiskFull, failure_of([] { close_file(1); }));
  // The number is free although its closing failed, because close_number takes the entry out of
  // the table before it flushes.
  EXPECT_EQ(Failure::kBadFileNameOrNumber,
            failure_of([] { write_text(1, ""); }));

  // The failing file gets the lower number on purpose: close_all goes upward from 1, so file 2 is
  // written out only if the loop goes on after the failure.
  open_output(1, full);
  open_output(2, kept);
  write_line(1, "lost");
  write_line(2, "kept");
  EXPECT_EQ(Failure::kDiskFull, failure_of([] { close_all(); }));
  EXPECT_EQ("kept\r\n", file_bytes(kept));
  EXPECT_EQ(descriptors, open_descriptors());
  EXPECT_EQ(std::nullopt, failure_of([] { close_all(); }));  // all were closed
}

// ---- Opening ----------------------------------------------------------------

TEST_F(Files, OpeningFailures) {
  put_bytes(folder_ / "plain.txt", "x\r\n");
  std::filesystem::create_directory(folder_ / "sub");
  // A name of 300 bytes is over the usual limit of 255 for one component, so the host answers
  // ENAMETOOLONG.
  const std::string too_long = folder_ / std::string(300, 'n');
  // The rows take different ways to their failure. Names that are empty or hold a wildcard or NUL
  // are refused before the host is asked. For a missing name folder_exists decides between file
  // and path, while plain.txt/x.txt gives ENOTDIR. The folder sub opens for reading and is refused
  // after fstat, but for writing open itself refuses it with EISDIR. The sv suffix keeps the NUL
  // inside its row's name.
  const struct {
    std::string name;
    bool writing;
    Failure failure;
  } kRows[] = {
      {folder_ / "missing.txt",     false, Failure::kFileNotFound       },
      {folder_ / "nofolder/x.txt",  false, Failure::kPathNotFound       },
      {folder_ / "nofolder/x.txt",  true,  Failure::kPathNotFound       },
      {folder_ / "nofolder\\x.txt", true,  Failure::kPathNotFound       },
      {folder_ / "plain.txt/x.txt", false, Failure::kPathNotFound       },
      {folder_ / "plain.txt/x.txt", true,  Failure::kPathNotFound       },
      {folder_ / "sub",             false, Failure::kAccessError        },
      {folder_ / "sub",             true,  Failure::kAccessError        },
      {folder_ / "a*.txt",          false, Failure::kBadFileName        },
      {folder_ / "a?.txt",          true,  Failure::kBadFileName        },
      {folder_ / "plain.txt\0x"sv,  false, Failure::kBadFileName        },
      {too_long,                    true,  Failure::kBadFileName        },
      {"",                          false, Failure::kBadFileNameOrNumber},
      {"",                          true,  Failure::kBadFileNameOrNumber},
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.failure, failure_of([&] {
                if (r.writing) {
                  open_output(1, r.name);
                } else {
                  open_input(1, r.name);
                }
              }))
        << r.name << (r.writing ? " for writing" : " for reading");
    // Should a row open its file against expectation, number 1 is freed here, so the next row does
    // not fail with kFileAlreadyOpen instead of its own failure.
    close_all();
  }
  // The name was refused before open could create it; a check made after O_CREAT would have left
  // this file behind.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "a?.txt"));
}

TEST_F(Files, BackslashSeparatesFolders) {
  std::filesystem::create_directory(folder_ / "data");
  put_bytes(folder_ / "data/b.dxf", "0\r\nEOF\r\n");
  open_input(1, folder_ / "data\\b.dxf");
  EXPECT_EQ("0", read_line(1));
  open_output(2, folder_ / "data\\mapb.txt");
  write_line(2, "x");
  // Needed before the bytes are compared, as the line may still be in the writer's buffer.
  close_all();
  // Read back with "/", which shows that the file went into the folder and not beside it under a
  // name holding a backslash.
  EXPECT_EQ("x\r\n", file_bytes(folder_ / "data/mapb.txt"));
}

TEST_F(Files, NumbersAndModes) {
  const std::string in = folder_ / "in.txt";
  const std::string out = folder_ / "out.txt";
  put_bytes(in, "a\r\n");
  // The values next to both ends of 1 to 255, a negative one that would become a huge index if
  // cast unchecked, and the largest FileNumber.
  for (const int n : {0, 256, -1, 32767}) {
    const auto number = static_cast<FileNumber>(n);
    EXPECT_EQ(Failure::kBadFileNameOrNumber,
              failure_of([&] { open_input(number, in); }))
        << number;
    EXPECT_EQ(Failure::kBadFileNameOrNumber,
              failure_of([&] { open_output(number, out); }))
        << number;
    EXPECT_EQ(std::nullopt, failure_of([&] { close_file(number); }));
  }
  // 255 is the highest valid number and uses the last of the table's 256 entries; entry 0 stays
  // empty.
  open_input(255, in);
  open_output(1, out);
  EXPECT_EQ(Failure::kFileAlreadyOpen,
            failure_of([&] { open_input(255, in); }));
  // Number 1 is open for writing, yet it is refused for reading too: a number holds one file,
  // whatever its mode.
  EXPECT_EQ(Failure::kFileAlreadyOpen, failure_of([&] { open_input(1, in); }));
  // The same name for writing under another number, whatever its mode.
  EXPECT_EQ(Failure::kFileAlreadyOpen,
            failure_of([&] { open_output(2, out); }));
  // Here the name is open for reading under 255. Opening it for output would empty a file that is
  // still being read.
  EXPECT_EQ(Failure::kFileAlreadyOpen, failure_of([&] { open_output(2, in); }));
  // From here on the number is valid but its file has the wrong mode, or there is no file, or the
  // number is out of range; file_for answers all three alike.
  EXPECT_EQ(Failure::kBadFileNameOrNumber, failure_of([] { (void)at_end(1); }));
  EXPECT_EQ(Failure::kBadFileNameOrNumber,
            failure_of([] { (void)read_line(1); }));
  EXPECT_EQ(Failure::kBadFileNameOrNumber,
            failure_of([] { write_line(255, "x"); }));
  EXPECT_EQ(Failure::kBadFileNameOrNumber,
            failure_of([] { (void)read_line(7); }));
  EXPECT_EQ(Failure::kBadFileNameOrNumber, failure_of([] {
              Text field;
              read_field(256, field);
            }));
  close_file(7);  // nothing open there: ignored
  // Still the first line: none of the refused calls closed file 255 or moved its reader.
  EXPECT_EQ("a", read_line(255));
}

TEST_F(Files, LineNumberOfAFile) {
  const std::string path = folder_ / "lines.txt";
  put_bytes(path, "a\r\n10,20\r\nc");
  open_input(1, path);
  // Before any read the number is already 1, not 0.
  EXPECT_EQ(1, line_number(1));
  EXPECT_EQ("a", read_line(1));
  Text field;
  read_field(1, field);
  read_field(1, field);
  EXPECT_EQ(2, line_number(1));
  EXPECT_EQ("c", read_line(1));
  EXPECT_EQ(3, line_number(1));
  EXPECT_EQ(Failure::kBadFileNameOrNumber,
            failure_of([] { (void)line_number(2); }));
}

TEST_F(Files, StandardDescriptorsStayFree) {
  // With standard input closed, open() would hand its number to the file,
  // and what is later meant for the console would land in the file.
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  ::close(STDIN_FILENO);
  open_output(2, folder_ / "out.txt");
  // The first file was moved above the standard numbers, so 0 is free again and this opening has
  // to be moved as well. Reading a name that is open for writing is allowed; only open_output
  // compares names.
  open_input(3, folder_ / "out.txt");
  // F_GETFD fails on a number that is not open. The answer is stored now because dup2 below fills
  // the number again.
  const bool still_free = ::fcntl(STDIN_FILENO, F_GETFD) == -1;
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  EXPECT_TRUE(still_free);
}

// Refusals of the host beyond the names of OpeningFailures, each made by a
// real call.
TEST_F(Files, RefusalsOfTheHost) {
  // A read-only file of the kernel, which refuses writing even to root
  // (EACCES; EROFS where /sys is mounted read-only).
  const std::string read_only = "/sys/devices/system/cpu/online";
  // Skipped where the host has no such file, since opening it would then test another refusal.
  if (std::filesystem::exists(read_only)) {
    EXPECT_EQ(Failure::kAccessError,
              failure_of([&] { open_output(1, read_only); }));
  }

  // No descriptor left: the limit lowered to the lowest one free.
  const std::string in = folder_ / "in.txt";
  put_bytes(in, "a\r\n");
  // open returns the lowest free descriptor, so opening and closing one tells which number the
  // next opening will get.
  const int lowest_free = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  rlimit saved;
  ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &saved));
  rlimit tight = saved;
  // The limit is one more than the highest number allowed: with 5 as the lowest free, a limit of 5
  // permits 0 to 4, and the next open gets EMFILE.
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &tight));
  // Both results are only stored here and compared once the limit is restored, so the checks do
  // not run short of descriptors themselves.
  const std::optional<Failure> reading = failure_of([&] { open_input(1, in); });
  const std::optional<Failure> writing =
      failure_of([&] { open_output(2, folder_ / "out.txt"); });
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(Failure::kTooManyFiles, reading);
  EXPECT_EQ(Failure::kTooManyFiles, writing);

  // And with room again, the same file opens.
  open_input(1, in);
  // Number 1 is usable because open_input fills its table entry only after the host has opened the
  // file.
  EXPECT_EQ("a", read_line(1));
}

}  // namespace
}  // namespace common
