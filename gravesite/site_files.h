// gravesite/site_files.h: the files a run reads from the data folder and
// writes into the site's temporary folder.
//
// Every failure throws SiteError (gravesite/site_error.h) naming the file,
// which ends the run with exit status 1.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "gravesite/page_out.h"
#include "gravesite/site_error.h"

namespace gravesite {

// The files of a folder (symbolic links followed), found by their names in
// any case (ASCII letters).
class FolderFiles {
 public:
  // Lists `folder`.
  explicit FolderFiles(std::string folder);

  // The path of the regular file whose name is `name` in any case, when
  // there is one; of two such names the one in lower case, else the first
  // in byte order.
  [[nodiscard]] std::optional<std::string> find(std::string_view name) const;

  // The path of what `name` names in any case, whatever it is (a folder,
  // a file that cannot be looked at), when find gives none.
  [[nodiscard]] std::optional<std::string> find_any(
      std::string_view name) const;

  // The names of the other regular files whose names are `name` in any
  // case, which find passes over.
  [[nodiscard]] std::vector<std::string> passed_over(
      std::string_view name) const;

  // The names find gives, one per name in any case, in byte order of the
  // lower-cased names.
  [[nodiscard]] std::vector<std::string> names() const;

  [[nodiscard]] const std::string& folder() const {
    return folder_;
  }

 private:
  struct Entries {
    std::vector<std::string> regular;  // the one find gives first
    std::optional<std::string> other;  // not a regular file
  };
  std::string folder_;
  std::map<std::string, Entries> by_lower_name_;
};

// The whole of the file `path`. Refuses one of more than `limit` bytes
// (or one that never ends, a FIFO or /dev/zero). read_file_if_there gives
// nothing for a file that is not there.
constexpr std::uint64_t kMaxDataFileBytes = std::uint64_t{1} << 30;
[[nodiscard]] std::string read_whole_file(
    const std::string& path, std::uint64_t limit = kMaxDataFileBytes);
[[nodiscard]] std::optional<std::string> read_file_if_there(
    const std::string& path, std::uint64_t limit = kMaxDataFileBytes);

// Writes files into the folder `root` by their paths in it, making the
// folders on their way. A file whose bytes are those of the same file in
// the old site keeps the old file's modification time, so that upload
// tools that compare times send only what changed.
class SiteWriter {
 public:
  class Page;

  // `old_root`: the old site's folder, or empty when there is none.
  // `shown_root`: the site's folder as the user named it, which messages
  // name a file of the site in; not `root`, the temporary folder that a
  // failed run removes.
  SiteWriter(std::string root, std::string old_root, std::string shown_root)
      : root_(std::move(root)),
        old_root_(std::move(old_root)),
        shown_root_(std::move(shown_root)) {}

  // A new file `file` holding `bytes` (a Page written at once).
  void write(std::string_view file, std::string_view bytes);

  // The file `file` with the bytes of the file `source`: a hard link to it
  // where the file system allows one, else a copy.
  void link_or_copy(const std::string& source, std::string_view file);

  // The files written whose bytes are not those of the old site's.
  [[nodiscard]] std::size_t changed() const {
    return changed_;
  }

 private:
  std::string path_of(std::string_view file);  // makes its folders
  // Counts `path` (the file `file`), a hard link to a picture, as changed
  // unless the old site's file has its size and time.
  void compare_linked(std::string_view file, const std::string& path);

  std::string root_;
  std::string old_root_;
  std::string shown_root_;
  std::unordered_set<std::string> folders_;  // made already
  std::size_t changed_ = 0;
};

// A new file of the site written piece by piece, so that a page as large
// as the register is never held whole. While its bytes are those of the
// old site's file of the same name, nothing is written: a file that ends
// as the old one does becomes a hard link to it (its time and bytes are
// the old ones), and one that differs is written from the old one's
// matching start on. Throws SiteError naming the file when it cannot be
// written; a page not finished is left as far as it got, in the
// temporary folder that a failed run removes.
class SiteWriter::Page : public PageOut {
 public:
  Page(SiteWriter& writer, std::string_view file);
  ~Page() override;
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  void append(std::string_view text) override;
  void finish();

 private:
  // The rest of `text` does not match the old file: the new file is
  // opened and given the old file's matching start.
  void part_from_old();
  void flush();

  SiteWriter* writer_;
  std::string path_;
  std::string shown_;  // as messages name it
  std::string old_path_;
  int old_fd_ = -1;  // while every byte so far is the old file's
  std::uint64_t old_size_ = 0;
  struct timespec old_times_[2] = {};  // its access and modification
  std::uint64_t matched_ = 0;          // bytes equal to the old file's start
  std::string old_block_;              // the old file's bytes after those
  std::size_t old_at_ = 0;  // in old_block_, the next byte to compare
  int fd_ = -1;             // the new file, once it differs
  std::string pending_;     // bytes of the new file not yet written
};

// A file of no name in the folder `folder` (the site's temporary one),
// written piece by piece, then read back, as often as needed: the search
// rows, which go into search.html once every area has given its own.
// Throws SiteError naming `name` when it cannot be made, written or read.
class ScratchFile : public PageOut {
 public:
  ScratchFile(const std::string& folder, std::string name);
  ~ScratchFile() override;
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  void append(std::string_view text) override;
  // Hands `take` what was appended, block by block, in order.
  void read_back(const std::function<void(std::string_view)>& take);

 private:
  std::string name_;
  int fd_ = -1;
  std::string pending_;
};

// Writes all of `bytes` to `fd`, the file `file` of the site.
void write_to(int fd, std::string_view file, std::string_view bytes);

}  // namespace gravesite
