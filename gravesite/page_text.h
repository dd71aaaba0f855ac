// gravesite/page_text.h: texts from the inputs made fit for a page.
//
// Every text that comes from a map, the register, the picture listing or a
// file name reaches a page through escape_for_page, so none of them can
// become markup, and the page stays valid UTF-8 whatever bytes the inputs
// hold. Pure functions; never fail.
#pragma once
#include <string>
#include <string_view>

namespace gravesite {

// `text` with every byte that is not part of a well-formed UTF-8 sequence
// (overlong forms, surrogates and code points past U+10FFFF included)
// replaced by U+FFFD, one for each such byte; `changed` tells whether any
// was.
[[nodiscard]] std::string valid_utf8(std::string_view text, bool& changed);

// `text` as the text of an element or the value of a double- or
// single-quoted attribute: valid UTF-8, "&", "<", ">", the double quote and
// the single quote as references, control bytes but tab, LF and CR as
// U+FFFD.
[[nodiscard]] std::string escape_for_page(std::string_view text);

}  // namespace gravesite
