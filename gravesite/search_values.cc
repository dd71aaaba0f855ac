/*
 * Builds the template values of the search page in two parts: search_values fills the page around
 * the rows, and search_rows_in makes the rows, one item by its position at a time. Both walk
 * r.headings in the same order, so a row's cells line up with the columns. The two row functions
 * callers use differ only in the text for the area column.
 */
#include "gravesite/search_values.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gravesite {
namespace {

using kainjow::mustache::data;

void put(data& values, const std::string& name, data value) {
  values[name] = std::move(value);
}

// The rows of search.html for `graves`, `area_name` in the area column.
Values search_rows_in(std::string_view area_name, std::span<const Grave> graves,
                      const Register& r) {
  // Each row by its grave and its register row, npos for a grave without.
  std::vector<std::pair<std::size_t, std::size_t>> rows;
  for (std::size_t i = 0; i < graves.size(); ++i) {
    // A grave without register rows still gets one entry. Two graves with 0 and 2 rows give three
    // entries: one with npos, then two for the second grave.
    if (graves[i].rows.empty()) rows.emplace_back(i, std::string::npos);
    for (const std::size_t row : graves[i].rows)
      rows.emplace_back(i, row);
  }
  Values values;
  // Counted beforehand, since rows is moved into the callback within the call below and arguments
  // have no fixed order of evaluation.
  const std::size_t count = rows.size();
  // The callback owns rows and name, but graves is a span and r a reference: what they refer to
  // must live as long as the callback may run.
  values.put_list(
      "graves", count,
      [graves, &r, rows = std::move(rows), name = std::string(area_name),
       name_at = name_column(r)](std::size_t i) {
        const auto [grave, row] = rows[i];
        data item = grave_link_values(graves[grave], "");
        put(item, "area", name);
        data cells(data::type::list);
        data fields(data::type::list);
        for (std::size_t column = 0; column < r.headings.size(); ++column) {
          // npos is no row of the register, so value must not be asked for it; such a grave gets
          // an empty cell under every heading.
          const std::string value = row == std::string::npos
                                        ? std::string()
                                        : std::string(r.value(row, column));
          data field;
          put(field, "heading", r.headings[column]);
          put(field, "value", value);
          put(field, "name", name_at == column);
          fields.push_back(std::move(field));
          cells.push_back(value);
        }
        put(item, "cells", cells);
        put(item, "fields", fields);
        return item;
      });
  return values;
}

}  // namespace

data search_values(const Site& site, const Register& r, std::string_view rows) {
  data values = page_values(site, "search.html");
  data columns(data::type::list);
  for (const std::string& heading : r.headings)
    columns.push_back(heading);
  put(values, "columns", columns);
  const std::optional<std::size_t> name = name_column(r);
  data headings(data::type::list);
  for (std::size_t i = 0; i < r.headings.size(); ++i) {
    data heading;
    put(heading, "heading", r.headings[i]);
    // Without a name column the optional is empty and equals no index, so every heading gets
    // false.
    put(heading, "name", name == i);
    headings.push_back(std::move(heading));
  }
  put(values, "headings", headings);
  put(values, "rows", std::string(rows));
  return values;
}

Values search_rows_values(const AreaInfo& area, std::span<const Grave> graves,
                          const Register& r) {
  // The letter must be a lower-case one: 'c' - 'a' + 'A' gives "C".
  return search_rows_in(
      std::string(1, static_cast<char>(area.letter - 'a' + 'A')), graves, r);
}

Values search_rows_on_no_map_values(std::span<const Grave> graves,
                                    const Register& r) {
  return search_rows_in("not on a map", graves, r);
}

}  // namespace gravesite
