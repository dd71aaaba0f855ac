// The register reader over arbitrary bytes, and every row it gives shown on
// a grave's page and in the search page's rows: whatever the fields hold,
// the pages are valid UTF-8 without control bytes, and their markup is the
// templates' alone, as much of it as with plain fields in their place.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "gravesite/page_text.h"
#include "gravesite/page_values.h"
#include "gravesite/register.h"
#include "gravesite/search_values.h"
#include "gravesite/templates.h"

namespace {

using gravesite::PageKind;

std::size_t markup_bytes(std::string_view page) {
  return static_cast<std::size_t>(
      std::count_if(page.begin(), page.end(),
                    [](char c) { return c == '<' || c == '>' || c == '"'; }));
}

bool is_clean(std::string_view page) {
  bool changed = false;
  (void)gravesite::valid_utf8(page, changed);
  return !changed && std::none_of(page.begin(), page.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 32 && c != '\t' && c != '\n' && c != '\r') || byte == 127;
  });
}

// The grave page and the search rows of each row of `r`, one after the
// other.
std::string pages_of(gravesite::Templates& templates,
                     const gravesite::Register& r) {
  const gravesite::Site site{"Graves", "gravesite"};
  const gravesite::AreaInfo area{
      'b', std::nullopt, {200, 100},
        1
  };
  std::string out;
  for (std::size_t i = 0; i < r.rows.size(); ++i) {
    gravesite::Grave grave;
    grave.page = "b/x.htm";
    grave.alt = "X";
    grave.rows = {i};
    grave.area_line = 0;
    const std::vector<gravesite::Grave> graves = {grave};
    const web::MapArea areas[] = {
        {10, 10, 40, 30, "", "10,10,40,30", "b/x.htm", "X", 1}
    };
    templates.render(PageKind::kGrave,
                     gravesite::grave_values(site, area, areas, graves, 0, r),
                     out);
    templates.render(PageKind::kSearchRows,
                     gravesite::search_rows_values(area, graves, r), out);
  }
  templates.render(PageKind::kSearch, gravesite::search_values(site, r, ""),
                   out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static gravesite::Templates templates(std::nullopt);
  const gravesite::Register r =
      gravesite::read_register(fuzz::bytes_of(data, size));
  FUZZ_CHECK(r.separator == ',' || r.separator == ';' || r.separator == '\t');
  FUZZ_CHECK(r.names_graves || r.rows.empty());
  std::size_t last_line = 0;
  for (const gravesite::RegisterRow& row : r.rows) {
    FUZZ_CHECK(!row.grave.empty() && row.line >= last_line);
    last_line = row.line;
    FUZZ_CHECK(r.rows_of(row.grave).size() >= 1);
  }
  const std::string page = pages_of(templates, r);
  FUZZ_CHECK(is_clean(page));

  gravesite::Register plain;
  plain.headings.assign(r.headings.size(), "h");
  const std::vector<std::string> values(r.headings.size(), "v");
  for (const gravesite::RegisterRow& row : r.rows)
    plain.add_row(row, values);
  plain.index();
  FUZZ_CHECK(markup_bytes(page) == markup_bytes(pages_of(templates, plain)));
  return 0;
}
