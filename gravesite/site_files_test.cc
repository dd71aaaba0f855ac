#include "gravesite/site_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/test_support.h"

namespace gravesite {
namespace {

using common::file_bytes;
using common::put_bytes;
using common::TempFolder;

ino_t inode_of(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A page written in pieces against the old site's file of its name: a
// hard link to the old file when every byte is the same, else a file of
// the new bytes, wherever the pieces and the difference fall against the
// blocks the old file is read in.
TEST(SitePage, LinkedWhenTheSameElseWritten) {
  const std::string big(200000, 'x');
  const struct {
    const char* what;
    std::optional<std::string> old_bytes;
    std::vector<std::string> pieces;
    bool linked;
  } kCases[] = {
      {"same",                      "abc",        {"a", "bc"},                                true },
      {"same, several blocks",
       big,                                       {big.substr(0, 70000), big.substr(70000)},
       true                                                                                        },
      {"both empty",                "",           {},                                         true },
      {"the last byte differs",     big,          {big.substr(0, 199999), "y"},               false},
      {"a byte in a block differs",
       big,                                       {big.substr(0, 100), "Q", big.substr(101)},
       false                                                                                       },
      {"shorter",                   big,          {big.substr(0, 1000)},                      false},
      {"longer",                    "abc",        {"abc", "d"},                               false},
      {"no old file",               std::nullopt, {"abc"},                                    false},
  };
  for (const auto& c : kCases) {
    TempFolder old_site, site;
    std::filesystem::create_directory(old_site / "b");
    if (c.old_bytes) put_bytes(old_site / "b/x.htm", *c.old_bytes);
    SiteWriter writer(site.path(), old_site.path(), "site");
    SiteWriter::Page page(writer, "b/x.htm");
    std::string all;
    for (const std::string& piece : c.pieces) {
      page.append(piece);
      all += piece;
    }
    page.finish();
    EXPECT_EQ(all, file_bytes(site / "b/x.htm")) << c.what;
    EXPECT_EQ(c.linked,
              inode_of(site / "b/x.htm") == inode_of(old_site / "b/x.htm"))
        << c.what;
    EXPECT_EQ(c.linked ? 0u : 1u, writer.changed()) << c.what;
    if (c.old_bytes) {
      EXPECT_EQ(*c.old_bytes, file_bytes(old_site / "b/x.htm")) << c.what;
    }
  }
}

// A file that cannot be written is named as the user named the site, not
// by the temporary folder that the failed run removes.
TEST(SitePage, AFailureNamesTheFileInTheSite) {
  TempFolder site;
  SiteWriter writer(site.path(), "", "out/site");
  struct rlimit before {};
  ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &before));
  const struct rlimit small = {1000, before.rlim_max};
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
  std::optional<SiteError> error;
  try {
    SiteWriter::Page page(writer, "b/x.htm");
    page.append(std::string(100000, 'x'));
    page.finish();
  } catch (const SiteError& e) {
    error = e;
  }
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_TRUE(error);
  EXPECT_EQ("out/site/b/x.htm", error->file);
}

// A picture on another file system than the site's is copied, and a copy
// of the old site's bytes is the old file.
TEST(SiteWriter, CopiesWhereNoLinkCanBeMade) {
  struct stat shm {};
  struct stat temp {};
  if (::stat("/dev/shm", &shm) != 0 ||
      ::stat(testing::TempDir().c_str(), &temp) != 0 ||
      shm.st_dev == temp.st_dev) {
    GTEST_SKIP() << "no other file system for the picture";
  }
  char pattern[] = "/dev/shm/gravesite-picture-XXXXXX";
  const int fd = ::mkstemp(pattern);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const std::string picture = pattern;
  put_bytes(picture, std::string(150000, 'p'));
  TempFolder old_site, site;
  SiteWriter first(old_site.path(), "", "site");
  first.link_or_copy(picture, "pictures/p.jpg");
  EXPECT_EQ(std::string(150000, 'p'), file_bytes(old_site / "pictures/p.jpg"));
  SiteWriter again(site.path(), old_site.path(), "site");
  again.link_or_copy(picture, "pictures/p.jpg");
  EXPECT_EQ(inode_of(old_site / "pictures/p.jpg"),
            inode_of(site / "pictures/p.jpg"));
  EXPECT_EQ(0u, again.changed());
  std::filesystem::remove(picture);
}

TEST(ScratchFile, ReadBackWholeAsOftenAsAskedAndLeavesNoFile) {
  TempFolder folder;
  ScratchFile scratch(folder.path(), "site/search.html");
  std::string all;
  for (int i = 0; i < 5000; ++i) {
    const std::string piece = "row " + std::to_string(i) + "\n";
    scratch.append(piece);
    all += piece;
  }
  scratch.append(std::string(100000, 'z'));
  all += std::string(100000, 'z');
  for (int round = 0; round < 2; ++round) {
    std::string back;
    scratch.read_back([&back](std::string_view block) { back += block; });
    EXPECT_EQ(all, back);
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace gravesite
