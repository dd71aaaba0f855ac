#include "common/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "common/failure.h"
#include "common/reader.h"
#include "common/texts.h"
#include "common/writer.h"

namespace common {

namespace {

struct OpenFile {
  int fd = -1;
  bool writing = false;
  Text name;  // as given, for the check of an output name already open
  std::unique_ptr<ByteReader> reader;
  std::unique_ptr<ByteWriter> writer;
};

std::array<std::unique_ptr<OpenFile>, kMaxFileNumber + 1> open_files;

// For failure_place: the name of an opening under way (it stays set when
// the opening fails), and of the first file whose closing failed.
Text g_opening;
Text g_failed_closing;

bool valid_number(FileNumber number) {
  return number >= 1 && number <= kMaxFileNumber;
}

OpenFile* file_for(FileNumber number, bool writing) {
  if (!valid_number(number)) fail(Failure::kBadFileNameOrNumber);
  OpenFile* file = open_files[static_cast<std::size_t>(number)].get();
  if (file == nullptr || file->writing != writing) {
    fail(Failure::kBadFileNameOrNumber);
  }
  return file;
}

// Closes and frees `number`; false when held bytes or the close itself were
// refused for a file being written.
bool close_number(std::size_t number) {
  std::unique_ptr<OpenFile> file = std::move(open_files[number]);
  if (file == nullptr) return true;
  bool ok = !file->writing || file->writer->flush();
  // The descriptor is gone whatever close says (EINTR included); for a file
  // being written an error here can mean bytes that never reached it.
  if (::close(file->fd) != 0 && file->writing && errno != EINTR) ok = false;
  if (!ok && g_failed_closing.empty()) g_failed_closing = file->name;
  return ok;
}

// The checks shared by both openings, before the host is asked.
void check_opening(FileNumber number, TextView name) {
  if (!valid_number(number)) fail(Failure::kBadFileNameOrNumber);
  if (open_files[static_cast<std::size_t>(number)] != nullptr) {
    fail(Failure::kFileAlreadyOpen);
  }
  if (name.empty()) fail(Failure::kBadFileNameOrNumber);
  // A NUL would cut the host's name short; "*" and "?" are wildcards, never
  // part of a file name here.
  if (name.find_first_of(TextView("\0*?", 3)) != TextView::npos) {
    fail(Failure::kBadFileName);
  }
}

// ENOENT names no culprit: the file is missing when its folder exists and
// is a folder, otherwise the path is.
bool folder_exists(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;  // the current folder
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  struct stat info;
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// With standard input, output or error closed, open() hands out their
// numbers, and the console or the failure report would then write into the
// file. A file's descriptor is moved above them.
int above_standard(int fd, bool creating) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int error = errno;
  ::close(fd);
  if (moved < 0) fail(failure_for_errno(error, creating));
  return moved;
}

int open_host(const std::string& path, int flags, bool creating) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd >= 0) return above_standard(fd, creating);
    const int error = errno;
    if (error == EINTR) continue;
    if (error == ENOENT && !folder_exists(path)) fail(Failure::kPathNotFound);
    fail(failure_for_errno(error, creating));
  }
}

}  // namespace

// The NUL that ends the host's name is the only one, as check_opening
// refused any other.
Text host_name(TextView name) {
  Text path(name);
  for (char& byte : path) {
    if (byte == '\\') byte = '/';
  }
  return path;
}

FilePlace failure_place(Failure kind) {
  FilePlace place;
  if (!g_opening.empty()) {
    place.name = host_name(g_opening);
    return place;
  }
  if (kind == Failure::kDiskFull) {
    if (!g_failed_closing.empty()) {
      place.name = host_name(g_failed_closing);
      return place;
    }
    for (const auto& file : open_files) {
      if (file != nullptr && file->writing) {
        place.name = host_name(file->name);
        return place;
      }
    }
    return place;
  }
  for (const auto& file : open_files) {
    if (file != nullptr && !file->writing) {
      place.name = host_name(file->name);
      place.line = file->reader->line_number();
      place.reader = file->reader.get();
      return place;
    }
  }
  return place;
}

Failure failure_for_errno(int error, bool creating) {
  switch (error) {
    case ENOENT:
      // Creating makes a missing file; its path must be what is missing.
      return creating ? Failure::kPathNotFound : Failure::kFileNotFound;
    case ENOTDIR:
      return Failure::kPathNotFound;
    case ENAMETOOLONG:
    case EINVAL:  // a name the file system does not allow
      return Failure::kBadFileName;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return Failure::kAccessError;
    case ETXTBSY:
    case EBUSY:
      return Failure::kPermissionDenied;
    case EMFILE:
    case ENFILE:
      return Failure::kTooManyFiles;
    case ENOSPC:
    case EDQUOT:
      if (creating) return Failure::kTooManyFiles;
      break;
    default:
      break;
  }
  return creating ? Failure::kAccessError : Failure::kFileNotFound;
}

void open_input(FileNumber number, TextView name) {
  g_opening = name;
  check_opening(number, name);
  const std::string path = host_name(name);
  const int fd = open_host(path, O_RDONLY | O_NOCTTY | O_CLOEXEC, false);
  // A folder opens for reading on this host; it is no file to read.
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    fail(Failure::kAccessError);
  }
  auto file = std::make_unique<OpenFile>();
  file->fd = fd;
  file->name = Text(name);
  file->reader = std::make_unique<ByteReader>(fd);
  open_files[static_cast<std::size_t>(number)] = std::move(file);
  g_opening.clear();
}

void open_output(FileNumber number, TextView name) {
  g_opening = name;
  check_opening(number, name);
  for (const auto& other : open_files) {
    if (other != nullptr && other->name == name) {
      fail(Failure::kFileAlreadyOpen);
    }
  }
  const std::string path = host_name(name);
  const int fd = open_host(
      path, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, true);
  auto file = std::make_unique<OpenFile>();
  file->fd = fd;
  file->writing = true;
  file->name = Text(name);
  file->writer = std::make_unique<ByteWriter>(fd);
  open_files[static_cast<std::size_t>(number)] = std::move(file);
  g_opening.clear();
}

void close_file(FileNumber number) {
  if (!valid_number(number)) return;
  if (!close_number(static_cast<std::size_t>(number))) {
    fail(Failure::kDiskFull);
  }
}

void close_all() {
  // The end of a run, or of its failure report: what failed is told.
  g_opening.clear();
  g_failed_closing.clear();
  bool ok = true;
  for (std::size_t number = 1; number < open_files.size(); ++number) {
    if (!close_number(number)) ok = false;
  }
  if (!ok) fail(Failure::kDiskFull);
}

bool at_end(FileNumber number) {
  return file_for(number, false)->reader->at_end();
}

Text read_line(FileNumber number) {
  Text line;
  read_line(number, line);
  return line;
}

void read_line(FileNumber number, Text& line) {
  file_for(number, false)->reader->read_line(line);
}

void read_field(FileNumber number, Text& field) {
  file_for(number, false)->reader->read_field(field);
}

TextView read_line_view(FileNumber number) {
  return file_for(number, false)->reader->read_line_view();
}

TextView read_field_view(FileNumber number) {
  return file_for(number, false)->reader->read_field_view();
}

std::int64_t line_number(FileNumber number) {
  return file_for(number, false)->reader->line_number();
}

ByteReader& input_reader(FileNumber number) {
  return *file_for(number, false)->reader;
}

ByteWriter& output_writer(FileNumber number) {
  return *file_for(number, true)->writer;
}

void write_text(FileNumber number, TextView text) {
  output_writer(number).write_text(text);
}

void write_line(FileNumber number, TextView text) {
  output_writer(number).write_line(text);
}

}  // namespace common
