#include "tovriga/tovriga.h"

#include <utility>

#include "common/console.h"
#include "common/files.h"
#include "common/number_parse.h"
#include "common/numbers.h"
#include "common/prompts.h"
#include "common/reader.h"
#include "common/texts.h"
#include "common/writer.h"
#include "tovriga/map_line.h"

namespace tovriga {

using namespace common;

namespace {

constexpr FileNumber kDrawing = 1;
constexpr FileNumber kMap = 2;

// The names of the two files, from the answers to the first two questions.
struct Answers {
  Text drawing_name;  // <path><area>.dxf
  Text map_name;      // <path>map<area>.txt
  Text area;          // lower-cased
};

// The group pairs of the open drawing, one at a time: the code line as a
// numeric field (blanks before the number skipped, so "  0", "0" and "0.0"
// all give 0) and the whole next line as the value. The value is a view of
// the line where the reader holds it, valid until the next pair is read, so
// no value line is copied.
class GroupReader {
 public:
  GroupReader() : drawing_(input_reader(kDrawing)) {}

  // Reads the next pair. False when the file has nothing left after the
  // value or the value is exactly "EOF"; the pair is stored either way.
  bool read() {
    code = read_number_field(drawing_);
    value = drawing_.read_line_view();
    return !(drawing_.at_end() || value == "EOF");
  }

  Real code = 0;
  TextView value;

 private:
  ByteReader& drawing_;
};

// One pass over the open drawing: every entity whose code-0 value is
// exactly `type` hands its pairs to `group_step` and then calls `end_step`.
// The inner loop tests the code alone, never the more flag, so a file that
// ends inside an entity reads on and fails with "Input past end of file";
// the code-0 pair that ends an entity is examined again, so entities that
// follow one another are all found.
template <typename GroupStep, typename EndStep>
void scan_entities(TextView type, GroupStep group_step, EndStep end_step) {
  GroupReader pairs;
  bool more = pairs.read();
  while (more) {
    if (pairs.code == 0 && pairs.value == type) {
      more = pairs.read();
      while (pairs.code != 0) {
        group_step(pairs.code, pairs.value);
        more = pairs.read();
      }
      end_step();
    } else {
      more = pairs.read();
    }
  }
}

Answers ask_answers() {
  clear_screen();
  print_line("TOVRIGA   (DXF file to HTML Image Map Generator)");
  print_text("Version ");
  print_line("3.03");
  print_line("");
  print_line("");

  Text data_path =
      ask_text("Path for Data Files (Blank to use current directory) ");
  if (text_length(data_path) > 0 &&
      compare_texts(right_part(data_path, 1), "\\") != 0) {
    data_path = join(data_path, "\\");
  }
  print_line("");
  Answers answers;
  answers.area = lower_case(ask_text("Area (a-z) "));
  answers.drawing_name = join(join(data_path, answers.area), ".dxf");
  answers.map_name = join(join(join(data_path, "map"), answers.area), ".txt");
  return answers;
}

// The POINT entities of pass 1: their count, and the coordinates of the
// first eleven.
struct Fiducials {
  Real count = 0;
  Real x[11] = {};
  Real y[11] = {};
};

Fiducials find_fiducials(const Answers& answers) {
  Fiducials found;
  open_input(kDrawing, answers.drawing_name);
  // Slot k holds POINT entity number k; an entity beyond slot 10 is only
  // counted, since the run then ends in the calibration anyway.
  scan_entities(
      "POINT",
      [&](Real code, TextView value) {
        const Whole slot = to_whole(widen(found.count));
        if (slot > 10) return;
        if (code == 10) {
          found.x[slot] = parse_real(value);
        } else if (code == 20) {
          found.y[slot] = parse_real(value);
        }
      },
      [&] { found.count = store_real(add(widen(found.count), 1)); });
  close_all();
  return found;
}

// Ends the run when there are not exactly two fiducials; else asks the
// remaining questions and fixes the scale.
Calibration calibrate(Fiducials fiducials) {
  if (fiducials.count < 2) {
    print_line("Error, less than 2 fiducal points");
    close_all();
    end_program(1);
  }
  if (fiducials.count > 2) {
    print_line("Error, more than 2 fiducal points");
    close_all();
    end_program(1);
  }
  // Each axis is ordered on its own, so either diagonal will do.
  if (fiducials.x[0] > fiducials.x[1])
    std::swap(fiducials.x[0], fiducials.x[1]);
  if (fiducials.y[0] > fiducials.y[1])
    std::swap(fiducials.y[0], fiducials.y[1]);
  print_line("Located Fiducals");
  print_line("");
  Calibration calibration;
  calibration.digits = ask_whole("Number of digits in grave number ");
  const Real image_width = ask_real("Width  of Image in pixels ");
  calibration.image_height = ask_real("Height of Image in pixels ");

  // Equal fiducial x (or y) divides by zero here, after all the questions;
  // 0 / 0 fails with "Overflow" instead.
  calibration.origin_x = fiducials.x[0];
  calibration.scale_x =
      store_real(divide(widen(image_width), subtract(widen(fiducials.x[1]),
                                                     widen(fiducials.x[0]))));
  calibration.origin_y = fiducials.y[0];
  calibration.scale_y = store_real(
      divide(widen(calibration.image_height),
             subtract(widen(fiducials.y[1]), widen(fiducials.y[0]))));
  return calibration;
}

// Pass 2's view of one TEXT entity: the groups kept from one entity to the
// next, so an entity that lacks a group reuses the last one seen, and what
// belongs to the entity being collected alone.
class TextEntities {
 public:
  explicit TextEntities(const Options& options) : layers_(options.layers) {
    for (Text& layer : layers_) {
      layer = lower_case(layer);
    }
  }

  void take_group(Real code, TextView value) {
    if (layers_.empty()) {
      apply(code, value);
    } else if (code == 8) {
      layer_ = lower_case(value);
    } else if (code == 1 || code == 10 || code == 11 || code == 20 ||
               code == 40 || code == 41 || code == 72) {
      // Kept until the layer is known: an entity on another layer is
      // passed over whole, its values neither parsed nor carried over.
      held_.emplace_back(code, Text(value));
    }
  }

  // At the entity's end: true when it counts, with its groups in `groups`.
  bool end_entity() {
    bool counts = layers_.empty();
    if (!counts) {
      for (const Text& layer : layers_) {
        if (layer == layer_) counts = true;
      }
      if (counts) {
        for (const auto& [code, value] : held_) {
          apply(code, value);
        }
      }
      held_.clear();
      layer_.clear();
    }
    return counts;
  }

  // After the entity's line: what was its own is gone.
  void next_entity() {
    groups.own_second_x = false;
    groups.width_factor = 1;
    groups.justification = 0;
  }

  TextGroups groups;

 private:
  void apply(Real code, TextView value) {
    if (code == 1) {
      groups.label = value;
    } else if (code == 10) {
      groups.first_x = parse_real(value);
    } else if (code == 11) {
      groups.second_x = parse_real(value);
      groups.own_second_x = true;
    } else if (code == 20) {
      groups.first_y = parse_real(value);
    } else if (code == 40) {
      groups.text_height = parse_real(value);
    } else if (code == 41) {
      groups.width_factor = parse_real(value);
    } else if (code == 72) {
      groups.justification = to_whole(widen(parse_real(value)));
    }
  }

  std::vector<Text> layers_;  // lower-cased
  Text layer_;                // of the entity being collected, lower-cased
  std::vector<std::pair<Real, Text>> held_;
};

// Pass 2: one map line per TEXT entity whose label holds a grave number.
void write_map(const Answers& answers, const Calibration& calibration,
               const Options& options) {
  open_input(kDrawing, answers.drawing_name);
  open_output(kMap, answers.map_name);
  ByteWriter& map = output_writer(kMap);
  TextEntities entities(options);
  scan_entities(
      "TEXT",
      [&](Real code, TextView value) { entities.take_group(code, value); },
      [&] {
        if (!entities.end_entity()) return;
        // The rectangle first, for every entity, then the label.
        const Rectangle rectangle = rectangle_of(entities.groups, calibration);
        const std::optional<Text> line = map_line(
            entities.groups.label, rectangle, answers.area, calibration.digits);
        if (line) map.write_line(*line);
        entities.next_entity();
      });
  close_all();
}

}  // namespace

void run_with_options(const Options& options) {
  const Answers answers = ask_answers();
  const Fiducials fiducials = find_fiducials(answers);
  const Calibration calibration = calibrate(fiducials);
  write_map(answers, calibration, options);
  end_program();
}

void run() {
  run_with_options(Options{});
}

}  // namespace tovriga
