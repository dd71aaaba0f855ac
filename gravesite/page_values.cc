#include "gravesite/page_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "common/texts.h"
#include "gravesite/site_links.h"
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
  // Large enough for any double, whose shortest form has at most 24 characters, so the error code
  // is not looked at. No NUL is written; done.ptr marks the end.
  char text[32];
  const auto done = std::to_chars(text, text + sizeof text, value);
  return std::string(text, done.ptr);
}

// "../" for each folder of `page` (a path from the site's root).
std::string root_of(std::string_view page) {
  // "b/deeper/bb002.htm" has two slashes and gives "../../"; a page at the root gives an empty
  // prefix, so callers can join links without a special case.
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
  const std::string src = std::string(root) + picture.src;
  put(values, "src", src);
  // The copy at the size shown, and for dense screens the copy at twice
  // that, or the picture itself where it is no larger.
  const std::string shown =
      picture.shown_src.empty() ? src : std::string(root) + picture.shown_src;
  put(values, "shown_src", shown);
  put(values, "srcset",
      picture.shown_src.empty()
          ? data(false)
          : data(shown + " 1x, " +
                 (picture.double_src.empty()
                      ? src
                      : std::string(root) + picture.double_src) +
                 " 2x"));
  put(values, "full_width", number_text(picture.size.width));
  put(values, "full_height", number_text(picture.size.height));
  put(values, "letter",
      picture.letter == '\0' ? data(false)
                             : data(std::string(1, picture.letter)));
  return values;
}

}  // namespace

data page_values(const Site& site, std::string_view page) {
  const std::string root = root_of(page);
  data values;
  put(values, "title", site.title);
  put(values, "generator", site.generator);
  put(values, "style_href", root + "style.css");
  put(values, "index_href", root + "index.html");
  put(values, "search_href", root + "search.html");
  put(values, "canonical",
      site.base_url.empty() ? data(false)
                            : data(site.base_url + std::string(page)));
  return values;
}

namespace {

data area_name_values(const AreaInfo& area, std::string_view root) {
  data values;
  put(values, "letter", std::string(1, area.letter));
  // Moves the letter by its ASCII offset, 'b' to "B", so it must lie in a to z.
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
    const std::string_view name = r.value(row, *column);
    if (name.empty()) continue;
    if (!names.empty()) names += "; ";
    names += name;
  }
  return names;
}

}  // namespace

data grave_link_values(const Grave& grave, std::string_view root) {
  data values;
  put(values, "href", std::string(root) + grave.page);
  put(values, "alt", grave.alt);
  return values;
}

namespace {

// Sets `name` of `values` to the graves as the index and the area pages
// list them: each with its href, alt and names (false when the register
// names none).
void put_grave_list(Values& values, const std::string& name,
                    std::span<const Grave> graves, const Register& r) {
  values.put_list(name, graves.size(), [graves, &r](std::size_t i) {
    data item = grave_link_values(graves[i], "");
    const std::string names = names_of(graves[i], r);
    put(item, "names", names.empty() ? data(false) : data(names));
    return item;
  });
}

// How an area line is drawn over its image, in the image's pixels: its
// box, its centre, and its shape with the points of its outline, so that
// a template draws a rectangle or a polygon ("poly" with its points) alike.
data outline_values(const web::MapArea& a) {
  const double left = std::min(a.left, a.right);
  const double right = std::max(a.left, a.right);
  const double top = std::min(a.top, a.bottom);
  const double bottom = std::max(a.top, a.bottom);
  data values;
  put(values, "x", number_text(left));
  put(values, "y", number_text(top));
  put(values, "width", number_text(right - left));
  put(values, "height", number_text(bottom - top));
  put(values, "centre_x", number_text((left + right) / 2));
  put(values, "centre_y", number_text((top + bottom) / 2));
  const bool poly = web::is_polygon(a);
  put(values, "shape", poly ? "poly" : "rect");
  put(values, "poly", poly);
  std::string points;
  if (poly) {
    const std::vector<double> vertices = web::polygon_of(a);
    for (std::size_t i = 0; i + 1 < vertices.size(); i += 2) {
      if (i > 0) points += ' ';
      points += number_text(vertices[i]) + "," + number_text(vertices[i + 1]);
    }
  } else {
    points = number_text(left) + "," + number_text(top) + " " +
             number_text(right) + "," + number_text(top) + " " +
             number_text(right) + "," + number_text(bottom) + " " +
             number_text(left) + "," + number_text(bottom);
  }
  put(values, "points", points);
  return values;
}

// The words a grave is named by on its area's map, on hover and to a
// screen reader: "Grave BB001: Abernethy, Margaret".
std::string label_of(const std::string& alt, const std::string& names) {
  return "Grave " + alt + (names.empty() ? "" : ": " + names);
}

// A register row as an object of its fields by heading, for
// {{#register}}{{Name}}{{/register}}.
data register_values(std::size_t row, const Register& r) {
  data fields;
  for (std::size_t i = 0; i < r.headings.size(); ++i) {
    put(fields, r.headings[i], std::string(r.value(row, i)));
  }
  return fields;
}

// A register row as the grave page shows it: its fields, each with its
// heading and value.
data entry_values(std::size_t row, const Register& r) {
  data fields(data::type::list);
  for (std::size_t i = 0; i < r.headings.size(); ++i) {
    data field;
    put(field, "heading", r.headings[i]);
    put(field, "value", std::string(r.value(row, i)));
    fields.push_back(field);
  }
  data entry;
  put(entry, "fields", fields);
  return entry;
}

// Map line `i`, `a`, as the area page draws it; `grave` is the grave its
// link opens, or null.
data area_line_values(const web::MapArea& a, std::size_t i, const Grave* grave,
                      const Register& r) {
  data item = outline_values(a);
  put(item, "coords", a.coords);
  put(item, "href", a.href.empty() ? data(false) : data(a.href));
  put(item, "alt", a.alt);
  const std::string names = grave ? names_of(*grave, r) : "";
  put(item, "label", label_of(a.alt, names));
  const bool has_row = grave && !grave->rows.empty();
  const bool has_picture = grave && grave->picture;
  put(item, "has_row", has_row);
  put(item, "has_picture", has_picture);
  put(item, "kind",
      std::string(has_row ? "row" : "no-row") +
          (has_picture ? " picture" : ""));
  // The first area line of a grave is the one its page links to.
  put(item, "id",
      grave && grave->area_line == i ? data(grave->identifier) : data(false));
  return item;
}

// The names of the column "name" (any case) of a grave's rows, joined;
// empty when the register has no such column.
std::string named_as(const Grave& grave, const Register& r) {
  for (std::size_t i = 0; i < r.headings.size(); ++i) {
    if (common::lowers_to(r.headings[i], "name")) return names_of(grave, r);
  }
  return "";
}

}  // namespace

View place_view(const web::MapArea& area, web::ImageSize canvas) {
  const double image_width = static_cast<double>(canvas.width);
  const double image_height = static_cast<double>(canvas.height);
  View view;
  view.width = std::min(image_width, static_cast<double>(kPlaceBox.width));
  view.height = std::min(image_height, static_cast<double>(kPlaceBox.height));
  // Centred on the grave, then moved back inside the image where the
  // grave lies near an edge (or outside it: then at that edge).
  const auto from = [](double low, double high, double size, double whole) {
    return std::clamp((low + high - size) / 2, 0.0,
                      std::max(0.0, whole - size));
  };
  view.left = from(area.left, area.right, view.width, image_width);
  view.top = from(area.top, area.bottom, view.height, image_height);
  return view;
}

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

web::ImageSize shown_box(bool view, bool landscape) {
  if (view) return landscape ? kLandscapeViewBox : kPortraitViewBox;
  return landscape ? kLandscapeBox : kPortraitBox;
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

Values area_values(const Site& site, const AreaInfo& area,
                   std::span<const web::MapArea> areas,
                   std::span<const Grave> graves, const Register& r) {
  Values values(page_values(site, area_page(area.letter)));
  data& root = values.root();
  put(root, "area", area_name_values(area, ""));
  put(root, "map_name", "area-" + std::string(1, area.letter));
  put(root, "canvas", size_values(area.canvas));
  put(root, "blank", !area.image);
  put(root, "blank_image", std::string(web::kBlankImage));
  data image(false);
  if (area.image) {
    image = size_values(area.image->size);
    put(image, "src", area.image->src);
  }
  put(root, "image", image);
  std::unordered_map<std::string_view, std::size_t> by_page;
  for (std::size_t i = 0; i < graves.size(); ++i)
    by_page[graves[i].page] = i;
  values.put_list(
      "areas", areas.size(),
      [areas, graves, &r, by_page = std::move(by_page)](std::size_t i) {
        const web::MapArea& a = areas[i];
        const auto found = by_page.find(a.href);
        const Grave* grave = a.href.empty() || found == by_page.end()
                                 ? nullptr
                                 : &graves[found->second];
        return area_line_values(a, i, grave, r);
      });
  put_grave_list(values, "graves", graves, r);
  put(root, "graves_text", web::count_text(graves.size(), "grave", "graves"));
  return values;
}

namespace {

// The page of graves[at], in `area` or, when null, on no map.
Values grave_page_values(const Site& site, const AreaInfo* area,
                         std::span<const web::MapArea> areas,
                         std::span<const Grave> graves, std::size_t at,
                         const Register& r) {
  const Grave& grave = graves[at];
  const std::string root = root_of(grave.page);
  Values made(page_values(site, grave.page));
  data& values = made.root();
  data about;
  put(about, "alt", grave.alt);
  put(about, "identifier", grave.identifier);
  const std::string name = named_as(grave, r);
  put(about, "name", name.empty() ? data(false) : data(name));
  put(values, "grave", about);
  made.put_list("register", grave.rows.size(), [&grave, &r](std::size_t i) {
    return register_values(grave.rows[i], r);
  });
  data place(false);
  if (area && grave.area_line && *grave.area_line < areas.size()) {
    const web::MapArea& line = areas[*grave.area_line];
    const View view = place_view(line, area->canvas);
    place = data();
    put(place, "href",
        root + area_page(area->letter) + "#" + url_of(grave.identifier));
    put(place, "view",
        number_text(view.left) + " " + number_text(view.top) + " " +
            number_text(view.width) + " " + number_text(view.height));
    put(place, "width", number_text(view.width));
    put(place, "height", number_text(view.height));
    put(place, "canvas", size_values(area->canvas));
    data image(false);
    if (area->image) {
      image = size_values(area->image->size);
      put(image, "src", root + area->image->src);
    }
    put(place, "image", image);
    put(place, "outline", outline_values(line));
  }
  put(values, "place", place);
  put(values, "area", area ? area_name_values(*area, root) : data(false));
  made.put_list("entries", grave.rows.size(), [&grave, &r](std::size_t i) {
    return entry_values(grave.rows[i], r);
  });
  put(values, "picture",
      grave.picture ? picture_values(*grave.picture, root,
                                     shown_box(false, grave.picture->landscape))
                    : data(false));
  data views(data::type::list);
  for (const ShownPicture& view : grave.views) {
    views.push_back(
        picture_values(view, root, shown_box(true, view.landscape)));
  }
  put(values, "views", views);
  put(values, "has_views", !grave.views.empty());
  put(values, "previous",
      at > 0 ? grave_link_values(graves[at - 1], root) : data(false));
  put(values, "next",
      at + 1 < graves.size() ? grave_link_values(graves[at + 1], root)
                             : data(false));
  return made;
}

}  // namespace

Values grave_values(const Site& site, const AreaInfo& area,
                    std::span<const web::MapArea> areas,
                    std::span<const Grave> graves, std::size_t at,
                    const Register& r) {
  return grave_page_values(site, &area, areas, graves, at, r);
}

Values grave_on_no_map_values(const Site& site, std::span<const Grave> graves,
                              std::size_t at, const Register& r) {
  return grave_page_values(site, nullptr, {}, graves, at, r);
}

Values index_values(const Site& site, std::span<const AreaInfo> areas,
                    std::span<const Grave> on_no_map, const Register& r) {
  Values values(index_values(site, areas));
  put_grave_list(values, "on_no_map", on_no_map, r);
  put(values.root(), "has_on_no_map", !on_no_map.empty());
  put(values.root(), "on_no_map_text",
      web::count_text(on_no_map.size(), "grave", "graves"));
  return values;
}

}  // namespace gravesite
