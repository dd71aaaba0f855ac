#include "web/output_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/writer.h"

namespace web {
namespace {

constexpr std::size_t kBlockBytes = 1 << 20;

// A temporary folder's name: the prefix and mkdtemp's six letters and
// digits. The prefix is not that of the temporary files, so no file of
// another program is ever taken for a leftover.
constexpr std::string_view kFolderPrefix = ".gravesite-";
constexpr std::size_t kRandomBytes = 6;

// The temporaries not yet finished, for the signal handler: a pointer is
// stored and loaded whole, so the handler never sees half of one. With
// more outputs at once than slots, the others are removed on failure only.
std::atomic<const char*> g_temporaries[16];
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the file or folder `name` (relative to the folder open as `at`)
// with all it holds; true when it is gone. Only calls that are safe in a
// signal handler, as the handler uses it too: so no std::filesystem.
bool remove_path(int at, const char* name) {
  if (::unlinkat(at, name, 0) == 0) return true;
  if (errno != EISDIR) return errno == ENOENT;
  bool removed = false;
  const int folder =
      ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  alignas(dirent64) char block[4096];
  ssize_t got = 0;
  while (folder >= 0 && (got = ::getdents64(folder, block, sizeof block)) > 0) {
    for (ssize_t e = 0; e < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(block + e);
      const char* const n = entry->d_name;
      e += entry->d_reclen;
      if (n[0] != '.' || (n[1] != '\0' && (n[1] != '.' || n[2] != '\0'))) {
        removed = remove_path(folder, n) || removed;
      }
    }
  }
  if (folder >= 0) ::close(folder);
  // An entry removed while the folder is listed can hide the next ones:
  // the folder is then listed again.
  return ::unlinkat(at, name, AT_REMOVEDIR) == 0 ||
         (errno == ENOTEMPTY && removed && remove_path(at, name));
}

void remove_temporaries(int signal) {
  for (std::atomic<const char*>& slot : g_temporaries) {
    if (const char* name = slot.load()) remove_path(AT_FDCWD, name);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // ends the process when the handler returns
}

// Makes a temporary file (gives its descriptor) or folder (0) in the folder
// of `target` (the current one when it has no slash: rfind gives npos, and
// npos + 1 is 0), named in `temporary`, and keeps it for the handler, with
// the signals held back meanwhile so that none is made but not kept; -1
// and errno on failure.
int make_temporary(const std::string& target, std::string& temporary,
                   bool folder) {
  static const sigset_t handled = [] {
    struct sigaction action {};
    action.sa_handler = remove_temporaries;
    sigemptyset(&action.sa_mask);
    for (const int s : kSignals)
      sigaddset(&action.sa_mask, s);
    for (const int s : kSignals) {
      struct sigaction old {};
      // A signal ignored from the start (nohup) stays ignored.
      if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
        sigaction(s, &action, nullptr);
      }
    }
    return action.sa_mask;
  }();
  temporary = target.substr(0, target.rfind('/') + 1) +
              (folder ? std::string(kFolderPrefix) + "XXXXXX" : ".tmpXXXXXX");
  sigset_t old;
  sigprocmask(SIG_BLOCK, &handled, &old);
  const int made = folder ? (::mkdtemp(temporary.data()) != nullptr ? 0 : -1)
                          : ::mkostemp(temporary.data(), O_CLOEXEC);
  const int error = errno;
  for (std::atomic<const char*>& slot : g_temporaries) {
    const char* empty = nullptr;
    if (made >= 0 && slot.compare_exchange_strong(empty, temporary.c_str())) {
      break;
    }
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (made < 0) temporary.clear();
  errno = error;
  return made;
}

// Forgets the temporary `temporary`, removed first unless `kept`.
void forget(const std::string& temporary, bool kept = false) {
  if (!kept) remove_path(AT_FDCWD, temporary.c_str());
  for (std::atomic<const char*>& slot : g_temporaries) {
    const char* name = temporary.c_str();
    slot.compare_exchange_strong(name, nullptr);
  }
}

// `path` with its symbolic links followed when it names something, and
// without a slash at its end.
std::string resolved(const std::string& path) {
  std::error_code missing;
  const std::filesystem::path real = std::filesystem::canonical(path, missing);
  if (!missing) return real.string();
  std::string out = path;
  while (out.size() > 1 && out.back() == '/')
    out.pop_back();
  return out;
}

// The mode of what replaces `target`: that of the old one, or `fresh` less
// the umask.
mode_t mode_for(const std::string& target, mode_t fresh) {
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) return old.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return fresh & ~mask;
}

bool is_folder_temporary(std::string_view name) {
  if (name.size() != kFolderPrefix.size() + kRandomBytes ||
      !name.starts_with(kFolderPrefix)) {
    return false;
  }
  for (const char c : name.substr(kFolderPrefix.size())) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
          (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return true;
}

// Removes the temporary folders in the folder open as `parent` that no
// run holds: each run holds its own locked from the moment it is made
// (the caller holds `parent` locked, so none is seen between the two), so
// one whose lock can be taken was left by a run that ended without
// removing it (SIGKILL, a crash, a power cut). The target `keep` is never
// one, even when a keeper named it like a temporary folder.
void remove_leftovers(int parent, std::string_view keep) {
  std::vector<std::string> names;
  if (DIR* list = ::fdopendir(::dup(parent))) {
    while (const dirent* entry = ::readdir(list)) {
      if (is_folder_temporary(entry->d_name) && entry->d_name != keep) {
        names.emplace_back(entry->d_name);
      }
    }
    ::closedir(list);
  }
  for (const std::string& name : names) {
    const int folder = ::openat(
        parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) continue;  // a file or a link of that name: not ours
    if (::flock(folder, LOCK_EX | LOCK_NB) == 0)
      remove_path(parent, name.c_str());
    ::close(folder);
  }
}

}  // namespace

OutputFile::~OutputFile() {
  if (finished_ || fd_ < 0) return;
  if (fd_ != 1) ::close(fd_);
  if (!temporary_.empty()) forget(temporary_);
}

int OutputFile::open(const std::string& path) {
  if (path == "-") {
    fd_ = 1;
    return 0;
  }
  target_ = resolved(path);
  struct stat info {};
  if (::stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    return fd_ < 0 ? errno : 0;
  }
  fd_ = make_temporary(target_, temporary_, false);
  return fd_ < 0 ? errno : 0;
}

void OutputFile::write(std::string_view bytes) {
  held_.append(bytes);
  if (held_.size() >= kBlockBytes) flush();
}

void OutputFile::flush() {
  errno = 0;
  if (error_ == 0 && !common::write_all(fd_, held_)) {
    error_ = errno != 0 ? errno : ENOSPC;
  }
  held_.clear();
}

int OutputFile::finish() {
  flush();
  finished_ = true;
  int error = error_;
  if (temporary_.empty()) {
    if (fd_ != 1 && ::close(fd_) != 0 && error == 0) error = errno;
    return error;
  }
  if (error == 0 && ::fchmod(fd_, mode_for(target_, 0666)) != 0) error = errno;
  if (::close(fd_) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = errno;
  }
  forget(temporary_, error == 0);
  return error;
}

OutputFolder::~OutputFolder() {
  if (!finished_ && !temporary_.empty()) forget(temporary_);
  if (lock_ >= 0) ::close(lock_);
}

int OutputFolder::open(const std::string& path) {
  target_ = resolved(path);
  struct stat info {};
  if (::stat(target_.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
    return ENOTDIR;
  }
  // The folder the site stands in is locked while the leftovers are
  // removed and the new temporary is made and locked. Where locks cannot
  // be had (a file system without them), nothing is removed.
  const std::size_t slash = target_.rfind('/');
  const std::string parent = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                          : target_.substr(0, slash);
  const int parent_fd =
      ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool locked = parent_fd >= 0 && ::flock(parent_fd, LOCK_EX) == 0;
  if (locked) remove_leftovers(parent_fd, target_.substr(slash + 1));
  int error = 0;
  if (make_temporary(target_, temporary_, true) < 0) {
    error = errno;
  } else {
    lock_ = ::open(temporary_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ >= 0) ::flock(lock_, LOCK_EX | LOCK_NB);
  }
  if (parent_fd >= 0) ::close(parent_fd);  // and its lock with it
  return error;
}

int OutputFolder::finish() {
  finished_ = true;
  const bool replaces = ::access(target_.c_str(), F_OK) == 0;
  int error =
      ::chmod(temporary_.c_str(), mode_for(target_, 0777)) == 0 ? 0 : errno;
  // The old folder and the new one trade places in one step, so the
  // target is never missing; then the old one goes.
  if (error == 0 &&
      (replaces ? ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD,
                              target_.c_str(), RENAME_EXCHANGE)
                : ::rename(temporary_.c_str(), target_.c_str())) != 0) {
    error = errno;
  }
  forget(temporary_, !replaces && error == 0);
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
  return error;
}

}  // namespace web
