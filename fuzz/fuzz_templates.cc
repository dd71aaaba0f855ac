// A keeper's template over arbitrary bytes: parsed, and when it parses,
// rendered with values that hold lists, nested lists, true and false.
// Whatever the bytes, the parse and the render end (the nesting, the lists
// entered within themselves and the lookups are bounded), and a template
// the check before the Mustache library lets through is one the library
// parses, so every error names its line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "gravesite/site_error.h"
#include "gravesite/templates.h"

namespace {

using kainjow::mustache::data;

data values_for_pages() {
  data cell;
  cell.set("value", "<b title='x'>&\"");
  kainjow::mustache::list cells(2, cell);
  data item;
  item.set("alt", "B012A");
  item.set("href", "b/bb012a.htm");
  item.set("cells", cells);
  item.set("names", data(false));
  data values;
  values.set("title", "Graves");
  values.set("areas", kainjow::mustache::list(3, item));
  values.set("graves", kainjow::mustache::list(2, item));
  values.set("blank", data(true));
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const gravesite::Values values(values_for_pages());
  const std::string text(fuzz::bytes_of(data, size));
  std::optional<kainjow::mustache::mustache> page;
  try {
    page.emplace(gravesite::parse_template("t.html", text));
  } catch (const gravesite::SiteError& error) {
    FUZZ_CHECK(error.file.starts_with("t.html:"));  // a line, always
    return 0;
  }
  std::string text_out;
  gravesite::TextOut out(text_out);
  try {
    gravesite::render_template(*page, "t.html", values, out, 1 << 20);
  } catch (const gravesite::SiteError& error) {
    FUZZ_CHECK(error.file == "t.html");
  }
  return 0;
}
