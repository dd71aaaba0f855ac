#include "area-image/render.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "area-image/geometry.h"
#include "common/number_parse.h"

namespace area_image {

using namespace common;

namespace {

// Beyond this many pixels from the image, cairo's fixed-point coordinates
// (24.8 bits) would wrap; such a path is left out.
constexpr double kFarthest = 4e6;
// Glyphs larger than this many pixels are filled as paths: cairo keeps a
// glyph drawn as a mask of its size.
constexpr double kLargestMaskGlyph = 256;

// A label of this many pixels per text height in its own frame gives its
// box to within a 4096th of its height.
constexpr double kLocalPixels = 4096;

void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of the UTF-8 character at `at`, or 0 when none starts there.
std::size_t utf8_length(TextView text, std::size_t at) {
  const auto b = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The character of "\U+XXXX" at `at`, or nothing.
std::optional<std::uint32_t> unicode_escape(TextView text, std::size_t at) {
  if (at + 7 > text.size() || text[at] != '\\' ||
      (text[at + 1] != 'U' && text[at + 1] != 'u') || text[at + 2] != '+') {
    return std::nullopt;
  }
  std::uint32_t c = 0;
  for (std::size_t i = at + 3; i < at + 7; ++i) {
    const int v = hex_value(text[i]);
    if (v < 0) return std::nullopt;
    c = c * 16 + static_cast<std::uint32_t>(v);
  }
  if (c == 0 || (c >= 0xD800 && c < 0xE000)) return std::nullopt;
  return c;
}

// The colour numbers 0 (by block) and 256 (by layer).
constexpr int kByBlock = 0;
constexpr int kByLayer = 256;

// What an entity inherits from the INSERT that draws it: where its block's
// units go, its colour and layer (for colour 0 and layer "0"), and the
// blocks it stands in.
struct Frame {
  Affine to_pixels;
  std::uint32_t colour = 0;
  TextView layer = "0";
  std::vector<TextView> blocks;  // lower-cased names, outermost first
};

class Painter {
 public:
  Painter(const Drawing& drawing, const tovriga::Calibration& calibration,
          const Canvas& canvas, cairo_t* cr, Rendering& out)
      : drawing_(drawing),
        calibration_(calibration),
        canvas_(canvas),
        cr_(cr),
        out_(out) {
    cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, 1);
    cairo_text_extents_t capital;
    cairo_text_extents(cr_, "H", &capital);
    cap_ratio_ = capital.y_bearing < 0 ? -capital.y_bearing : 0.73;
    // Lines of 1.5 pixels: a line of 1 pixel between two pixel rows shows
    // as two rows of half its colour, which a light colour hardly shows.
    cairo_set_line_width(cr_, 1.5);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  }

  void draw_model_space() {
    Frame top;
    top.to_pixels = pixels_of(calibration_);
    for (const Entity& entity : drawing_.entities)
      draw(entity, top);
  }

 private:
  void draw(const Entity& e, const Frame& frame) {
    if (stopped_) return;
    if (++drawn_ > kMaxDrawn) {
      stopped_ = true;
      out_.problems.push_back("more than " + std::to_string(kMaxDrawn) +
                              " entities to draw, counting each block each "
                              "time it is inserted; the rest is not drawn");
      return;
    }
    if (e.number(67) == 1) return;  // paper space
    const TextView type = e.type;
    if (type == "POINT" || type == "ATTDEF" || type == "SEQEND" ||
        type == "VERTEX" || type == "VIEWPORT") {
      return;
    }
    // An entity on layer 0 inside a block takes the layer of the INSERT.
    const Text own_layer = lower_case(e.layer());
    const TextView layer =
        own_layer == "0" && !frame.blocks.empty() ? frame.layer : own_layer;
    const auto found = drawing_.layers.find(Text(layer));
    if (found != drawing_.layers.end() && !found->second.shown) return;
    if (!canvas_.layers.empty() &&
        std::find(canvas_.layers.begin(), canvas_.layers.end(), layer) ==
            canvas_.layers.end()) {
      return;
    }
    const std::uint32_t colour = colour_for(e, frame, found);
    // Entities drawn in their own coordinate system: one whose extrusion
    // points down is seen from below, its x mirrored.
    const Affine own = e.number(230, 1) < 0
                           ? frame.to_pixels.after(scaling(-1, 1))
                           : frame.to_pixels;
    if (type == "LINE") {
      stroke(
          {
              {e.number(10), e.number(20)},
              {e.number(11), e.number(21)}
      },
          frame.to_pixels, colour, false);
    } else if (type == "LWPOLYLINE") {
      draw_lwpolyline(e, own, colour);
    } else if (type == "POLYLINE") {
      draw_polyline(e, own, frame, colour);
    } else if (type == "CIRCLE" || type == "ARC") {
      const bool circle = type == "CIRCLE";
      const double start = circle ? 0 : e.number(50);
      const double sweep =
          circle ? 360 : sweep_degrees(start, e.number(51, 360));
      const double radius = e.number(40);
      std::vector<Point> points;
      append_arc(points, {e.number(10), e.number(20)}, radius,
                 start * std::numbers::pi / 180, sweep * std::numbers::pi / 180,
                 pieces_of_arc(radius * own.stretch(),
                               sweep * std::numbers::pi / 180));
      stroke(points, own, colour, circle);
    } else if (type == "ELLIPSE") {
      std::vector<Point> points;
      append_ellipse(points, {e.number(10), e.number(20)},
                     {e.number(11), e.number(21)}, e.number(40, 1),
                     e.number(41), e.number(42, 2 * std::numbers::pi),
                     frame.to_pixels.stretch());
      stroke(points, frame.to_pixels, colour, false);
    } else if (type == "SOLID" || type == "TRACE") {
      const Point p0 = {e.number(10), e.number(20)};
      const Point p1 = {e.number(11), e.number(21)};
      const Point p2 = {e.number(12), e.number(22)};
      const Point p3 = e.find(13) ? Point{e.number(13), e.number(23)} : p2;
      fill(
          {
              {p0, p1, p3, p2}
      },
          own, colour);
    } else if (type == "HATCH") {
      draw_hatch(e, own, colour);
    } else if (type == "TEXT" || type == "ATTRIB") {
      draw_text(e, own, frame, colour);
    } else if (type == "MTEXT") {
      draw_mtext(e, frame.to_pixels, colour);
    } else if (type == "INSERT") {
      const Point scale = {e.number(41, 1), e.number(42, 1)};
      const Affine map =
          insert_map({e.number(10), e.number(20)}, scale, e.number(50), {0, 0});
      draw_block(e, own.after(map), frame, colour, layer);
      for (const Entity& attribute : e.owns)
        draw(attribute, frame);
    } else if (type == "DIMENSION") {
      // Its block holds its lines and text where they stand in the drawing.
      draw_block(e, frame.to_pixels, frame, colour, layer);
    } else {
      ++out_.not_drawn[e.type];
    }
  }

  std::uint32_t colour_for(const Entity& e, const Frame& frame,
                           std::map<Text, Layer>::const_iterator layer) {
    if (const Text* true_colour = e.find(420)) {
      if (const auto rgb = parse_real_if_valid(*true_colour)) {
        const double v = *rgb;
        if (v >= 0 && v < 16777216) {
          const auto c = static_cast<std::uint32_t>(v);
          return c == 0xFFFFFF ? 0 : c;
        }
      }
    }
    const double number = std::fabs(e.number(62, kByLayer));
    if (number == kByBlock) return frame.blocks.empty() ? 0 : frame.colour;
    if (number == kByLayer || number > 256) {
      return layer == drawing_.layers.end() ? 0
                                            : colour_of(layer->second.colour);
    }
    return colour_of(static_cast<int>(number));
  }

  // A block's entities (INSERT, DIMENSION: the name in code 2) through
  // `map`, unless it stands in itself or too deep.
  void draw_block(const Entity& e, const Affine& map, const Frame& frame,
                  std::uint32_t colour, TextView layer) {
    const Text* name = e.find(2);
    if (!name) return;
    const Text key = lower_case(*name);
    const auto block = drawing_.blocks.find(key);
    if (block == drawing_.blocks.end()) {
      problem_once("block \"" + *name + "\" is not defined; " + e.type +
                   " not drawn");
      return;
    }
    if (std::find(frame.blocks.begin(), frame.blocks.end(), key) !=
        frame.blocks.end()) {
      problem_once("block \"" + *name + "\" inserts itself; drawn once");
      return;
    }
    if (static_cast<int>(frame.blocks.size()) >= kMaxBlockDepth) {
      problem_once("block \"" + *name + "\" stands more than " +
                   std::to_string(kMaxBlockDepth) +
                   " blocks deep; not drawn there");
      return;
    }
    Frame inner;
    inner.to_pixels =
        map.after(translation(-block->second.base_x, -block->second.base_y));
    inner.colour = colour;
    inner.layer = layer;
    inner.blocks = frame.blocks;
    inner.blocks.push_back(block->first);
    for (const Entity& entity : block->second.entities)
      draw(entity, inner);
  }

  void problem_once(const Text& line) {
    if (problems_seen_.insert(line).second) out_.problems.push_back(line);
  }

  void draw_lwpolyline(const Entity& e, const Affine& map,
                       std::uint32_t colour) {
    std::vector<Point> vertices;
    std::vector<double> bulges;
    for (const Pair& pair : e.pairs) {
      const auto value = [&] {
        const std::optional<Real> v = parse_real_if_valid(pair.value);
        return v ? double{*v} : 0.0;
      };
      if (pair.code == 10) {
        vertices.push_back({value(), 0});
        bulges.push_back(0);
      } else if (pair.code == 20 && !vertices.empty()) {
        vertices.back().y = value();
      } else if (pair.code == 42 && !bulges.empty()) {
        bulges.back() = value();
      }
    }
    const bool closed = (static_cast<long>(e.number(70)) & 1) != 0;
    draw_bulged(vertices, bulges, closed, map, colour);
  }

  void draw_polyline(const Entity& e, const Affine& own, const Frame& frame,
                     std::uint32_t colour) {
    const auto flags = static_cast<long>(e.number(70));
    if ((flags & (16 | 64)) != 0) {  // meshes and polyface meshes
      ++out_.not_drawn["POLYLINE (mesh)"];
      return;
    }
    std::vector<Point> vertices;
    std::vector<double> bulges;
    for (const Entity& vertex : e.owns) {
      // The control points of a spline fit are no points of the line.
      if ((static_cast<long>(vertex.number(70)) & 16) != 0) continue;
      vertices.push_back({vertex.number(10), vertex.number(20)});
      bulges.push_back(vertex.number(42));
    }
    // A 3D polyline stands in the drawing's coordinates.
    draw_bulged(vertices, bulges, (flags & 1) != 0,
                (flags & 8) != 0 ? frame.to_pixels : own, colour);
  }

  void draw_bulged(const std::vector<Point>& vertices,
                   const std::vector<double>& bulges, bool closed,
                   const Affine& map, std::uint32_t colour) {
    if (vertices.empty()) return;
    const std::vector<Point> points = drawing::bulged_path(
        vertices, bulges, closed, pieces_at(map.stretch()));
    stroke(points, map, colour, false);
  }

  // A HATCH's boundary paths, filled when its fill is solid (code 70 of
  // 1), else drawn as lines.
  void draw_hatch(const Entity& e, const Affine& map, std::uint32_t colour) {
    std::vector<std::vector<Point>> paths;
    const double pixels = map.stretch();
    const std::vector<Pair>& pairs = e.pairs;
    std::size_t i = 0;
    const auto at = [&](int code) {
      return i < pairs.size() && pairs[i].code == code;
    };
    const auto number = [&] {
      const std::optional<Real> v = parse_real_if_valid(pairs[i].value);
      ++i;
      return v ? double{*v} : 0.0;
    };
    // The number of the pair of `code` next, or `otherwise`, taking it.
    const auto take = [&](int code, double otherwise) {
      return at(code) ? number() : otherwise;
    };
    while (i < pairs.size() && pairs[i].code != 91)
      ++i;
    if (i == pairs.size()) return;
    const auto count = static_cast<long>(number());
    for (long p = 0; p < count && i < pairs.size(); ++p) {
      while (i < pairs.size() && pairs[i].code != 92)
        ++i;
      if (i == pairs.size()) break;
      const auto kind = static_cast<long>(number());
      std::vector<Point> path;
      if ((kind & 2) != 0) {  // a polyline
        const bool bulged = take(72, 0) != 0;
        take(73, 0);
        const auto vertices = static_cast<long>(take(93, 0));
        std::vector<Point> points;
        std::vector<double> bulges;
        for (long v = 0; v < vertices && at(10); ++v) {
          const double x = number();
          const double y = take(20, 0);
          points.push_back({x, y});
          bulges.push_back(bulged ? take(42, 0) : 0);
        }
        if (!points.empty()) {
          path.push_back(points[0]);
          for (std::size_t k = 0; k < points.size(); ++k) {
            append_bulge(path, points[k], points[(k + 1) % points.size()],
                         bulges[k], pixels);
          }
        }
      } else {
        const auto edges = static_cast<long>(take(93, 0));
        for (long k = 0; k < edges && at(72); ++k) {
          append_edge(path, static_cast<long>(number()), pairs, i, pixels);
        }
      }
      if (!path.empty()) paths.push_back(std::move(path));
    }
    if (e.number(70) == 1) {
      fill(paths, map, colour);
    } else {
      for (const std::vector<Point>& path : paths) {
        stroke(path, map, colour, true);
      }
    }
  }

  // One edge of a HATCH boundary (72: 1 line, 2 arc, 3 elliptic arc, 4
  // spline, drawn through its control points), its pairs from `i` on.
  static void append_edge(std::vector<Point>& path, long kind,
                          const std::vector<Pair>& pairs, std::size_t& i,
                          double pixels) {
    const auto value = [&](int code) {
      if (i >= pairs.size() || pairs[i].code != code) return 0.0;
      const std::optional<Real> v = parse_real_if_valid(pairs[i].value);
      ++i;
      return v ? double{*v} : 0.0;
    };
    const double kDegrees = std::numbers::pi / 180;
    if (kind == 1) {
      const Point a = {value(10), value(20)};
      const Point b = {value(11), value(21)};
      path.push_back(a);
      path.push_back(b);
    } else if (kind == 2) {
      const Point centre = {value(10), value(20)};
      const double radius = value(40);
      const double start = value(50);
      const double end = value(51);
      const bool ccw = value(73) != 0;
      // A clockwise edge keeps the angles of its mirror image: it runs
      // from -start clockwise to -end, as far as start to end.
      const double sweep = sweep_degrees(start, end) * (ccw ? 1 : -1);
      append_arc(path, centre, radius, (ccw ? start : -start) * kDegrees,
                 sweep * kDegrees,
                 pieces_of_arc(radius * pixels, sweep * kDegrees));
    } else if (kind == 3) {
      const Point centre = {value(10), value(20)};
      const Point major = {value(11), value(21)};
      const double ratio = value(40);
      const double start = value(50) * kDegrees;
      const double end = value(51) * kDegrees;
      const bool ccw = value(73) != 0;
      if (ccw) {
        append_ellipse(path, centre, major, ratio, start, end, pixels);
      } else {
        // From -start clockwise to -end: the counter-clockwise arc from
        // -end to -start, backwards.
        std::vector<Point> arc;
        append_ellipse(arc, centre, major, ratio, -end, -start, pixels);
        path.insert(path.end(), arc.rbegin(), arc.rend());
      }
    } else if (kind == 4) {
      while (i < pairs.size() && pairs[i].code != 10 && pairs[i].code != 72 &&
             pairs[i].code != 92 && pairs[i].code != 97) {
        ++i;
      }
      while (i < pairs.size() && pairs[i].code == 10) {
        const double x = value(10);
        path.push_back({x, value(20)});
        if (i < pairs.size() && pairs[i].code == 42) ++i;
      }
      while (i < pairs.size() && pairs[i].code != 72 && pairs[i].code != 92 &&
             pairs[i].code != 97) {
        ++i;
      }
    }
  }

  // The groups of a TEXT or ATTRIB as tovriga reads a label's (an ATTRIB
  // has its vertical justification in code 74), each entity on its own.
  static tovriga::TextGroups groups_of(const Entity& e) {
    tovriga::TextGroups text;
    const int vertical_code = e.type == "ATTRIB" ? 74 : 73;
    if (const Text* label = e.find(1)) text.label = *label;
    text.first_x = static_cast<Real>(e.number(10));
    text.first_y = static_cast<Real>(e.number(20));
    text.text_height = static_cast<Real>(e.number(40));
    if (e.find(11)) {
      text.own_second_x = true;
      text.second_x = static_cast<Real>(e.number(11));
      if (e.find(21)) text.second_y = static_cast<Real>(e.number(21));
    }
    text.width_factor = static_cast<Real>(e.number(41, 1));
    const double justification = e.number(72);
    if (justification >= 0 && justification <= 5) {
      text.justification = static_cast<Whole>(justification);
    }
    const double vertical = e.number(vertical_code);
    if (vertical >= 0 && vertical <= 3) {
      text.vertical = static_cast<Whole>(vertical);
    }
    return text;
  }

  void draw_text(const Entity& e, const Affine& own, const Frame& frame,
                 std::uint32_t colour) {
    if (e.type == "ATTRIB" && (static_cast<long>(e.number(70)) & 1) != 0) {
      return;  // an invisible attribute
    }
    tovriga::TextGroups text = groups_of(e);
    const double height = text.text_height;
    const std::string shown = text_shown(text.label);
    if (shown.empty() || !(height > 0) || !std::isfinite(height)) return;
    const double degrees = e.number(50);
    const bool plain = degrees == 0 && frame.blocks.empty() &&
                       e.number(230, 1) >= 0 && e.type == "TEXT";
    TextBox box;
    Affine from_box;  // box units to the image's pixels
    if (plain && fits_in_calibration(text, calibration_)) {
      // As the map's rectangle, in the image's pixels.
      box = text_box(text, calibration_);
    } else {
      // In the label's own frame: about its first point, turned back by
      // its rotation, at kLocalPixels per text height; then where the
      // drawing puts that frame.
      const double x0 = text.first_x;
      const double y0 = text.first_y;
      if (text.own_second_x) {
        const double dx = double{text.second_x} - x0;
        const double dy = double{text.second_y.value_or(text.first_y)} - y0;
        const Affine back = rotation(-degrees);
        const Point turned = back.apply({dx, dy});
        text.second_x = static_cast<Real>(x0 + turned.x);
        if (text.second_y) text.second_y = static_cast<Real>(y0 + turned.y);
      }
      tovriga::Calibration local;
      local.origin_x = text.first_x;
      local.origin_y = text.first_y;
      local.scale_x = static_cast<Real>(kLocalPixels / height);
      local.scale_y = local.scale_x;
      local.image_height = 0;
      if (!fits_in_calibration(text, local)) return;
      box = text_box(text, local);
      const double unit = 1 / double{local.scale_x};
      from_box = own.after(translation(x0, y0))
                     .after(rotation(degrees))
                     .after(Affine{unit, 0, 0, -unit, 0, 0});
    }
    const double cap = box.baseline - box.cap_top;
    if (!(cap > 0)) return;
    const double size = cap / cap_ratio_;
    cairo_text_extents_t extents;
    cairo_set_font_size(cr_, 1);
    cairo_text_extents(cr_, shown.c_str(), &extents);
    const double width_factor =
        text.width_factor > 0 ? double{text.width_factor} : 1.0;
    const TextPlace place = place_text(
        box, extents.x_advance * size * width_factor, text.justification);
    const Affine glyphs =
        from_box.after(Affine{size * width_factor * place.squeeze, 0, 0, size,
                              place.start, box.baseline});
    show(shown, glyphs, colour);
  }

  // True when the label's values stay within what a real holds in the
  // pixels of `calibration`, so that its rectangle can be found.
  static bool fits_in_calibration(const tovriga::TextGroups& text,
                                  const tovriga::Calibration& calibration) {
    constexpr double kLargest = 1e30;
    const double sx = calibration.scale_x;
    const double sy = calibration.scale_y;
    const double length = 0.75 * static_cast<double>(text.label.size()) *
                          double{text.text_height} * double{text.width_factor};
    const double ox = calibration.origin_x;
    const double oy = calibration.origin_y;
    for (const double v :
         {(double{text.first_x} - ox) * sx, (double{text.second_x} - ox) * sx,
          length * sx, (double{text.first_y} - oy) * sy,
          (double{text.second_y.value_or(0)} - oy) * sy,
          double{text.text_height} * sy}) {
      if (!(std::fabs(v) < kLargest)) return false;
    }
    return true;
  }

  // An MTEXT: its lines from the insertion point (codes 10, 20) by its
  // attachment (code 71: 1 to 9, top left to bottom right), capitals of
  // code 40, turned by code 50 or the direction of codes 11 and 21.
  void draw_mtext(const Entity& e, const Affine& map, std::uint32_t colour) {
    Text whole;
    for (const Pair& pair : e.pairs) {
      if (pair.code == 3) whole += pair.value;
    }
    if (const Text* last = e.find(1)) whole += *last;
    const std::vector<Text> lines = mtext_lines(whole);
    const double height = e.number(40);
    if (lines.empty() || !(height > 0) || !std::isfinite(height)) return;
    double degrees = e.number(50);
    if (e.find(11)) {
      degrees = std::atan2(e.number(21), e.number(11)) * 180 / std::numbers::pi;
    }
    const double attachment = e.number(71, 1);
    const int where = attachment >= 1 && attachment <= 9
                          ? static_cast<int>(attachment) - 1
                          : 0;
    const double spacing = height * 5 / 3 * e.number(44, 1);
    const double block =
        height + spacing * static_cast<double>(lines.size() - 1);
    // The first baseline below the insertion point, in drawing units.
    double first = height;
    if (where / 3 == 1) first = height - block / 2;
    if (where / 3 == 2) first = height - block;
    const double size = height / cap_ratio_;
    const Affine frame = map.after(translation(e.number(10), e.number(20)))
                             .after(rotation(degrees));
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const std::string shown = text_shown(lines[k]);
      if (shown.empty()) continue;
      cairo_text_extents_t extents;
      cairo_set_font_size(cr_, 1);
      cairo_text_extents(cr_, shown.c_str(), &extents);
      const double width = extents.x_advance * size;
      const double x = where % 3 == 0   ? 0
                       : where % 3 == 1 ? -width / 2
                                        : -width;
      const double y = -(first + spacing * static_cast<double>(k));
      show(shown, frame.after(Affine{size, 0, 0, -size, x, y}), colour);
    }
  }

  // Glyphs of size 1 through `glyphs` into the image.
  void show(const std::string& text, const Affine& glyphs,
            std::uint32_t colour) {
    if (!glyphs.usable()) return;
    const Point at = glyphs.apply({0, 0});
    const double size = glyphs.stretch();
    if (std::fabs(at.x) > kFarthest || std::fabs(at.y) > kFarthest ||
        size > kFarthest / 16 || size < 0.05) {
      return;
    }
    const cairo_matrix_t matrix = {glyphs.a, glyphs.b, glyphs.c,
                                   glyphs.d, glyphs.e, glyphs.f};
    set_colour(colour);
    cairo_save(cr_);
    cairo_set_matrix(cr_, &matrix);
    cairo_set_font_size(cr_, 1);
    cairo_move_to(cr_, 0, 0);
    if (size > kLargestMaskGlyph) {
      cairo_text_path(cr_, text.c_str());
      cairo_restore(cr_);
      cairo_fill(cr_);
    } else {
      cairo_show_text(cr_, text.c_str());
      cairo_restore(cr_);
    }
    cairo_new_path(cr_);
  }

  void set_colour(std::uint32_t colour) {
    cairo_set_source_rgb(cr_, ((colour >> 16) & 255) / 255.0,
                         ((colour >> 8) & 255) / 255.0, (colour & 255) / 255.0);
  }

  // The points through `map` as a path; false, with no path, when one lies
  // too far off to be drawn.
  bool path_of(const std::vector<Point>& points, const Affine& map,
               bool closed) {
    if (points.empty()) return false;
    bool first = true;
    for (const Point& p : points) {
      const Point q = map.apply(p);
      if (!(std::fabs(q.x) <= kFarthest && std::fabs(q.y) <= kFarthest)) {
        cairo_new_path(cr_);
        return false;
      }
      if (first) {
        cairo_move_to(cr_, q.x, q.y);
        first = false;
      } else {
        cairo_line_to(cr_, q.x, q.y);
      }
    }
    if (closed) cairo_close_path(cr_);
    return true;
  }

  void stroke(const std::vector<Point>& points, const Affine& map,
              std::uint32_t colour, bool closed) {
    if (!path_of(points, map, closed)) return;
    set_colour(colour);
    cairo_stroke(cr_);
  }

  void fill(const std::vector<std::vector<Point>>& paths, const Affine& map,
            std::uint32_t colour) {
    bool any = false;
    for (const std::vector<Point>& path : paths) {
      if (!path_of(path, map, true)) {
        cairo_new_path(cr_);
        return;
      }
      any = true;
    }
    if (!any) return;
    set_colour(colour);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    // A fill has an edge of the lines' width too, so that a thin solid
    // shows as a line does.
    cairo_fill_preserve(cr_);
    cairo_stroke(cr_);
  }

  const Drawing& drawing_;
  const tovriga::Calibration& calibration_;
  const Canvas& canvas_;
  cairo_t* cr_;
  Rendering& out_;
  double cap_ratio_ = 0.73;
  std::int64_t drawn_ = 0;
  bool stopped_ = false;
  std::set<Text> problems_seen_;
};

cairo_status_t append_png(void* closure, const unsigned char* data,
                          unsigned int length) {
  static_cast<std::string*>(closure)->append(
      reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string text_shown(TextView label) {
  std::string out;
  std::size_t i = 0;
  while (i < label.size()) {
    const char c = label[i];
    if (c == '%' && i + 2 < label.size() && label[i + 1] == '%') {
      const char code = label[i + 2];
      const char lower = static_cast<char>(code | 0x20);
      if (lower == 'c') {
        append_utf8(out, 0x2300);
      } else if (lower == 'd') {
        append_utf8(out, 0xB0);
      } else if (lower == 'p') {
        append_utf8(out, 0xB1);
      } else if (code == '%') {
        out += '%';
      } else if (lower == 'u' || lower == 'o' || lower == 'k') {
        // underline, overline and strike-through switches: not drawn
      } else if (code >= '0' && code <= '9') {
        std::uint32_t n = 0;
        std::size_t k = i + 2;
        while (k < label.size() && k < i + 5 && label[k] >= '0' &&
               label[k] <= '9') {
          n = n * 10 + static_cast<std::uint32_t>(label[k] - '0');
          ++k;
        }
        if (n >= 32) append_utf8(out, n);
        i = k;
        continue;
      } else {
        out += "%%";
        i += 2;
        continue;
      }
      i += 3;
      continue;
    }
    if (const auto escaped = unicode_escape(label, i)) {
      append_utf8(out, *escaped);
      i += 7;
      continue;
    }
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) {
      ++i;
    } else if (b < 128) {
      out += c;
      ++i;
    } else if (const std::size_t length = utf8_length(label, i)) {
      out.append(label.substr(i, length));
      i += length;
    } else {
      append_utf8(out, b);
      ++i;
    }
  }
  return out;
}

std::vector<Text> mtext_lines(TextView text) {
  std::vector<Text> lines(1);
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '{' || c == '}') {
      ++i;
      continue;
    }
    if (c != '\\' || i + 1 == text.size()) {
      lines.back() += c;
      ++i;
      continue;
    }
    const char code = text[i + 1];
    if (code == 'P') {
      lines.emplace_back();
      i += 2;
    } else if (code == '~') {
      lines.back() += ' ';
      i += 2;
    } else if (code == '\\' || code == '{' || code == '}') {
      lines.back() += code;
      i += 2;
    } else if (code == 'U' || code == 'u') {
      // \U+XXXX is left for text_shown.
      lines.back() += c;
      ++i;
    } else if (code == 'S') {
      // \Sa^b; stacked: drawn as a/b.
      std::size_t k = i + 2;
      while (k < text.size() && text[k] != ';') {
        const char s = text[k];
        lines.back() += s == '^' || s == '#' ? '/' : s;
        ++k;
      }
      i = k + 1;
    } else if (code == 'L' || code == 'l' || code == 'O' || code == 'o' ||
               code == 'K' || code == 'k' || code == 'X' || code == 'N') {
      i += 2;
    } else {
      // \f, \F, \H, \W, \Q, \T, \A, \C, \c, \p and others run to ";".
      std::size_t k = i + 2;
      while (k < text.size() && text[k] != ';')
        ++k;
      i = k + 1;
    }
  }
  return lines;
}

Rendering render(const Drawing& drawing,
                 const tovriga::Calibration& calibration,
                 const Canvas& canvas) {
  Rendering out;
  const std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, canvas.width,
                                 canvas.height),
      cairo_surface_destroy);
  const std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr(
      cairo_create(surface.get()), cairo_destroy);
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return out;
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  Painter(drawing, calibration, canvas, cr.get(), out).draw_model_space();
  cairo_surface_flush(surface.get());
  if (cairo_surface_write_to_png_stream(surface.get(), append_png, &out.png) !=
      CAIRO_STATUS_SUCCESS) {
    out.png.clear();
  }
  return out;
}

}  // namespace area_image
