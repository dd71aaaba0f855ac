// web/output_file.h: files and folders written beside their place and put
// there whole, so that no reader ever sees half of one.
//
// An output is made under a short temporary name (".tmp" and six random
// characters) in the folder of its target, so a target name of 245 bytes
// and more still works, and renamed over the target when finished, with
// the old one's mode (a new one gets 0666 or 0777 less the umask). The
// temporary is removed when the output is dropped unfinished, when
// finishing fails, and when the process gets SIGINT, SIGTERM or SIGHUP;
// the signal then ends the process as it would have. A symbolic link as
// the target is followed, so that what it names is replaced.
#pragma once
#include <string>
#include <string_view>

namespace web {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // removes the temporary unless finished

  // Opens the output for `path`. "-" is standard output, and a file there
  // that is no regular file (a terminal, /dev/null, a FIFO) is written in
  // place. 0, or the errno value of the failure (EISDIR for a folder).
  [[nodiscard]] int open(const std::string& path);

  // Appends `bytes`; they are written out in large blocks through
  // common::write_all. After a failure the rest is dropped.
  void write(std::string_view bytes);

  // Writes out what is held and puts the file in place. 0, or the errno
  // value of the first failure of writing, closing or renaming, and then
  // nothing is left of the temporary.
  [[nodiscard]] int finish();

 private:
  void flush();

  std::string target_;
  std::string temporary_;  // empty when written in place
  int fd_ = -1;
  std::string held_;
  int error_ = 0;
  bool finished_ = false;
};

// A folder made as a whole: its files are written into path(), a
// temporary folder beside the target (".gravesite-" and six letters and
// digits), which finish() puts in the target's place. Until then, and
// whenever it fails, the old folder stays as it was.
//
// The temporary folder is locked (flock) from when it is made until the
// object is dropped or finished, so another run can tell it is in use.
// open() removes, beside the target, every temporary folder of that name
// whose lock it can take: what a run killed by SIGKILL or a crash left.
//
// finish() is the commit: a caller that must say something before the new
// folder replaces the old (gravesite's summary) writes it after the
// folder is complete and before finish(); when writing it fails, the
// caller drops the object and the old folder stands. Once finish() gives
// 0 the new folder is in place, and nothing that can still fail is left.
class OutputFolder {
 public:
  OutputFolder() = default;
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  ~OutputFolder();  // removes the temporary folder unless finished

  // Removes the leftovers beside `path`, then makes the temporary folder
  // for it. 0, or the errno value of the failure (ENOTDIR when `path` is
  // something other than a folder).
  [[nodiscard]] int open(const std::string& path);

  // The temporary folder, to write the files into.
  [[nodiscard]] const std::string& path() const {
    return temporary_;
  }

  // Swaps the folder into place and removes the old one. 0, or the errno
  // value of the failure, and then the temporary folder is removed and the
  // old folder stands. A failure to remove the old one after the swap is
  // no failure: the next open() removes what is left of it.
  [[nodiscard]] int finish();

 private:
  std::string target_;
  std::string temporary_;
  int lock_ = -1;  // the temporary folder, open and locked
  bool finished_ = false;
};

}  // namespace web
