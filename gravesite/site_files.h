// gravesite/site_files.h: the files a run reads from the data folder and
// writes into the site's temporary folder.
//
// Every failure throws SiteError (gravesite/site_error.h) naming the file,
// which ends the run with exit status 1.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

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
  // `old_root`: the old site's folder, or empty when there is none.
  SiteWriter(std::string root, std::string old_root)
      : root_(std::move(root)), old_root_(std::move(old_root)) {}

  // A new file `file` holding `bytes`.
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
  // True when the old site's file `file` holds `bytes`: then `path` is
  // made a hard link to it.
  bool link_unchanged(std::string_view file, const std::string& path,
                      std::string_view bytes);
  // Counts `path` (the file `file`) as changed, or gives it the old
  // file's time; `linked` for a hard link, whose time is its source's.
  void compare_with_old(std::string_view file, const std::string& path,
                        bool linked);

  std::string root_;
  std::string old_root_;
  std::unordered_set<std::string> folders_;  // made already
  std::size_t changed_ = 0;
};

// Writes all of `bytes` to `fd`, the file `file` of the site.
void write_to(int fd, std::string_view file, std::string_view bytes);

}  // namespace gravesite
