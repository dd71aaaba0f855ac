/*
 * Checks that an output shows up under its final name when finish() succeeds, and that a dropped,
 * failed or interrupted one leaves the folder as it was. Each test opens an OutputFile or
 * OutputFolder on a path inside the fixture's folder, writes to it or fills its path(), then
 * finishes it or lets it go, and compares listing, contents and modes. The last two tests fork,
 * because a process ended by a signal runs no destructors.
 */
#include "web/output_file.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/test_support.h"

namespace web {
namespace {

namespace fs = std::filesystem;

class Output : public testing::Test {
 protected:
  // A fixed mask makes the expected modes independent of the caller's: 0666 becomes 0644, and 0777
  // becomes 0755.
  Output() : mask_(::umask(022)) {}
  ~Output() override {
    ::umask(mask_);
  }

  // What the folder holds, names relative to it, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder_.path())) {
      out.push_back(fs::relative(entry.path(), folder_.path()).string());
    }
    // Directory iteration has no set order, so the tests could not compare lists without this.
    std::sort(out.begin(), out.end());
    return out;
  }
  static mode_t mode_of(const std::string& path) {
    // lstat does not follow a link, so a path replaced by a link would show the link's own mode.
    struct stat info {};
    EXPECT_EQ(0, ::lstat(path.c_str(), &info)) << path;
    return info.st_mode & 07777;
  }

  // Declared before folder_, so the mask is already 022 when the folder is made.
  mode_t mask_;
  common::TempFolder folder_;
};

using Names = std::vector<std::string>;

TEST_F(Output, FileWrittenAndPutInPlace) {
  const std::string page = folder_ / "page.html";
  {
    OutputFile out;
    ASSERT_EQ(0, out.open(page));
    out.write("<!DOCTYPE html>\n");
    out.write(std::string(3 << 20, 'x'));  // more than a block
    // The tail of the temporary name is not known beforehand, so it is copied from the listing
    // itself; what is checked is that there is one entry and that it starts with .tmp.
    EXPECT_EQ(Names{".tmp" + names()[0].substr(4)}, names());
    EXPECT_EQ("<missing>", common::file_bytes(page));
    EXPECT_EQ(0, out.finish());
  }
  EXPECT_EQ(Names{"page.html"}, names());
  EXPECT_EQ("<!DOCTYPE html>\n" + std::string(3 << 20, 'x'),
            common::file_bytes(page));
  EXPECT_EQ(0644u, mode_of(page));
}

TEST_F(Output, ReplacesWithTheOldMode) {
  const std::string page = folder_ / "page.html";
  common::put_bytes(page, "old");
  // 0600 differs from the 0644 a new file gets here, so the check below shows that the mode came
  // from the old file.
  ASSERT_EQ(0, ::chmod(page.c_str(), 0600));
  ASSERT_EQ(0, ::symlink("page.html", (folder_ / "link.html").c_str()));
  OutputFile out;
  ASSERT_EQ(0, out.open(folder_ / "link.html"));
  out.write("new");
  ASSERT_EQ(0, out.finish());
  EXPECT_EQ("new", common::file_bytes(page));
  EXPECT_EQ(0600u, mode_of(page));
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.html"));
}

TEST_F(Output, LongNamesWork) {
  // File names end at 255 bytes on Linux, so a temporary name made by adding more than 5
  // characters to this one could not be created.
  const std::string name(250, 'p');
  OutputFile out;
  ASSERT_EQ(0, out.open(folder_ / name));
  out.write("x");
  ASSERT_EQ(0, out.finish());
  EXPECT_EQ(Names{name}, names());
}

TEST_F(Output, FailuresLeaveNoTemporary) {
  const std::string page = folder_ / "page.html";
  common::put_bytes(page, "old");
  {
    OutputFile dropped;  // never finished
    ASSERT_EQ(0, dropped.open(page));
    dropped.write("new");
  }
  EXPECT_EQ(Names{"page.html"}, names());
  EXPECT_EQ("old", common::file_bytes(page));

  OutputFile out;
  ASSERT_EQ(0, out.open(folder_ / "taken"));
  // Made after open, which would otherwise refuse the path with EISDIR, as it does below; so the
  // failure comes at finish.
  fs::create_directories(folder_ / "taken/inside");  // the rename fails
  EXPECT_NE(0, out.finish());
  EXPECT_EQ((Names{"page.html", "taken", "taken/inside"}), names());

  OutputFile folder;
  EXPECT_EQ(EISDIR, folder.open(folder_ / "taken"));
  OutputFile missing;
  EXPECT_EQ(ENOENT, missing.open(folder_ / "no/page.html"));
  OutputFile full;
  // This device opens normally and refuses every write with ENOSPC, so the error of a write has to
  // reach the caller through finish.
  ASSERT_EQ(0, full.open("/dev/full"));
  full.write("x");
  EXPECT_EQ(ENOSPC, full.finish());
}

TEST_F(Output, FolderMadeWholeOrNotAtAll) {
  const std::string site = folder_ / "site";
  // With finished false, out goes out of scope unfinished and the 0 only stands for no error. The
  // nested folder means that dropping it has to remove a tree, not just a page.
  const auto make = [&](const char* file, bool finished) {
    OutputFolder out;
    EXPECT_EQ(0, out.open(site));
    common::put_bytes(out.path() + "/" + file, file);
    fs::create_directories(out.path() + "/b/deeper");
    return finished ? out.finish() : 0;
  };
  EXPECT_EQ(0, make("first.htm", true));
  EXPECT_EQ((Names{"site", "site/b", "site/b/deeper", "site/first.htm"}),
            names());
  EXPECT_EQ(0755u, mode_of(site));
  ASSERT_EQ(0, ::chmod(site.c_str(), 0750));

  EXPECT_EQ(0, make("dropped.htm", false));
  EXPECT_EQ(0, make("second.htm", true));
  // Neither first.htm nor dropped.htm is listed: a finished folder replaces the old one whole and
  // is not merged into it, yet it keeps the 0750 set above.
  EXPECT_EQ((Names{"site", "site/b", "site/b/deeper", "site/second.htm"}),
            names());
  EXPECT_EQ(0750u, mode_of(site));

  common::put_bytes(folder_ / "file", "");
  OutputFolder on_file;
  EXPECT_EQ(ENOTDIR, on_file.open(folder_ / "file"));
}

// What a run killed by SIGKILL left beside the site is removed by the
// next one; a temporary folder another run holds, and every other name,
// are left alone.
TEST_F(Output, LeftoversOfKilledRunsAreRemoved) {
  const std::string site = folder_ / "site";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGKILL cannot be caught, so no cleanup runs in the child; reaching ::_exit means that open
    // failed, and the parent's WIFSIGNALED check then stops the test.
    OutputFolder killed;
    if (killed.open(site) == 0) {
      common::put_bytes(killed.path() + "/a.htm", "a");
      ::raise(SIGKILL);
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  const Names left = names();
  ASSERT_EQ(2u, left.size());  // the folder and its page
  EXPECT_TRUE(left[0].starts_with(".gravesite-")) << left[0];

  // Near misses of a temporary name: tails of 5 and 7 characters, one of 6 with a dash, and
  // another prefix. The file and the link below have tails of 6 but are not folders.
  for (const char* other : {".gravesite-abc12", ".gravesite-abc1234",
                            ".gravesite-abc-12", ".tmpabc123"}) {
    fs::create_directory(folder_ / other);
  }
  common::put_bytes(folder_ / ".gravesite-file00", "");
  fs::create_directory(folder_ / "elsewhere");
  fs::create_directory_symlink("elsewhere", folder_ / ".gravesite-link00");
  OutputFolder held;
  ASSERT_EQ(0, held.open(site));
  OutputFolder next;
  ASSERT_EQ(0, next.open(site));
  // A site named like a temporary folder is not taken for one.
  const std::string odd = folder_ / ".gravesite-site00";
  // Made only now, so that held and next, opened earlier, never met it.
  fs::create_directory(odd);
  OutputFolder odd_site;
  ASSERT_EQ(0, odd_site.open(odd));
  EXPECT_TRUE(fs::is_directory(odd));
  Names now = names();
  // The folders still open have names that vary, so they are taken out of the list. The killed
  // run's folder is not, so the comparison fails if it is still there.
  std::erase(now, fs::relative(held.path(), folder_.path()).string());
  std::erase(now, fs::relative(next.path(), folder_.path()).string());
  std::erase(now, fs::relative(odd_site.path(), folder_.path()).string());
  std::erase(now, ".gravesite-site00");
  // The link is listed by what it names.
  EXPECT_EQ(
      (Names{".gravesite-abc-12", ".gravesite-abc12", ".gravesite-abc1234",
             ".gravesite-file00", ".tmpabc123", "elsewhere", "elsewhere"}),
      now);
  EXPECT_TRUE(fs::is_symlink(folder_ / ".gravesite-link00"));
}

// A child process opens an output, then gets the signal: it ends by the
// signal, and nothing of the output is left.
TEST_F(Output, SignalsRemoveTemporaries) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const bool folder : {false, true}) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        OutputFile file;
        OutputFolder site;
        // The comma expression writes the page once open has succeeded, then yields false, so the
        // child exits with 1 only when an open failed.
        if (folder ? site.open(folder_ / "site") != 0 ||
                         (common::put_bytes(site.path() + "/a.htm", "a"), false)
                   : file.open(folder_ / "page.html") != 0) {
          ::_exit(1);
        }
        file.write("x");
        ::raise(signal);
        ::_exit(2);
      }
      int status = 0;
      ASSERT_EQ(child, ::waitpid(child, &status, 0));
      // An exit code of 1 (open failed) or 2 (the signal did not end the child) fails here, and
      // the printed status tells them apart.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
          << signal << " " << status;
      EXPECT_EQ(Names{}, names()) << signal << " " << folder;
    }
  }
}

}  // namespace
}  // namespace web
