// area-image/label_text.h: the text a label or an MTEXT shows, as UTF-8.
#pragma once
#include <string>
#include <vector>

#include "common/texts.h"

namespace area_image {

// A label's bytes as the UTF-8 text drawn: %%c, %%d and %%p as the
// diameter, degree and plus-minus signs, %%% as %, %%nnn as character nnn,
// the underline and overline switches (%%u, %%o, %%k) dropped, \U+XXXX as
// its character; bytes that are no UTF-8 read as Latin-1; control bytes
// dropped.
[[nodiscard]] std::string text_shown(common::TextView label);

// The lines of an MTEXT's text: its \P ends a line; formatting codes (\f,
// \H, \C, ... up to ";", \L, \O, braces) dropped, \~ a blank, \\ \{ \} the
// byte itself, \S stacking a/b.
[[nodiscard]] std::vector<common::Text> mtext_lines(common::TextView text);

}  // namespace area_image
