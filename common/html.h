// common/html.h: texts written into HTML, the one escape that tovriga's map
// lines and the web-side tools' pages share.
//
// Pure functions of their arguments; never fail.
#pragma once
#include "common/texts.h"

namespace common {

// What becomes of the control bytes (0 to 31 and 127) of a text written
// into HTML.
enum class ControlBytes {
  kKept,      // written as they are
  kNumbered,  // bytes 1 to 31 and 127 as decimal references (&#9;, &#27;)
  kReplaced,  // all but tab, LF and CR as &#xFFFD;, the replacement character
};

// Which quotes of a text written into HTML become references.
enum class Quotes {
  kDouble,  // the double quote alone: a map line's alt text and link
  kBoth,    // the single quote too, as &#39;: a page's values, which a
            // template may put between single quotes
};

// Appends `text` to `out` with "&", "<", ">" and the double quote written as
// &amp; &lt; &gt; &quot;, the single quote as &#39; when `quotes` is kBoth,
// and its control bytes as `controls` says. Every other byte, 128 to 255
// included, is appended as it is, so the result is safe as the text of an
// element and between the double quotes of an attribute (with kBoth also
// between single quotes). A NUL, which no line read ever gives, is &#xFFFD;
// unless kept.
void append_escaped_html(Text& out, TextView text,
                         ControlBytes controls = ControlBytes::kKept,
                         Quotes quotes = Quotes::kDouble);

// `text` escaped as append_escaped_html appends it.
[[nodiscard]] Text escaped_html(TextView text,
                                ControlBytes controls = ControlBytes::kKept,
                                Quotes quotes = Quotes::kDouble);

}  // namespace common
