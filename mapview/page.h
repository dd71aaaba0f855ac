// mapview/page.h: the HTML page that shows a map's areas over their image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mapview/image_info.h"
#include "mapview/map_checks.h"

namespace mapview {

// Bytes to a file through a buffer. The first refused write is kept as an
// errno value and every later write is dropped, so a caller tests once at
// the end.
class PageWriter {
 public:
  static constexpr std::size_t kBufferBytes = 1 << 20;

  explicit PageWriter(int fd);
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;

  void write(std::string_view bytes);
  // Room for `count` bytes at the end of the buffer, to be filled and then
  // kept with commit(count); count is at most kBufferBytes.
  [[nodiscard]] char* reserve(std::size_t count);
  void commit(std::size_t count) {
    held_ += count;
  }
  // Writes out the held bytes; false when a write was refused, now or
  // before.
  [[nodiscard]] bool flush();
  [[nodiscard]] int error() const {
    return error_;
  }

 private:
  int fd_;
  std::unique_ptr<char[]> buffer_;
  std::size_t held_ = 0;
  int error_ = 0;
};

// Where the page's picture comes from.
struct PageImage {
  ImageInfo info;
  int fd = -1;       // read for the data: URL when `link` is empty
  std::string link;  // a URL relative to the page, for --link-image
  std::string name;  // the image file as named on the command line
};

// One line of the problems found: "mapb.txt:12: B012: " and "partly
// outside the image (600 x 400)", for area number `area`, or for a line of
// the map that is no area line when `area` is kNoArea.
constexpr std::size_t kNoArea = static_cast<std::size_t>(-1);
struct ProblemLine {
  std::string prefix;
  std::string text;
  std::size_t area;
  std::size_t line;  // in the map file
};

// What the page shows; the views stay valid while it is written.
struct PageContent {
  std::string_view map_name;  // as named on the command line
  std::optional<PageImage> image;
  ImageSize size{0, 0};               // of the image or the blank canvas
  std::vector<std::string> summary;   // the summary's count lines
  std::vector<ProblemLine> problems;  // in line order
};

// The page in three parts, so that the image can be copied in while the
// map is read, and the map's lines while they are checked: first the head
// and the picture (map_name, image and size of `page` are used; a read
// refused while the image is copied in gives false with `read_error` set),
// then the map element with the area lines of `map` (the lines of `map`
// cut as cut_line cuts them, less those numbered in `skipped`, ascending,
// each written unchanged with an LF), then the table and the summary (the
// rest of `page`). The summary stands last in the page and is shown first.
// Errors of writing are the writer's.
[[nodiscard]] bool write_picture(PageWriter& out, const PageContent& page,
                                 int& read_error);
void write_map_element(PageWriter& out, std::string_view map,
                       const std::vector<std::size_t>& skipped);
void write_summary(PageWriter& out, const PageContent& page);

// The bytes of `text` for HTML text or a quoted attribute value: & < > "
// and ' as references, and the control bytes other than tab, LF and CR, which
// HTML does not allow, as U+FFFD. Appended to `out`.
void append_html(std::string& out, std::string_view text);

// The blank canvas for a map without an image: as large as the areas reach,
// with a margin, at most kMaxCanvas pixels each way.
constexpr std::int64_t kMaxCanvas = 16384;
[[nodiscard]] ImageSize blank_canvas(std::span<const Area> areas);

}  // namespace mapview
