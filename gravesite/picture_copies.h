// gravesite/picture_copies.h: the copies of the pictures at the sizes the
// pages show them, and twice that for dense screens, made through
// web::make_thumbnails and kept between runs in a cache folder beside the
// site, so that a run with nothing changed makes none.
//
// A copy in the cache is named by its picture's file name, its size in
// bytes, its modification time and the box it was fitted into: a picture
// replaced or touched gets new copies. The copies no run used are removed
// when a run finishes. A picture that cannot be made smaller (damaged, or
// too small already) has no copies: the page shows the picture itself.
//
// A cache file that cannot be written throws SiteError.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "gravesite/page_values.h"
#include "gravesite/site_files.h"
#include "web/image_size.h"

namespace gravesite {

// The cache folder of the site `output`: ".NAME.cache" beside it
// ("data/.site.cache" for "data/site").
[[nodiscard]] std::string cache_folder_of(const std::string& output);

// The name in the cache of the copy of the picture `name`, of `bytes`
// bytes, modified at `seconds` and `nanoseconds`, fitted into `box`: every
// byte of `name` but letters, digits, "-", "." and "_" as %XX.
[[nodiscard]] std::string cache_name(std::string_view name, std::int64_t bytes,
                                     std::int64_t seconds,
                                     std::int64_t nanoseconds,
                                     web::ImageSize box);

class PictureCopies {
 public:
  // Copies kept in `cache`; progress on standard error, when that is a
  // terminal, counts to `pictures`.
  PictureCopies(std::string cache, std::size_t pictures);

  // The copies of the picture file `path` (its name `name`, its size as
  // shown `shown`) fitted into `box` and into twice `box`, each put in the
  // site by `writer` at pictures/WxH/NAME and set in `picture` (shown_src,
  // double_src); a copy that would not be smaller than the picture is
  // left out.
  void add(const std::string& path, std::string_view name, web::ImageSize box,
           SiteWriter& writer, ShownPicture& picture);

  // Removes the copies in the cache that this run did not use, and ends
  // the progress line.
  void finish();

 private:
  void show_progress(std::string_view name);

  std::string cache_;
  bool cache_made_ = false;
  std::unordered_set<std::string> used_;
  std::size_t pictures_ = 0;
  std::size_t done_ = 0;
  bool progress_ = false;  // standard error is a terminal
  bool shown_ = false;     // a progress line stands there
};

}  // namespace gravesite
