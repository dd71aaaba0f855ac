#include "web/output_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "common/writer.h"

namespace web {
namespace {

constexpr std::size_t kBlockBytes = 1 << 20;

// The temporaries not yet finished, for the signal handler: a pointer is
// stored and loaded whole, so the handler never sees half of one. With
// more outputs at once than slots, the others are removed on failure only.
std::atomic<const char*> g_temporaries[16];

// Removes the file or folder `name` (relative to the folder open as `at`)
// with all it holds; true when it is gone. Only calls that are safe in a
// signal handler, as the handler uses it too: so no std::filesystem.
bool remove_path(int at, const char* name) {
  if (::unlinkat(at, name, 0) == 0) return true;
  if (errno != EISDIR) return errno == ENOENT;
  const int folder =
      ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder >= 0) {
    // An entry removed while the folder is listed can hide the next ones,
    // so it is listed again as long as that removes something.
    alignas(dirent64) char block[4096];
    for (bool removed = true; removed;) {
      removed = false;
      ::lseek(folder, 0, SEEK_SET);
      ssize_t got = 0;
      while ((got = ::getdents64(folder, block, sizeof block)) > 0) {
        for (ssize_t e = 0; e < got;) {
          const auto* entry = reinterpret_cast<const dirent64*>(block + e);
          e += entry->d_reclen;
          const char* const n = entry->d_name;
          if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) {
            continue;
          }
          removed = remove_path(folder, n) || removed;
        }
      }
    }
    ::close(folder);
  }
  return ::unlinkat(at, name, AT_REMOVEDIR) == 0;
}

void remove_temporaries(int signal) {
  for (std::atomic<const char*>& slot : g_temporaries) {
    if (const char* name = slot.load()) remove_path(AT_FDCWD, name);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // ends the process when the handler returns
}

sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
    sigaddset(&set, s);
  }
  return set;
}

// Holds the handled signals back while a temporary is made and kept, so
// that none is made but not kept.
class HeldSignals {
 public:
  HeldSignals() {
    const sigset_t set = handled_signals();
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~HeldSignals() {
    sigprocmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t old_;
};

void keep(const std::string& temporary) {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = remove_temporaries;
    action.sa_mask = handled_signals();
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction old {};
      // A signal ignored from the start (nohup) stays ignored.
      if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
        sigaction(s, &action, nullptr);
      }
    }
    return true;
  }();
  (void)installed;
  for (std::atomic<const char*>& slot : g_temporaries) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, temporary.c_str())) return;
  }
}

void forget(const std::string& temporary) {
  for (std::atomic<const char*>& slot : g_temporaries) {
    const char* kept = temporary.c_str();
    slot.compare_exchange_strong(kept, nullptr);
  }
}

// `path` with its symbolic links followed when it names something, and
// without a slash at its end.
std::string resolved(const std::string& path) {
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string out(real);
    ::free(real);
    return out;
  }
  std::string out = path;
  while (out.size() > 1 && out.back() == '/')
    out.pop_back();
  return out;
}

// The pattern of a temporary name in the folder of `target`.
std::string temporary_beside(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  return target.substr(0, slash == std::string::npos ? 0 : slash + 1) +
         ".tmpXXXXXX";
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

}  // namespace

OutputFile::~OutputFile() {
  if (finished_ || fd_ < 0) return;
  if (fd_ != 1) ::close(fd_);
  if (!temporary_.empty()) {
    remove_path(AT_FDCWD, temporary_.c_str());
    forget(temporary_);
  }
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
  const HeldSignals held;
  temporary_ = temporary_beside(target_);
  fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    temporary_.clear();
    return errno;
  }
  keep(temporary_);
  return 0;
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
  if (error != 0) remove_path(AT_FDCWD, temporary_.c_str());
  forget(temporary_);
  return error;
}

OutputFolder::~OutputFolder() {
  if (finished_ || temporary_.empty()) return;
  remove_path(AT_FDCWD, temporary_.c_str());
  forget(temporary_);
}

int OutputFolder::open(const std::string& path) {
  target_ = resolved(path);
  struct stat info {};
  if (::stat(target_.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
    return ENOTDIR;
  }
  const HeldSignals held;
  temporary_ = temporary_beside(target_);
  if (::mkdtemp(temporary_.data()) == nullptr) {
    temporary_.clear();
    return errno;
  }
  keep(temporary_);
  return 0;
}

int OutputFolder::finish() {
  finished_ = true;
  struct stat old {};
  const bool replaces = ::stat(target_.c_str(), &old) == 0;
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
  if (replaces || error != 0) remove_path(AT_FDCWD, temporary_.c_str());
  forget(temporary_);
  return error;
}

}  // namespace web
