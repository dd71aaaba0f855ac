// gravesite/search_values.h: the values search.html and its rows are
// rendered with (see gravesite/page_values.h).
#pragma once
#include <span>
#include <string_view>

#include "gravesite/page_values.h"
#include "gravesite/register.h"
#include "gravesite/values.h"

namespace gravesite {

// search.html around its rows, which go where {{{rows}}} stands.
[[nodiscard]] kainjow::mustache::data search_values(const Site& site,
                                                    const Register& r,
                                                    std::string_view rows);

// The rows of search.html for the graves of one area: one per register
// row of a grave, one for a grave without any.
[[nodiscard]] Values search_rows_values(const AreaInfo& area,
                                        std::span<const Grave> graves,
                                        const Register& r);

// The same for the graves on no map, "not on a map" in the area column.
[[nodiscard]] Values search_rows_on_no_map_values(std::span<const Grave> graves,
                                                  const Register& r);

}  // namespace gravesite
