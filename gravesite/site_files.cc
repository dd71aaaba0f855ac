#include "gravesite/site_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

// What a page is read and written in.
constexpr std::size_t kBlockBytes = std::size_t{1} << 16;

// `text` written to `fd`, the file `file`, through `pending`: the render's
// small pieces gathered into blocks, a large one written as it stands.
void write_through(int fd, const std::string& file, std::string& pending,
                   std::string_view text) {
  if (pending.size() + text.size() < kBlockBytes) {
    pending.append(text);
    return;
  }
  write_to(fd, file, pending);
  pending.clear();
  if (text.size() < kBlockBytes) {
    pending.append(text);
  } else {
    write_to(fd, file, text);
  }
}

// Up to `most` bytes of `fd` from byte `at` into `block`: none at its end;
// false on an error, with errno set.
bool read_block(int fd, std::uint64_t at, std::string& block,
                std::size_t most = kBlockBytes) {
  block.resize(most);
  ssize_t got = 0;
  do {
    got = ::pread(fd, block.data(), most, static_cast<off_t>(at));
  } while (got < 0 && errno == EINTR);
  block.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return got >= 0;
}

// The descriptor of a folder, closed however its reading ends.
struct Listing {
  // Null when the folder could not be opened; the destructor still runs then, as the constructor
  // of FolderFiles throws past it.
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
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
      fail(shown_root_ + "/" + folder, errno);
    }
    folders_.insert(std::move(folder));
  }
  return root_ + "/" + std::string(file);
}

void SiteWriter::compare_linked(std::string_view file,
                                const std::string& path) {
  struct stat now {};
  struct stat before {};
  const std::string old_path = old_root_ + "/" + std::string(file);
  // A hard link has its picture's time: the same picture has it still.
  if (old_root_.empty() || ::stat(path.c_str(), &now) != 0 ||
      ::stat(old_path.c_str(), &before) != 0 || !S_ISREG(before.st_mode) ||
      now.st_size != before.st_size ||
      now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
      now.st_mtim.tv_nsec != before.st_mtim.tv_nsec) {
    ++changed_;
  }
}

void SiteWriter::write(std::string_view file, std::string_view bytes) {
  Page page(*this, file);
  page.append(bytes);
  page.finish();
}

void SiteWriter::link_or_copy(const std::string& source,
                              std::string_view file) {
  const std::string path = path_of(file);
  // A symbolic link in the data folder is followed, so the site holds the
  // picture and not a link that leads nowhere from the site.
  if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path.c_str(),
               AT_SYMLINK_FOLLOW) == 0) {
    compare_linked(file, path);
    return;
  }
  // No link can be made (the data folder on another file system): the
  // picture is copied, as a page compared with the old site's file.
  const auto refused = [&](int error) {
    return SiteError{source, common::describe_errno(error) +
                                 " (copying it to " + std::string(file) +
                                 " in the site)"};
  };
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw refused(errno);
  int error = 0;
  try {
    Page page(*this, file);
    std::string block;
    for (std::uint64_t at = 0; error == 0; at += block.size()) {
      if (!read_block(fd, at, block)) error = errno;
      if (error != 0 || block.empty()) break;
      page.append(block);
    }
    if (error == 0) page.finish();
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  if (error != 0) throw refused(error);
}

void write_to(int fd, std::string_view file, std::string_view bytes) {
  // Cleared so that a stale value is not reported. If the write fails without setting errno, the
  // error is given as a full disk.
  errno = 0;
  if (!common::write_all(fd, bytes)) {
    fail(std::string(file), errno != 0 ? errno : ENOSPC);
  }
}

SiteWriter::Page::Page(SiteWriter& writer, std::string_view file)
    : writer_(&writer),
      path_(writer.path_of(file)),
      shown_(writer.shown_root_ + "/" + std::string(file)) {
  if (!writer.old_root_.empty()) {
    old_path_ = writer.old_root_ + "/" + std::string(file);
    // Not blocking: the old site's file may be anything, a FIFO too.
    old_fd_ =
        ::open(old_path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (old_fd_ >= 0 &&
        (::fstat(old_fd_, &info) != 0 || !S_ISREG(info.st_mode))) {
      ::close(old_fd_);
      old_fd_ = -1;
    }
    old_size_ = static_cast<std::uint64_t>(info.st_size);
    old_times_[0] = info.st_atim;
    old_times_[1] = info.st_mtim;
  }
  if (old_fd_ < 0) part_from_old();
}

SiteWriter::Page::~Page() {
  if (old_fd_ >= 0) ::close(old_fd_);
  if (fd_ >= 0) ::close(fd_);
}

void SiteWriter::Page::append(std::string_view text) {
  if (old_fd_ >= 0) {
    std::size_t at = 0;
    while (at < text.size()) {
      if (old_at_ == old_block_.size()) {
        old_at_ = 0;
        // An old file that ends sooner, or cannot be read, differs.
        if (!read_block(old_fd_, matched_, old_block_) || old_block_.empty()) {
          break;
        }
      }
      const std::size_t size =
          std::min(text.size() - at, old_block_.size() - old_at_);
      if (text.substr(at, size) !=
          std::string_view(old_block_).substr(old_at_, size)) {
        break;
      }
      at += size;
      old_at_ += size;
      matched_ += size;
    }
    if (at == text.size()) return;
    part_from_old();
    text.remove_prefix(at);
  }
  write_through(fd_, shown_, pending_, text);
}

void SiteWriter::Page::part_from_old() {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) fail(shown_, errno);
  if (old_fd_ < 0) return;
  std::string block;
  for (std::uint64_t at = 0; at < matched_; at += block.size()) {
    const auto most = static_cast<std::size_t>(
        std::min<std::uint64_t>(kBlockBytes, matched_ - at));
    if (!read_block(old_fd_, at, block, most)) fail(old_path_, errno);
    if (block.empty()) fail(old_path_, EIO);  // it shrank meanwhile
    write_to(fd_, shown_, block);
  }
  ::close(old_fd_);
  old_fd_ = -1;
}

void SiteWriter::Page::flush() {
  write_to(fd_, shown_, pending_);
  pending_.clear();
}

void SiteWriter::Page::finish() {
  const bool same = old_fd_ >= 0 && matched_ == old_size_;
  // The old file itself, linked: its time stays, and neither writing the
  // page nor removing the old site touches its bytes.
  if (same && ::link(old_path_.c_str(), path_.c_str()) == 0) {
    ::close(old_fd_);
    old_fd_ = -1;
    return;
  }
  if (old_fd_ >= 0) part_from_old();
  flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(shown_, errno);
  if (!same) {
    ++writer_->changed_;
  } else if (::utimensat(AT_FDCWD, path_.c_str(), old_times_, 0) != 0) {
    fail(shown_, errno);  // a copy where no link could be made
  }
}

ScratchFile::ScratchFile(const std::string& folder, std::string name)
    : name_(std::move(name)) {
  std::string path = folder + "/.rows-XXXXXX";
  fd_ = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd_ < 0) fail(name_, errno);
  // Gone from the folder at once: nothing is left of it however the run
  // ends, and the site never holds it.
  if (::unlink(path.c_str()) != 0) fail(name_, errno);
}

ScratchFile::~ScratchFile() {
  if (fd_ >= 0) ::close(fd_);
}

void ScratchFile::append(std::string_view text) {
  write_through(fd_, name_, pending_, text);
}

void ScratchFile::read_back(const std::function<void(std::string_view)>& take) {
  write_to(fd_, name_, pending_);
  pending_.clear();
  std::string block;
  for (std::uint64_t at = 0;; at += block.size()) {
    if (!read_block(fd_, at, block)) fail(name_, errno);
    if (block.empty()) return;
    take(block);
  }
}

}  // namespace gravesite
