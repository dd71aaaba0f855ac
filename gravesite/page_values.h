// gravesite/page_values.h: the values each page's template is rendered
// with, made from what the run found. man/gravesite.1 lists them for the
// site keeper; a change here is a change there.
//
// Every link between pages is relative, so the site works from any folder
// and from a file: URL. Pages are named by their path from the site's root
// in URL form ("b/bb012a.htm"); a page in a folder reaches the root through
// "../". A value that may be missing is false, never left out, so that a
// name is not looked up in an enclosing section instead.
//
// Pure functions of their arguments; never fail. The lists that grow with
// the register and the maps are made one item at a time as a page is
// rendered (gravesite/values.h), from the graves, map lines and register
// given here, which must outlive the values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <kainjow/mustache.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gravesite/register.h"
#include "gravesite/values.h"
#include "web/image_size.h"
#include "web/map_file.h"

namespace gravesite {

// `size` made smaller, when it does not fit into `box`, until it does,
// keeping its proportions (rounded to whole pixels, at least 1 each way);
// a picture that fits stays as it is.
[[nodiscard]] web::ImageSize fit_into(web::ImageSize size, web::ImageSize box);

// A picture's size as the visitor sees it: the size stored in the file,
// turned a quarter when its mark says otherwise (a camera held upright
// stores the picture lying, with an Exif orientation that browsers follow).
[[nodiscard]] web::ImageSize as_marked(web::ImageSize stored, bool landscape);

// The boxes a picture is fitted into: a grave's picture by its mark, an
// extra view's small picture, an area's thumbnail on the index.
inline constexpr web::ImageSize kLandscapeBox{640, 480};
inline constexpr web::ImageSize kPortraitBox{360, 480};
inline constexpr web::ImageSize kLandscapeViewBox{160, 120};
inline constexpr web::ImageSize kPortraitViewBox{90, 120};
inline constexpr web::ImageSize kThumbnailBox{240, 160};

// The box of a grave's picture, or of an extra view (`view`), by its mark.
[[nodiscard]] web::ImageSize shown_box(bool view, bool landscape);

// What every page gets.
struct Site {
  std::string title;      // --title
  std::string generator;  // "gravesite (graveground) 1.1.0"
  // --base-url, ending in "/", or empty; {} so that an initialiser of the
  // two above need not name it.
  std::string base_url = {};
};

struct ShownPicture {
  std::string src;      // from the site's root, URL form
  web::ImageSize size;  // as marked
  bool landscape = false;
  char letter = '\0';  // an extra view's letter, m to u
  // Copies at the size shown and at twice that (gravesite/picture_copies.h),
  // from the site's root; empty where the picture itself serves. Set to {}
  // so that an initialiser of the fields above need not name them.
  std::string shown_src = {};
  std::string double_src = {};
};

struct Grave {
  std::string page;               // from the site's root, URL form
  std::string file;               // the same as a file of the site
  std::string identifier;         // "bb012a"
  std::string alt;                // of its first area line
  std::vector<std::size_t> rows;  // of the register
  std::optional<ShownPicture> picture;
  std::vector<ShownPicture> views;  // in letter order
  // Its first area line, in the map's areas; none for a grave on no map.
  std::optional<std::size_t> area_line;
};

struct AreaInfo {
  char letter = 'a';
  std::optional<ShownPicture> image;  // from the site's root
  web::ImageSize canvas;              // the image's size, or the blank canvas's
  std::size_t graves = 0;
};

// What every page gets, seen from `page` (its path from the site's root):
// the title, the generator, the links to the stylesheet, the index and the
// search page, and the canonical link or false.
[[nodiscard]] kainjow::mustache::data page_values(const Site& site,
                                                  std::string_view page);

// A grave as a link from a page that reaches the site's root through
// `root` ("../"): its href and alt.
[[nodiscard]] kainjow::mustache::data grave_link_values(const Grave& grave,
                                                        std::string_view root);

// The page of area `letter`, from the site's root.
[[nodiscard]] std::string area_page(char letter);

// The column of the register that names the buried: "name" (any case), or
// else the first one shown; none in a register without columns.
[[nodiscard]] std::optional<std::size_t> name_column(const Register& r);

// index.html: the areas, each with its thumbnail and number of graves.
[[nodiscard]] kainjow::mustache::data index_values(
    const Site& site, std::span<const AreaInfo> areas);

// The same, and the graves on no map: on_no_map (each with href, alt and
// names), has_on_no_map and on_no_map_text ("2 graves").
[[nodiscard]] Values index_values(const Site& site,
                                  std::span<const AreaInfo> areas,
                                  std::span<const Grave> on_no_map,
                                  const Register& r);

// <a>.html: the image or the blank canvas, the map's areas, the graves in
// map order. Each area's href is its page's link as the site writes it,
// empty when the link is refused (gravesite/area_map.h).
[[nodiscard]] Values area_values(const Site& site, const AreaInfo& area,
                                 std::span<const web::MapArea> areas,
                                 std::span<const Grave> graves,
                                 const Register& r);

// The part of an area's image that a grave page shows around the grave
// whose outline reaches from (left, top) to (right, bottom): at most
// kPlaceBox of the image, centred on the grave and kept inside `canvas`.
struct View {
  double left = 0, top = 0, width = 0, height = 0;
};
inline constexpr web::ImageSize kPlaceBox{640, 400};
[[nodiscard]] View place_view(const web::MapArea& area, web::ImageSize canvas);

// The page of graves[at], with its neighbours in map order; `areas` are
// the map's, which the grave's area_line indexes.
[[nodiscard]] Values grave_values(const Site& site, const AreaInfo& area,
                                  std::span<const web::MapArea> areas,
                                  std::span<const Grave> graves, std::size_t at,
                                  const Register& r);

// The page of graves[at], a grave that the register names and no map
// does: as grave_values, with area false and its neighbours among such
// graves.
[[nodiscard]] Values grave_on_no_map_values(const Site& site,
                                            std::span<const Grave> graves,
                                            std::size_t at, const Register& r);

}  // namespace gravesite
