#include "tovriga/tovriga.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/console.h"
#include "common/diagnostic.h"
#include "common/files.h"
#include "common/number_parse.h"
#include "common/numbers.h"
#include "common/prompts.h"
#include "common/reader.h"
#include "common/texts.h"
#include "common/writer.h"
#include "tovriga/fiducials.h"
#include "tovriga/group_pairs.h"
#include "tovriga/map_line.h"
#include "tovriga/plots.h"

namespace tovriga {

using namespace common;

namespace {

constexpr FileNumber kDrawing = 1;
constexpr FileNumber kMap = 2;

constexpr std::string_view kOfText = " of a TEXT entity";

// The names of the two files, from the answers to the first two questions.
struct Answers {
  Text drawing_name;       // <path><area>.dxf
  Text map_name;           // <path>map<area>.txt
  Text area;               // lower-cased
  Text drawing_host_name;  // the drawing's name as the host opens it
};

// The layers (code 8) that the drawing's TEXT entities stand on, from the
// pairs of a pass: each entity's last code 8, or the empty name for one
// without, as pass 2 compares them.
class TextLayers {
 public:
  void take_pair(Real code, TextView value) {
    if (code == 0) {
      end_entity();
      in_text_ = value == "TEXT";
    } else if (code == 8 && in_text_) {
      layer_ = value;
    }
  }

  // After the last pair of the pass.
  void end_entity() {
    if (in_text_) names_.try_emplace(lower_case(layer_), layer_);
    in_text_ = false;
    layer_.clear();
  }

  // True when some TEXT entity stands on `layer`, given lower-cased.
  [[nodiscard]] bool holds(const Text& layer) const {
    return names_.contains(layer);
  }

  // Each layer once, as first written, in the order of their lower-cased
  // names: "GRAVES, NOTES". Empty when no TEXT entity was seen.
  [[nodiscard]] Text listed() const {
    Text list;
    for (const auto& [key, name] : names_) {
      if (!list.empty()) list += ", ";
      list += name.empty() ? Text("\"\"") : name;
    }
    return list;
  }

 private:
  std::map<Text, Text> names_;  // lower-cased -> as first written
  bool in_text_ = false;
  Text layer_;
};

Answers ask_answers(const Options& options) {
  const std::optional<Options::Given>& given = options.given;
  clear_screen();
  print_line("TOVRIGA   (DXF file to HTML Image Map Generator)");
  print_text("Version ");
  print_line("3.03");
  print_line("");
  print_line("");

  Text data_path =
      given ? Text()
            : ask_text("Path for Data Files (Blank to use current directory) ");
  if (text_length(data_path) > 0 &&
      compare_texts(right_part(data_path, 1), "\\") != 0) {
    data_path = join(data_path, "\\");
  }
  print_line("");
  Answers answers;
  answers.area = lower_case(given ? given->area : ask_text("Area (a-z) "));
  answers.drawing_name =
      given ? given->drawing_name : join(join(data_path, answers.area), ".dxf");
  answers.map_name =
      given ? given->map_name
            : join(join(join(data_path, "map"), answers.area), ".txt");
  answers.drawing_host_name = host_name(answers.drawing_name);
  return answers;
}

// What pass 1 finds: the fiducials, for a run with --layer the layers of
// the TEXT entities it reads past, for a run with --plots the outlines of
// the plots, whether it read the whole drawing, and the note on a lone LF
// in it, if any.
struct Survey {
  Fiducials fiducials;
  TextLayers text_layers;
  std::optional<Outlines> outlines;
  bool whole_drawing = false;
  std::optional<Text> lone_line_feed_note;
};

Survey survey_drawing(const Answers& answers, const Options& options) {
  const bool find_layers = !options.layers.empty();
  Survey survey;
  open_input(kDrawing, answers.drawing_name);
  ByteReader& drawing = input_reader(kDrawing);
  std::optional<OutlineReader> outlines;
  if (options.plots) outlines.emplace(*options.plots);
  FiducialSearch search;
  survey.whole_drawing = scan_entities(
      drawing, "POINT", "reading a POINT entity",
      [&](Real code, TextView value, std::int64_t line) {
        search.take_group(code, value, line);
      },
      [&](std::int64_t line) { search.end_entity(line); },
      [&](Real code, TextView value) {
        if (find_layers) survey.text_layers.take_pair(code, value);
        if (outlines) outlines->take_pair(code, value, drawing.line_number());
      });
  survey.text_layers.end_entity();
  if (outlines) survey.outlines = outlines->finish();
  survey.fiducials = search.found;
  survey.lone_line_feed_note =
      lone_line_feed_note(answers.drawing_host_name, input_reader(kDrawing));
  close_all();
  return survey;
}

// Ends the run when there are not exactly two fiducials.
void check_fiducial_count(const Answers& answers, const Survey& survey) {
  tovriga::check_fiducial_count(answers.drawing_host_name, survey.fiducials,
                                survey.lone_line_feed_note);
}

// With --layer, ends the run when no TEXT entity of the drawing stands on a
// layer named: the map would be empty, most often for a misspelt name. The
// map file is not touched, and the questions after the fiducials are not
// asked. The diagnostic says so, naming the layers that hold TEXT entities.
// A pass 1 that a value "EOF" ended early saw only some of the layers, and
// then the run goes on.
void check_layers(const Answers& answers, const Survey& survey,
                  const Options& options) {
  if (options.layers.empty() || !survey.whole_drawing) return;
  const TextLayers& found = survey.text_layers;
  for (const Text& layer : options.layers) {
    if (found.holds(lower_case(layer))) return;
  }
  Text line = answers.drawing_host_name + ": no TEXT entity on layer ";
  for (std::size_t i = 0; i < options.layers.size(); ++i) {
    if (i > 0) line += i + 1 < options.layers.size() ? ", " : " or ";
    line += '"' + options.layers[i] + '"';
  }
  const Text listed = found.listed();
  line += listed.empty() ? "; the drawing holds no TEXT entity"
                         : "; TEXT entities are on: " + listed;
  add_diagnostic(line);
  close_all();
  end_program(1);
}

// Asks the remaining questions and fixes the scale.
Calibration calibrate(const Answers& answers, const Fiducials& fiducials,
                      const Options& options) {
  print_line("Located Fiducals");
  print_line("");
  const Whole digits = options.given
                           ? options.given->digits
                           : ask_whole("Number of digits in grave number ");
  // With the image's size known, the two size questions show it as their
  // answers and read nothing.
  constexpr TextView kWidth = "Width  of Image in pixels ";
  constexpr TextView kHeight = "Height of Image in pixels ";
  Real image_width;
  Real image_height;
  if (const auto& size = options.image_size) {
    image_width = give_real(kWidth, size->width);
    image_height = give_real(kHeight, size->height);
  } else {
    image_width = ask_real(kWidth);
    image_height = ask_real(kHeight);
  }
  Calibration calibration = calibration_for(
      answers.drawing_host_name, fiducials, image_width, image_height);
  calibration.digits = digits;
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

  void take_group(Real code, TextView value, std::int64_t line) {
    if (code == 1) own_label_line_ = line;
    if (layers_.empty()) {
      apply(code, value, line);
    } else if (code == 8) {
      layer_ = lower_case(value);
    } else if (code == 1 || code == 10 || code == 11 || code == 20 ||
               code == 21 || code == 40 || code == 41 || code == 72 ||
               code == 73) {
      // Kept until the layer is known: an entity on another layer is
      // passed over whole, its values neither parsed nor carried over.
      held_.push_back({code, Text(value), line});
    }
  }

  // At the entity's end: true when it counts, with its groups in `groups`.
  bool end_entity() {
    bool counts = layers_.empty();
    if (own_label_line_ > 0) {
      if (counts || holds_layer()) label_line = own_label_line_;
      own_label_line_ = 0;
    }
    if (!counts) {
      counts = holds_layer();
      if (counts) {
        for (const Held& group : held_) {
          apply(group.code, group.value, group.line);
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
    groups.second_y.reset();
    groups.width_factor = 1;
    groups.justification = 0;
    groups.vertical = 0;
  }

  TextGroups groups;
  // The line of the label in `groups`, for the diagnostic of a failure.
  std::int64_t label_line = 0;

 private:
  bool holds_layer() const {
    for (const Text& layer : layers_) {
      if (layer == layer_) return true;
    }
    return false;
  }

  // A bad value of codes 1, 10, 11, 20 and 40 ends the run as the parse
  // fails. Codes 21, 41, 72 and 73 serve the rectangle alone: a value that
  // is no valid number is passed over as if the group were missing.
  void apply(Real code, TextView value, std::int64_t line) {
    if (code == 1) {
      groups.label = value;
    } else if (code == 10) {
      groups.first_x = parse_group("the code 10 value", value, kOfText, line);
    } else if (code == 11) {
      groups.second_x = parse_group("the code 11 value", value, kOfText, line);
      groups.own_second_x = true;
    } else if (code == 20) {
      groups.first_y = parse_group("the code 20 value", value, kOfText, line);
    } else if (code == 40) {
      groups.text_height =
          parse_group("the code 40 value", value, kOfText, line);
    } else if (code == 21) {
      if (const auto y = parse_real_if_valid(value)) groups.second_y = y;
    } else if (code == 41) {
      if (const auto factor = parse_real_if_valid(value)) {
        groups.width_factor = *factor;
      }
    } else if (code == 72) {
      if (const auto layout = layout_code(value, 5)) {
        groups.justification = *layout;
      }
    } else if (code == 73) {
      if (const auto layout = layout_code(value, 3)) groups.vertical = *layout;
    }
  }

  // A layout code's whole number, 0 outside 0 to `highest`; nullopt for a
  // value that is no valid whole number.
  static std::optional<Whole> layout_code(TextView value, Whole highest) {
    const std::optional<Real> real = parse_real_if_valid(value);
    if (!real) return std::nullopt;
    const std::optional<Whole> layout = whole_if_valid(widen(*real));
    if (!layout) return std::nullopt;
    return *layout >= 0 && *layout <= highest ? *layout : 0;
  }

  std::vector<Text> layers_;  // lower-cased
  Text layer_;                // of the entity being collected, lower-cased
  // A group kept until the layer is known, with the line of its value.
  struct Held {
    Real code;
    Text value;
    std::int64_t line;
  };
  std::vector<Held> held_;
  std::int64_t own_label_line_ = 0;  // of its code 1, 0 for none
};

// The notes on outlines, each "FILE:LINE: note: ..." on standard error.
void add_plot_notes(const Answers& answers,
                    const std::vector<PlotNote>& notes) {
  for (const PlotNote& note : notes) {
    add_diagnostic(answers.drawing_host_name + ":" + std::to_string(note.line) +
                   ": note: " + note.text);
  }
}

// Pass 2: one map line per TEXT entity whose label holds a grave number;
// with the outlines of --plots, written after the pass.
void write_map(const Answers& answers, const Calibration& calibration,
               const Options& options,
               const std::optional<Outlines>& outlines) {
  std::optional<PlotMap> plots;
  if (outlines) plots.emplace(PlotIndex(*outlines, calibration));
  open_input(kDrawing, answers.drawing_name);
  open_output(kMap, answers.map_name);
  ByteWriter& map = output_writer(kMap);
  TextEntities entities(options);
  (void)scan_entities(
      input_reader(kDrawing), "TEXT", "reading a TEXT entity",
      [&](Real code, TextView value, std::int64_t line) {
        entities.take_group(code, value, line);
      },
      [&](std::int64_t) {
        if (!entities.end_entity()) return;
        const Doing doing("making the map line of label", entities.groups.label,
                          {}, entities.label_line);
        // The rectangle first, for every entity, then the label.
        const Rectangle rectangle = rectangle_of(entities.groups, calibration);
        if (plots) {
          plots->take(entities.groups.label, rectangle, answers.area,
                      calibration.digits);
        } else if (const std::optional<Text> line =
                       map_line(entities.groups.label, rectangle, answers.area,
                                calibration.digits)) {
          map.write_line(*line);
        }
        entities.next_entity();
      },
      [](Real, TextView) {});
  if (plots) {
    add_plot_notes(
        answers, plots->write([&map](TextView line) { map.write_line(line); }));
  }
  close_all();
}

}  // namespace

void run_with_options(const Options& options) {
  const Answers answers = ask_answers(options);
  const Survey survey = survey_drawing(answers, options);
  check_fiducial_count(answers, survey);
  check_layers(answers, survey, options);
  const Calibration calibration = calibrate(answers, survey.fiducials, options);
  write_map(answers, calibration, options, survey.outlines);
  end_program();
}

void run() {
  run_with_options(Options{});
}

}  // namespace tovriga
