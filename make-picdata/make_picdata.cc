#include "make-picdata/make_picdata.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/diagnostic.h"
#include "common/texts.h"
#include "common/writer.h"
#include "make-picdata/exif.h"
#include "web/image.h"

namespace make_picdata {
namespace {

constexpr int kOutput = 1;
constexpr std::string_view kProgram = "make-picdata";

// A listing line cannot hold a byte below 32: CR and LF would split it,
// byte 26 would end the listing there, and the rest are no part of a name
// that a web page can link.
std::optional<unsigned char> unlistable_byte(std::string_view name) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32) return byte;
  }
  return std::nullopt;
}

bool ends_in(std::string_view name, std::string_view lower_suffix) {
  if (name.size() < lower_suffix.size()) return false;
  const std::string_view end = name.substr(name.size() - lower_suffix.size());
  return common::lowers_to(end, lower_suffix);
}

using Listing = PictureListing;

void leave_out(Listing& listing, std::string_view path, std::string_view why) {
  listing.problems.push_back(
      {std::string(path), "left out: " + std::string(why)});
}

void append_line(std::string& text, std::string_view line) {
  text += line;
  text += "\r\n";
}

// The shown size of the JPEG picture at `path`, or why there is none.
struct Size {
  int width = 0;
  int height = 0;
};

std::optional<Size> read_shown_size(const std::string& path, std::string& why) {
  // Non-blocking, so that a FIFO put in the picture's place after it was
  // looked at cannot hold the run.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = std::string("unreadable: ") + common::describe_errno(errno);
    return std::nullopt;
  }
  web::ImageError error;
  const std::optional<web::ImageInfo> info = web::read_image_info(fd, error);
  std::optional<Size> size;
  if (!info) {
    why = error.fault == web::ImageFault::kNotAPicture ? "not a JPEG picture"
                                                       : web::describe(error);
  } else if (info->type != web::ImageType::kJpeg) {
    why = info->type == web::ImageType::kPng
              ? "not a JPEG picture (a PNG picture)"
              : "not a JPEG picture (a GIF picture)";
  } else if (lseek(fd, 0, SEEK_SET) < 0) {
    why = std::string("unreadable: ") + common::describe_errno(errno);
  } else if (turns_a_quarter(read_exif_orientation(fd))) {
    size = Size{info->height, info->width};
  } else {
    size = Size{info->width, info->height};
  }
  close(fd);
  return size;
}

// One directory entry whose name ends in .jpg or .jpeg.
void list_picture(Listing& listing, const std::string& path,
                  std::string_view name) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    const int error = errno;
    struct stat link;
    if (error == ENOENT && lstat(path.c_str(), &link) == 0 &&
        S_ISLNK(link.st_mode)) {
      leave_out(listing, path, "a symbolic link to nothing");
    } else {
      leave_out(listing, path,
                std::string("unreadable: ") + common::describe_errno(error));
    }
    return;
  }
  if (S_ISDIR(status.st_mode)) return;  // a folder is no picture
  if (const auto byte = unlistable_byte(name)) {
    leave_out(listing, path,
              "its name holds byte " + std::to_string(*byte) +
                  ", which the listing cannot hold");
    return;
  }
  if (name.size() == 4) {
    // talven takes the view letter from before the last four bytes, and
    // fails on the whole listing for a name without one.
    leave_out(listing, path,
              "the name is the extension alone, which talven cannot take");
    return;
  }
  if (ends_in(name, ".jpeg")) {
    const std::string_view stem = name.substr(0, name.size() - 5);
    leave_out(listing, path,
              "peldra2 lists only names ending in .jpg; rename it " +
                  common::shown(stem) + ".jpg");
    return;
  }
  if (!S_ISREG(status.st_mode)) {
    leave_out(listing, path, "not a regular file");
    return;
  }
  std::string why;
  const std::optional<Size> size = read_shown_size(path, why);
  if (!size) {
    leave_out(listing, path, why);
    return;
  }
  append_line(listing.text, "File " + std::string(name));
  append_line(listing.text, "JPEG image is " + std::to_string(size->width) +
                                " x " + std::to_string(size->height));
  append_line(listing.text, "");
  ++listing.pictures;
}

void list_folder(Listing& listing, const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator entries(folder, error), end;
       !error && entries != end; entries.increment(error)) {
    std::string name = entries->path().filename().string();
    if (ends_in(name, ".jpg") || ends_in(name, ".jpeg")) {
      names.push_back(std::move(name));
    }
  }
  if (error) {
    listing.problems.push_back(
        {folder,
         "cannot read the folder: " + common::describe_errno(error.value())});
    return;
  }
  std::sort(names.begin(), names.end());  // byte order, unsigned

  // The heading never ends in .jpg nor begins like a size line, so peldra2
  // skips it; a folder name that a line cannot hold is not shown in it.
  append_line(listing.text, unlistable_byte(folder)
                                ? std::string("Picture listing:")
                                : "Picture listing of " + folder + ":");
  append_line(listing.text, "");
  const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
  for (const std::string& name : names) {
    list_picture(listing, prefix + name, name);
  }
}

}  // namespace

PictureListing list_pictures(const std::vector<std::string>& folders) {
  Listing listing;
  for (const std::string& folder : folders) {
    list_folder(listing, folder);
  }
  return listing;
}

int list_folders(const std::vector<std::string>& folders) {
  const Listing listing = list_pictures(folders);
  for (const Problem& problem : listing.problems) {
    common::print_error(kProgram, problem.path, problem.what);
  }
  errno = 0;
  if (!common::write_all(kOutput, listing.text)) {
    const int error = errno;
    common::print_error(kProgram, "standard output",
                        error != 0 ? common::describe_errno(error)
                                   : std::string("cannot write the listing"));
    return kSomeLeftOut;
  }
  return listing.problems.empty() ? kAllListed : kSomeLeftOut;
}

}  // namespace make_picdata
