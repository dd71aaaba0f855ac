#include "tovriga/map_line.h"

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>

#include "common/diagnostic.h"
#include "common/html.h"
#include "common/number_parse.h"
#include "common/number_text.h"
#include "web/links.h"

namespace tovriga {

using namespace common;

namespace {

// The mean advance of one character over the text height, for a label whose
// end the drawing does not give: measured on the right- and centre-aligned
// texts of a drawing whose CAD program computed both their start and their
// end, where it ran from 0.68 to 0.87.
constexpr Extended kMeanAdvance = 0.75L;

// Justifications of code 72 whose alignment points are the centre or the
// right end of the label; all others (0 left, 3 aligned, 5 fit) start at the
// insertion point.
constexpr Whole kCentre = 1;
constexpr Whole kRight = 2;
constexpr Whole kMiddle = 4;

// Vertical justifications of code 73, which counts only for justifications
// 0 to 2 of code 72 (aligned, middle and fit text set their own).
constexpr Whole kBaseline = 0;
constexpr Whole kBottom = 1;
constexpr Whole kVerticalMiddle = 2;
constexpr Whole kTop = 3;

// The characters of a label: its bytes less those from 128 to 191, so a
// UTF-8 character counts once.
Extended characters_of(TextView label) {
  std::size_t count = 0;
  for (const char byte : label) {
    const auto b = static_cast<unsigned char>(byte);
    if (b < 128 || b > 191) ++count;
  }
  return static_cast<Extended>(count);
}

// Where the label stands vertically: kBaseline, kBottom, kVerticalMiddle or
// kTop.
Whole vertical_of(const TextGroups& text) {
  if (text.justification == kMiddle) return kVerticalMiddle;
  if (text.justification <= kRight) return text.vertical;
  return kBaseline;
}

// The y of the label's baseline. CAD libraries write codes 10 and 11 both
// at the point the label is justified to, and for text justified to its
// bottom, middle or top code 20 is then no baseline: the baseline is found
// from the anchor's y and the text height. A CAD program that computed the
// first point writes the baseline there, apart from the anchor, and it is
// taken as it is.
Real baseline_of(const TextGroups& text) {
  const Whole vertical = vertical_of(text);
  const bool first_is_anchor =
      !text.own_second_x ||
      (text.second_x == text.first_x &&
       (!text.second_y || *text.second_y == text.first_y));
  if (vertical == kBaseline || !first_is_anchor) return text.first_y;
  const Extended anchor = widen(text.second_y.value_or(text.first_y));
  const Extended height = widen(text.text_height);
  if (vertical == kTop) return store_real(subtract(anchor, height));
  if (vertical == kVerticalMiddle) {
    return store_real(subtract(anchor, divide(height, 2)));
  }
  return store_real(anchor);
}

// A coordinate as written into coords: the number text without its sign
// place for a value at or above 0, the whole text (with its "-") below 0.
void append_coordinate(Text& out, Real value) {
  const Text text = number_text(value);
  out.append(text, value < 0 ? 0 : 1);
}

// Fails with kOverflow for the grave number `value` of `label`, which is
// beyond a whole number, saying so.
[[noreturn]] void fail_beyond_whole(TextView label, double value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const Text what = "the grave number " + Text(digits, end) + " of label";
  const Doing why(what, label,
                  value > 0 ? " is above 32767" : " is below -32768");
  fail(Failure::kOverflow);
}

}  // namespace

// The floors take the products at full precision: rounding a product to a
// real first can move it onto the next whole number and give another pixel.
Extended pixel_column(Real x, const Calibration& calibration) {
  return floor_real(multiply(subtract(widen(x), widen(calibration.origin_x)),
                             widen(calibration.scale_x)));
}

Extended pixel_row(Real y, const Calibration& calibration) {
  return subtract(
      widen(calibration.image_height),
      floor_real(multiply(subtract(widen(y), widen(calibration.origin_y)),
                          widen(calibration.scale_y))));
}

Rectangle rectangle_of(const TextGroups& text, const Calibration& calibration) {
  const auto column = [&](Real x) { return pixel_column(x, calibration); };
  const auto row = [&](Real y) { return pixel_row(y, calibration); };

  // The label's two ends in drawing units. Used for this rectangle only:
  // the values carried over to the next entity stay as read.
  Real start_x = text.first_x;
  Real end_x = text.second_x;
  const bool centred =
      text.justification == kCentre || text.justification == kMiddle;
  if (text.own_second_x && text.second_x > text.first_x) {
    if (centred) {
      end_x =
          store_real(add(widen(text.second_x),
                         subtract(widen(text.second_x), widen(text.first_x))));
    }
  } else {
    // No second point of its own, or one that marks no end (written equal
    // to the first, as some programs do for left-aligned text): the length
    // is estimated and placed by the justification.
    const Extended length =
        multiply(multiply(multiply(kMeanAdvance, characters_of(text.label)),
                          widen(text.text_height)),
                 widen(text.width_factor));
    const Extended anchor =
        widen(text.own_second_x ? text.second_x : text.first_x);
    if (centred) {
      start_x = store_real(subtract(anchor, divide(length, 2)));
      end_x = store_real(add(anchor, divide(length, 2)));
    } else if (text.justification == kRight) {
      start_x = store_real(subtract(anchor, length));
      end_x = store_real(anchor);
    } else {
      end_x = store_real(add(widen(text.first_x), length));
    }
  }

  Rectangle rectangle;
  rectangle.left = store_real(column(start_x));
  rectangle.right = store_real(add(column(end_x), 2));
  const Real baseline = baseline_of(text);
  const Real top_y = store_real(add(widen(baseline), widen(text.text_height)));
  rectangle.top = store_real(subtract(row(top_y), 2));
  rectangle.bottom = store_real(row(baseline));
  return rectangle;
}

std::optional<GraveNumber> find_grave_number(TextView label) {
  // A run of the bytes skipped before a number parses as its first other
  // byte does, the number starting at the run's first position, so the
  // rest of a run is passed over; a failure at a position reached first
  // still ends the run. Each parse looks at no more than 255 bytes of the
  // number.
  std::size_t k = 0;  // the position k + 1
  while (k < label.size()) {
    std::size_t start = k;
    while (start < label.size() && is_skipped_before_number(label[start]))
      ++start;
    if (start == label.size()) break;
    const double value = parse_number(label.substr(k));
    const std::optional<Whole> number =
        whole_if_valid(static_cast<Extended>(value));
    if (!number) fail_beyond_whole(label, value);
    if (*number > 0) return GraveNumber{*number, static_cast<Whole>(k + 1)};
    k = start + 1;
  }
  return std::nullopt;
}

std::optional<Text> link_attributes(TextView label, TextView area,
                                    Whole digits) {
  const std::optional<GraveNumber> grave = find_grave_number(label);
  if (!grave) return std::nullopt;

  // The last character of the label, whatever stands between it and the
  // number, is the suffix when it sorts at or after "a".
  Text suffix = lower_case(label.substr(label.size() - 1));
  if (static_cast<unsigned char>(suffix[0]) < 'a') suffix.clear();
  // The last `digits` characters of the zeros and the number's digits
  // (whole_number_text without its sign place), at most eight zeros in
  // front; a negative count fails there.
  const Text number = whole_number_text(grave->number);
  Text to_digits;
  std::optional<Doing> negative;
  if (digits < 0) {
    to_digits = " to " + std::to_string(digits) + " digits";
    negative.emplace("padding the grave number of label", label, to_digits);
  }
  const Text padded =
      right_part(join("00000000", TextView(number).substr(1)), digits);
  negative.reset();
  // The area and the part before the number, lower-cased; the padded
  // number; the suffix. Built in place, without a new text for each join.
  Text identifier = lower_case(area);
  Text prefix;
  lower_case(label.substr(0, static_cast<std::size_t>(grave->position - 1)),
             prefix);
  append_joined(identifier, prefix);
  append_joined(identifier, padded);
  append_joined(identifier, suffix);
  const Text alt_text = upper_case(identifier);
  Text link(area);
  append_joined(link, "/");
  append_joined(link, identifier);
  append_joined(link, ".htm");

  Text attributes;
  attributes.reserve(32 + 2 * link.size() + 2 * alt_text.size());
  attributes = "\" href=\"";
  append_escaped_html(attributes, web::encoded_link(link));
  attributes += "\" alt=\"";
  // Numbered, the control bytes of a label can neither split the line nor
  // reach a terminal that shows the map.
  append_escaped_html(attributes, alt_text, ControlBytes::kNumbered);
  attributes += "\">";
  return attributes;
}

Text rectangle_line(const Rectangle& rectangle, TextView attributes) {
  Text line;
  line.reserve(32 + attributes.size());
  line = "<area coords=\"";
  append_coordinate(line, rectangle.left);
  line += ',';
  append_coordinate(line, rectangle.top);
  line += ',';
  append_coordinate(line, rectangle.right);
  line += ',';
  append_coordinate(line, rectangle.bottom);
  line += attributes;
  return line;
}

Text polygon_line(std::span<const Real> coords, TextView attributes) {
  Text line = "<area shape=\"poly\" coords=\"";
  for (std::size_t i = 0; i < coords.size(); ++i) {
    if (i > 0) line += ',';
    append_coordinate(line, coords[i]);
  }
  line += attributes;
  return line;
}

std::optional<Text> map_line(TextView label, const Rectangle& rectangle,
                             TextView area, Whole digits) {
  const std::optional<Text> attributes = link_attributes(label, area, digits);
  if (!attributes) return std::nullopt;
  return rectangle_line(rectangle, *attributes);
}

}  // namespace tovriga
