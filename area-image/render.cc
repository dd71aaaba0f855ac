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
#include "area-image/hatch.h"
#include "area-image/label_text.h"
#include "area-image/pen.h"
#include "common/number_parse.h"

namespace area_image {

using namespace common;

namespace {

// A label of this many pixels per text height in its own frame gives its
// box to within a 4096th of its height.
constexpr double kLocalPixels = 4096;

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
        pen_(cr),
        out_(out) {}

  void draw_model_space() {
    Frame top;
    top.to_pixels = pixels_of(calibration_);
    for (const Entity& entity : drawing_.entities)
      draw(entity, top);
  }

 private:
  void draw(const Entity& e, const Frame& frame) {
    if (!count_drawn() || !drawn_kind(e)) return;
    // An entity on layer 0 inside a block takes the layer of the INSERT.
    const Text own_layer = lower_case(e.layer());
    const TextView layer =
        own_layer == "0" && !frame.blocks.empty() ? frame.layer : own_layer;
    const auto found = drawing_.layers.find(Text(layer));
    if (!layer_drawn(layer, found)) return;
    draw_shape(e, frame, layer, colour_for(e, frame, found));
  }

  // Counts one entity more; false once more than kMaxDrawn were, and then
  // the rest is not drawn.
  bool count_drawn() {
    if (stopped_) return false;
    if (++drawn_ > kMaxDrawn) {
      stopped_ = true;
      out_.problems.push_back("more than " + std::to_string(kMaxDrawn) +
                              " entities to draw, counting each block each "
                              "time it is inserted; the rest is not drawn");
      return false;
    }
    return true;
  }

  // False for paper space and for the types that are never drawn.
  static bool drawn_kind(const Entity& e) {
    if (e.number(67) == 1) return false;  // paper space
    const TextView type = e.type;
    return type != "POINT" && type != "ATTDEF" && type != "SEQEND" &&
           type != "VERTEX" && type != "VIEWPORT";
  }

  // False for a layer that is off or frozen, or not among --layer's.
  bool layer_drawn(TextView layer,
                   std::map<Text, Layer>::const_iterator found) const {
    if (found != drawing_.layers.end() && !found->second.shown) return false;
    return canvas_.layers.empty() ||
           std::find(canvas_.layers.begin(), canvas_.layers.end(), layer) !=
               canvas_.layers.end();
  }

  // The entity by its type, on `layer` in `colour`.
  void draw_shape(const Entity& e, const Frame& frame, TextView layer,
                  std::uint32_t colour) {
    const TextView type = e.type;
    // Entities drawn in their own coordinate system: one whose extrusion
    // points down is seen from below, its x mirrored.
    const Affine own = e.number(230, 1) < 0
                           ? frame.to_pixels.after(scaling(-1, 1))
                           : frame.to_pixels;
    if (type == "LINE") {
      pen_.stroke(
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
      pen_.stroke(points, own, colour, circle);
    } else if (type == "ELLIPSE") {
      std::vector<Point> points;
      append_ellipse(points, {e.number(10), e.number(20)},
                     {e.number(11), e.number(21)}, e.number(40, 1),
                     e.number(41), e.number(42, 2 * std::numbers::pi),
                     frame.to_pixels.stretch());
      pen_.stroke(points, frame.to_pixels, colour, false);
    } else if (type == "SOLID" || type == "TRACE") {
      const Point p0 = {e.number(10), e.number(20)};
      const Point p1 = {e.number(11), e.number(21)};
      const Point p2 = {e.number(12), e.number(22)};
      const Point p3 = e.find(13) ? Point{e.number(13), e.number(23)} : p2;
      pen_.fill(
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
    pen_.stroke(points, map, colour, false);
  }

  // A HATCH's boundary paths, filled when its fill is solid (code 70 of
  // 1), else drawn as lines.
  void draw_hatch(const Entity& e, const Affine& map, std::uint32_t colour) {
    const std::vector<std::vector<Point>> paths = hatch_paths(e, map.stretch());
    if (e.number(70) == 1) {
      pen_.fill(paths, map, colour);
    } else {
      for (const std::vector<Point>& path : paths) {
        pen_.stroke(path, map, colour, true);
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
    const double size = cap / pen_.cap_ratio();
    const double width_factor =
        text.width_factor > 0 ? double{text.width_factor} : 1.0;
    const TextPlace place = place_text(
        box, pen_.advance(shown) * size * width_factor, text.justification);
    const Affine glyphs =
        from_box.after(Affine{size * width_factor * place.squeeze, 0, 0, size,
                              place.start, box.baseline});
    pen_.show(shown, glyphs, colour);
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
    const double size = height / pen_.cap_ratio();
    const Affine frame = map.after(translation(e.number(10), e.number(20)))
                             .after(rotation(degrees));
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const std::string shown = text_shown(lines[k]);
      if (shown.empty()) continue;
      const double width = pen_.advance(shown) * size;
      const double x = where % 3 == 0   ? 0
                       : where % 3 == 1 ? -width / 2
                                        : -width;
      const double y = -(first + spacing * static_cast<double>(k));
      pen_.show(shown, frame.after(Affine{size, 0, 0, -size, x, y}), colour);
    }
  }

  const Drawing& drawing_;
  const tovriga::Calibration& calibration_;
  const Canvas& canvas_;
  Pen pen_;
  Rendering& out_;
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
