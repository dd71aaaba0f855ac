/*
 * Makes the smaller copies of the site's pictures and keeps them in a cache between runs. For each
 * picture, add() works out the sizes worth having, makes those the cache lacks, puts them in the
 * site and sets their URLs in the ShownPicture. The cache names it used gather in used_, and
 * finish() deletes the other copies, so it must come after the last add(). A picture that cannot
 * be made smaller is no error, but a failing file operation in add() ends in SiteError.
 */
#include "gravesite/picture_copies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/diagnostic.h"
#include "common/writer.h"
#include "gravesite/site_error.h"
#include "gravesite/site_links.h"
#include "web/image.h"
#include "web/output_file.h"

namespace gravesite {
namespace {

std::string size_text(web::ImageSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

bool exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The thumbnail's bytes as the cache file `path`, written beside it and
// renamed, so an interrupted run leaves no half copy to be taken later.
void write_cache_file(const std::string& path, std::string_view bytes) {
  web::OutputFile out;
  int error = out.open(path);
  if (error == 0) {
    out.write(bytes);
    error = out.finish();
  }
  if (error != 0) throw SiteError{path, std::strerror(error)};
}

}  // namespace

std::string cache_folder_of(const std::string& output) {
  namespace fs = std::filesystem;
  fs::path site = fs::path(output).lexically_normal();
  // "data/site/" has an empty last part; without this step the cache would be named "..cache" and
  // lie inside the site.
  if (!site.has_filename()) site = site.parent_path();
  // These paths hold no name to build on, so the real one is looked up: "." in /data/site gives
  // /data/.site.cache.
  if (site.empty() || site.filename() == "." || site.filename() == "..") {
    std::error_code ignored;
    site = fs::weakly_canonical(fs::absolute(site), ignored);
  }
  return (site.parent_path() / ("." + site.filename().string() + ".cache"))
      .string();
}

// For example "a b.jpg" of 2048 bytes, modified at 5 s and 7 ns, at 640x480 becomes
// "a%20b.jpg.2048.5.7.640x480.jpg". "%" is itself escaped, so two names never become one, and "/"
// cannot lead out of the folder.
std::string cache_name(std::string_view name, std::int64_t bytes,
                       std::int64_t seconds, std::int64_t nanoseconds,
                       web::ImageSize box) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    // A plain char may be negative, and the shift below would then index before kHex.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out + "." + std::to_string(bytes) + "." + std::to_string(seconds) +
         "." + std::to_string(nanoseconds) + "." + size_text(box) + ".jpg";
}

PictureCopies::PictureCopies(std::string cache, std::size_t pictures)
    : cache_(std::move(cache)), pictures_(pictures), progress_(::isatty(2)) {}

void PictureCopies::add(const std::string& path, std::string_view name,
                        web::ImageSize box, SiteWriter& writer,
                        ShownPicture& picture) {
  ++done_;
  const web::ImageSize shown = picture.size;
  // Twice the box first: the picture is decoded once for both.
  const web::ImageSize sizes[] = {
      fit_into(shown, {box.width * 2, box.height * 2}), fit_into(shown, box)};
  std::vector<web::ImageSize> wanted;
  for (const web::ImageSize size : sizes) {
    // fit_into leaves a picture that fits as it is, so an equal width means no copy is needed: at
    // 1000x750 with a box of 640x480 only the single size is wanted.
    if (size.width < shown.width && (wanted.empty() || wanted[0] != size)) {
      wanted.push_back(size);
    }
  }
  if (wanted.empty()) return;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    throw SiteError{path, std::strerror(errno)};
  }
  std::vector<std::string> keys;
  std::vector<web::ImageSize> missing;
  for (const web::ImageSize size : wanted) {
    // The size in the key is the fitted one, not the box.
    keys.push_back(cache_name(name, status.st_size, status.st_mtim.tv_sec,
                              status.st_mtim.tv_nsec, size));
    if (!exists(cache_ + "/" + keys.back())) missing.push_back(size);
  }
  if (!missing.empty()) {
    show_progress(name);
    // A folder left by an earlier run is fine. Only the last folder is made, so its parent must
    // exist.
    if (!cache_made_ && ::mkdir(cache_.c_str(), 0777) != 0 && errno != EEXIST) {
      throw SiteError{cache_, std::strerror(errno)};
    }
    cache_made_ = true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw SiteError{path, std::strerror(errno)};
    web::ImageError error;
    const auto made = web::make_thumbnails(fd, missing, error);
    ::close(fd);
    // No key has reached used_ yet, so finish() also drops copies of this picture cached earlier.
    if (!made) return;  // the page shows the picture itself
    // Both lists run in the same order, so one index pairs them: with 1280x960 cached and 640x480
    // missing, the second size takes (*made)[0].
    std::size_t at = 0;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      if (at < missing.size() && missing[at] == wanted[i]) {
        write_cache_file(cache_ + "/" + keys[i], (*made)[at].jpeg);
        ++at;
      }
    }
  }
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const std::string file =
        "pictures/" + size_text(wanted[i]) + "/" + std::string(name);
    writer.link_or_copy(cache_ + "/" + keys[i], file);
    used_.insert(keys[i]);
    // When only one size is wanted it is the single one, and double_src stays empty.
    const bool at_double = wanted[i] == sizes[0] && sizes[0] != sizes[1];
    (at_double ? picture.double_src : picture.shown_src) = url_of(file);
  }
}

void PictureCopies::finish() {
  namespace fs = std::filesystem;
  // A cache folder that was never made sets the error, and the loop does not run.
  std::error_code error;
  for (fs::directory_iterator entry(cache_, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    // Only what this program puts there: copies and their temporaries.
    if (used_.contains(name) ||
        !(name.ends_with(".jpg") || name.starts_with(".tmp"))) {
      continue;
    }
    // A copy that cannot be removed merely stays for a later run to try again.
    std::error_code ignored;
    fs::remove(entry->path(), ignored);
  }
  if (shown_) static_cast<void>(common::write_all(2, "\r\x1b[K"));
  shown_ = false;
}

void PictureCopies::show_progress(std::string_view name) {
  if (!progress_) return;
  // CR back to the line's start, then ESC [ K to clear what a longer name
  // left there.
  static_cast<void>(common::write_all(2, "\rgravesite: picture copies " +
                                             std::to_string(done_) + "/" +
                                             std::to_string(pictures_) + ": " +
                                             common::shown(name) + "\x1b[K"));
  shown_ = true;
}

}  // namespace gravesite
