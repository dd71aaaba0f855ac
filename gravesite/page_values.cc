#include "gravesite/page_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/texts.h"
#include "web/canvas.h"
#include "web/lines.h"

namespace gravesite {
namespace {

using kainjow::mustache::data;

// Sets `name` of the object `values` to `value`, moved in: the lists of an
// area's lines and graves are not copied again.
void put(data& values, const std::string& name, data value) {
  values[name] = std::move(value);
}

std::string number_text(std::int64_t value) {
  return std::to_string(value);
}

// A coordinate as SVG takes it: the shortest text that reads back as it.
std::string number_text(double value) {
  char text[32];
  const auto done = std::to_chars(text, text + sizeof text, value);
  return std::string(text, done.ptr);
}

// "../" for each folder of `page` (a path from the site's root).
std::string root_of(std::string_view page) {
  std::string root;
  for (const char c : page) {
    if (c == '/') root += "../";
  }
  return root;
}

data size_values(web::ImageSize size) {
  data values;
  put(values, "width", number_text(size.width));
  put(values, "height", number_text(size.height));
  return values;
}

data picture_values(const ShownPicture& picture, std::string_view root,
                    web::ImageSize box) {
  data values = size_values(fit_into(picture.size, box));
  put(values, "src", std::string(root) + picture.src);
  put(values, "full_width", number_text(picture.size.width));
  put(values, "full_height", number_text(picture.size.height));
  put(values, "letter",
      picture.letter == '\0' ? data(false)
                             : data(std::string(1, picture.letter)));
  return values;
}

// What every page gets, seen from `page`.
data page_values(const Site& site, std::string_view page) {
  const std::string root = root_of(page);
  data values;
  put(values, "title", site.title);
  put(values, "generator", site.generator);
  put(values, "style_href", root + "style.css");
  put(values, "index_href", root + "index.html");
  put(values, "search_href", root + "search.html");
  return values;
}

data area_name_values(const AreaInfo& area, std::string_view root) {
  data values;
  put(values, "letter", std::string(1, area.letter));
  put(values, "name",
      std::string(1, static_cast<char>(area.letter - 'a' + 'A')));
  put(values, "href", std::string(root) + area_page(area.letter));
  return values;
}

// The names of a grave's register rows, joined.
std::string names_of(const Grave& grave, const Register& r) {
  const std::optional<std::size_t> column = name_column(r);
  std::string names;
  if (!column) return names;
  for (const std::size_t row : grave.rows) {
    const std::string& name = r.rows[row].values[*column];
    if (name.empty()) continue;
    if (!names.empty()) names += "; ";
    names += name;
  }
  return names;
}

data step_values(const Grave& grave, std::string_view root) {
  data values;
  put(values, "href", std::string(root) + grave.page);
  put(values, "alt", grave.alt);
  return values;
}

}  // namespace

web::ImageSize fit_into(web::ImageSize size, web::ImageSize box) {
  if (size.width <= box.width && size.height <= box.height) return size;
  if (size.width <= 0 || size.height <= 0) return size;
  // The side that overreaches most sets the scale.
  const bool by_width = size.width * box.height >= size.height * box.width;
  const auto scaled = [](std::int64_t side, std::int64_t to, std::int64_t of) {
    return std::max<std::int64_t>(1, (side * to + of / 2) / of);
  };
  if (by_width) {
    return {box.width, scaled(size.height, box.width, size.width)};
  }
  return {scaled(size.width, box.height, size.height), box.height};
}

web::ImageSize as_marked(web::ImageSize stored, bool landscape) {
  if ((stored.width > stored.height) != landscape &&
      stored.width != stored.height) {
    return {stored.height, stored.width};
  }
  return stored;
}

std::string area_page(char letter) {
  return std::string(1, letter) + ".html";
}

std::optional<std::size_t> name_column(const Register& r) {
  for (std::size_t i = 0; i < r.headings.size(); ++i) {
    if (common::lowers_to(r.headings[i], "name")) return i;
  }
  if (r.headings.empty()) return std::nullopt;
  return 0;
}

data index_values(const Site& site, std::span<const AreaInfo> areas) {
  data values = page_values(site, "index.html");
  data list(data::type::list);
  std::size_t graves = 0;
  for (const AreaInfo& area : areas) {
    data item = area_name_values(area, "");
    put(item, "graves", number_text(static_cast<std::int64_t>(area.graves)));
    put(item, "graves_text", web::count_text(area.graves, "grave", "graves"));
    put(item, "image",
        area.image ? picture_values(*area.image, "", kThumbnailBox)
                   : data(false));
    list.push_back(std::move(item));
    graves += area.graves;
  }
  put(values, "areas", list);
  put(values, "areas_text", web::count_text(areas.size(), "area", "areas"));
  put(values, "graves", number_text(static_cast<std::int64_t>(graves)));
  put(values, "graves_text", web::count_text(graves, "grave", "graves"));
  return values;
}

data area_values(const Site& site, const AreaInfo& area,
                 std::span<const web::MapArea> areas,
                 std::span<const Grave> graves, const Register& r) {
  data values = page_values(site, area_page(area.letter));
  put(values, "area", area_name_values(area, ""));
  put(values, "map_name", "area-" + std::string(1, area.letter));
  put(values, "canvas", size_values(area.canvas));
  put(values, "blank", !area.image);
  put(values, "blank_image", std::string(web::kBlankImage));
  data image(false);
  if (area.image) {
    image = size_values(area.image->size);
    put(image, "src", area.image->src);
  }
  put(values, "image", image);
  data lines(data::type::list);
  for (const web::MapArea& a : areas) {
    data item;
    put(item, "coords", a.coords);
    put(item, "href", a.href.empty() ? data(false) : data(a.href));
    put(item, "alt", a.alt);
    put(item, "x", number_text(std::min(a.left, a.right)));
    put(item, "y", number_text(std::min(a.top, a.bottom)));
    put(item, "width", number_text(std::fabs(a.right - a.left)));
    put(item, "height", number_text(std::fabs(a.bottom - a.top)));
    lines.push_back(std::move(item));
  }
  put(values, "areas", lines);
  data list(data::type::list);
  for (const Grave& grave : graves) {
    data item = step_values(grave, "");
    const std::string names = names_of(grave, r);
    put(item, "names", names.empty() ? data(false) : data(names));
    list.push_back(std::move(item));
  }
  put(values, "graves", list);
  put(values, "graves_text", web::count_text(graves.size(), "grave", "graves"));
  return values;
}

namespace {

// The page of graves[at], in `area` or, when null, on no map.
data grave_page_values(const Site& site, const AreaInfo* area,
                       std::span<const Grave> graves, std::size_t at,
                       const Register& r) {
  const Grave& grave = graves[at];
  const std::string root = root_of(grave.page);
  data values = page_values(site, grave.page);
  data about;
  put(about, "alt", grave.alt);
  put(about, "identifier", grave.identifier);
  put(values, "grave", about);
  put(values, "area", area ? area_name_values(*area, root) : data(false));
  data entries(data::type::list);
  for (const std::size_t row : grave.rows) {
    data fields(data::type::list);
    for (std::size_t i = 0; i < r.headings.size(); ++i) {
      data field;
      put(field, "heading", r.headings[i]);
      put(field, "value", r.rows[row].values[i]);
      fields.push_back(field);
    }
    data entry;
    put(entry, "fields", fields);
    entries.push_back(entry);
  }
  put(values, "entries", entries);
  put(values, "picture",
      grave.picture ? picture_values(*grave.picture, root,
                                     grave.picture->landscape ? kLandscapeBox
                                                              : kPortraitBox)
                    : data(false));
  data views(data::type::list);
  for (const ShownPicture& view : grave.views) {
    views.push_back(picture_values(
        view, root, view.landscape ? kLandscapeViewBox : kPortraitViewBox));
  }
  put(values, "views", views);
  put(values, "has_views", !grave.views.empty());
  put(values, "previous",
      at > 0 ? step_values(graves[at - 1], root) : data(false));
  put(values, "next",
      at + 1 < graves.size() ? step_values(graves[at + 1], root) : data(false));
  return values;
}

// The rows of search.html for `graves`, `area_name` in the area column.
data search_rows_in(std::string_view area_name, std::span<const Grave> graves,
                    const Register& r) {
  data list(data::type::list);
  const auto add = [&](const Grave& grave, const RegisterRow* row) {
    data item = step_values(grave, "");
    put(item, "area", std::string(area_name));
    data cells(data::type::list);
    for (std::size_t i = 0; i < r.headings.size(); ++i) {
      cells.push_back(row ? row->values[i] : std::string());
    }
    put(item, "cells", cells);
    list.push_back(std::move(item));
  };
  for (const Grave& grave : graves) {
    if (grave.rows.empty()) add(grave, nullptr);
    for (const std::size_t row : grave.rows)
      add(grave, &r.rows[row]);
  }
  data values;
  put(values, "graves", list);
  return values;
}

}  // namespace

data grave_values(const Site& site, const AreaInfo& area,
                  std::span<const Grave> graves, std::size_t at,
                  const Register& r) {
  return grave_page_values(site, &area, graves, at, r);
}

data grave_on_no_map_values(const Site& site, std::span<const Grave> graves,
                            std::size_t at, const Register& r) {
  return grave_page_values(site, nullptr, graves, at, r);
}

data index_values(const Site& site, std::span<const AreaInfo> areas,
                  std::span<const Grave> on_no_map, const Register& r) {
  data values = index_values(site, areas);
  data list(data::type::list);
  for (const Grave& grave : on_no_map) {
    data item = step_values(grave, "");
    const std::string names = names_of(grave, r);
    put(item, "names", names.empty() ? data(false) : data(names));
    list.push_back(std::move(item));
  }
  put(values, "on_no_map", list);
  put(values, "has_on_no_map", !on_no_map.empty());
  put(values, "on_no_map_text",
      web::count_text(on_no_map.size(), "grave", "graves"));
  return values;
}

data search_rows_on_no_map_values(std::span<const Grave> graves,
                                  const Register& r) {
  return search_rows_in("not on a map", graves, r);
}

data search_values(const Site& site, const Register& r, std::string_view rows) {
  data values = page_values(site, "search.html");
  data columns(data::type::list);
  for (const std::string& heading : r.headings)
    columns.push_back(heading);
  put(values, "columns", columns);
  put(values, "rows", std::string(rows));
  return values;
}

data search_rows_values(const AreaInfo& area, std::span<const Grave> graves,
                        const Register& r) {
  return search_rows_in(
      std::string(1, static_cast<char>(area.letter - 'a' + 'A')), graves, r);
}

}  // namespace gravesite
