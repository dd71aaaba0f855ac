#include "gravesite/site_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/diagnostic.h"
#include "common/texts.h"
#include "common/writer.h"
#include "web/whole_file.h"

namespace gravesite {
namespace {

[[noreturn]] void fail(const std::string& file, int error) {
  throw SiteError{file, common::describe_errno(error)};
}

// The descriptor of a folder, closed however its reading ends.
struct Listing {
  DIR* dir;
  ~Listing() {
    if (dir != nullptr) ::closedir(dir);
  }
};

}  // namespace

FolderFiles::FolderFiles(std::string folder) : folder_(std::move(folder)) {
  Listing listing{::opendir(folder_.c_str())};
  if (listing.dir == nullptr) fail(folder_, errno);
  const int fd = ::dirfd(listing.dir);
  errno = 0;
  while (const dirent* entry = ::readdir(listing.dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") {
      errno = 0;
      continue;
    }
    struct stat info {};
    Entries& entries = by_lower_name_[common::lower_case(name)];
    if (::fstatat(fd, name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode)) {
      entries.regular.push_back(name);
    } else {
      entries.other = name;
    }
    errno = 0;
  }
  if (errno != 0) fail(folder_, errno);
  for (auto& [lower, entries] : by_lower_name_) {
    std::vector<std::string>& names = entries.regular;
    std::sort(names.begin(), names.end());
    const auto own = std::find(names.begin(), names.end(), lower);
    if (own != names.end()) std::rotate(names.begin(), own, own + 1);
  }
}

std::optional<std::string> FolderFiles::find(std::string_view name) const {
  const auto found = by_lower_name_.find(common::lower_case(name));
  if (found == by_lower_name_.end() || found->second.regular.empty()) {
    return std::nullopt;
  }
  return folder_ + "/" + found->second.regular.front();
}

std::optional<std::string> FolderFiles::find_any(std::string_view name) const {
  const auto found = by_lower_name_.find(common::lower_case(name));
  if (found == by_lower_name_.end()) return std::nullopt;
  if (!found->second.regular.empty()) return find(name);
  return folder_ + "/" + *found->second.other;
}

std::vector<std::string> FolderFiles::passed_over(std::string_view name) const {
  const auto found = by_lower_name_.find(common::lower_case(name));
  if (found == by_lower_name_.end() || found->second.regular.size() < 2) {
    return {};
  }
  return {found->second.regular.begin() + 1, found->second.regular.end()};
}

std::vector<std::string> FolderFiles::names() const {
  std::vector<std::string> out;
  for (const auto& [lower, entries] : by_lower_name_) {
    if (!entries.regular.empty()) out.push_back(entries.regular.front());
  }
  return out;
}

std::optional<std::string> read_file_if_there(const std::string& path,
                                              std::uint64_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return std::nullopt;
  if (fd < 0) fail(path, errno);
  std::string bytes;
  const int error = web::read_whole_file(fd, limit, bytes);
  ::close(fd);
  if (error == EFBIG) {
    throw SiteError{path, "larger than " + std::to_string(limit >> 20) +
                              " MiB: not a file of the data folder"};
  }
  if (error != 0) fail(path, error);
  return bytes;
}

std::string read_whole_file(const std::string& path, std::uint64_t limit) {
  std::optional<std::string> bytes = read_file_if_there(path, limit);
  if (!bytes) fail(path, ENOENT);
  return *std::move(bytes);
}

std::string SiteWriter::path_of(std::string_view file) {
  for (std::size_t slash = file.find('/'); slash != std::string_view::npos;
       slash = file.find('/', slash + 1)) {
    std::string folder(file.substr(0, slash));
    if (folders_.contains(folder)) continue;
    const std::string path = root_ + "/" + folder;
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) fail(path, errno);
    folders_.insert(std::move(folder));
  }
  return root_ + "/" + std::string(file);
}

void SiteWriter::compare_with_old(std::string_view file,
                                  const std::string& path, bool linked) {
  struct stat now {};
  struct stat before {};
  const std::string old_path = old_root_ + "/" + std::string(file);
  if (old_root_.empty() || ::stat(path.c_str(), &now) != 0 ||
      ::stat(old_path.c_str(), &before) != 0 || !S_ISREG(before.st_mode) ||
      now.st_size != before.st_size) {
    ++changed_;
    return;
  }
  if (linked) {
    // A hard link has its picture's time: the same picture has it still.
    if (now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != before.st_mtim.tv_nsec) {
      ++changed_;
    }
    return;
  }
  const std::optional<std::string> old_bytes = read_file_if_there(old_path);
  const std::optional<std::string> new_bytes = read_file_if_there(path);
  if (!old_bytes || old_bytes != new_bytes) {
    ++changed_;
    return;
  }
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) fail(path, errno);
}

bool SiteWriter::link_unchanged(std::string_view file, const std::string& path,
                                std::string_view bytes) {
  if (old_root_.empty()) return false;
  const std::string old_path = old_root_ + "/" + std::string(file);
  struct stat before {};
  if (::stat(old_path.c_str(), &before) != 0 || !S_ISREG(before.st_mode) ||
      static_cast<std::uint64_t>(before.st_size) != bytes.size()) {
    return false;
  }
  const std::optional<std::string> old_bytes =
      read_file_if_there(old_path, bytes.size());
  if (!old_bytes || *old_bytes != bytes) return false;
  // The old file itself, linked: its time stays, and neither writing the
  // page nor removing the old site touches its bytes.
  return ::link(old_path.c_str(), path.c_str()) == 0;
}

void SiteWriter::write(std::string_view file, std::string_view bytes) {
  const std::string path = path_of(file);
  if (link_unchanged(file, path, bytes)) return;
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) fail(path, errno);
  write_to(fd, path, bytes);
  if (::close(fd) != 0) fail(path, errno);
  compare_with_old(file, path, false);
}

void SiteWriter::link_or_copy(const std::string& source,
                              std::string_view file) {
  const std::string path = path_of(file);
  // A symbolic link in the data folder is followed, so the site holds the
  // picture and not a link that leads nowhere from the site.
  if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path.c_str(),
               AT_SYMLINK_FOLLOW) == 0) {
    compare_with_old(file, path, true);
    return;
  }
  std::error_code error;
  if (!std::filesystem::copy_file(source, path, error)) {
    throw SiteError{source, common::describe_errno(error.value()) +
                                " (copying it to " + std::string(file) +
                                " in the site)"};
  }
  compare_with_old(file, path, false);
}

void write_to(int fd, std::string_view file, std::string_view bytes) {
  errno = 0;
  if (!common::write_all(fd, bytes)) {
    fail(std::string(file), errno != 0 ? errno : ENOSPC);
  }
}

}  // namespace gravesite
