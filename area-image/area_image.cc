/*
 * Checks the command line and makes one PNG image of a drawing. read_options() either fills
 * Options or gives the exit status that ends the run, and run() relies on what it has checked,
 * such as a width of at most 32767. run() goes over the drawing twice: first for the two fiducials
 * alone, which settle the image's height and the calibration, then for its layers, blocks and
 * entities, which render() draws through that calibration. An oversized image or a failed
 * rendering ends the program in fail_with(), so the output file is opened only when the whole PNG
 * is at hand.
 */
#include "area-image/area_image.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "area-image/drawing.h"
#include "area-image/render.h"
#include "common/command_line.h"
#include "common/console.h"
#include "common/diagnostic.h"
#include "common/files.h"
#include "common/numbers.h"
#include "tovriga/fiducials.h"
#include "tovriga/group_pairs.h"
#include "web/output_file.h"

namespace area_image {

using namespace common;

namespace {

// Both passes over the drawing use this one number, so the first must be closed before the second
// opens.
constexpr FileNumber kDrawing = 1;
// cairo draws images of at most this many pixels across and down.
constexpr int kMaxSide = 32767;

// read_options() asks for these by name, so a name changed here must change there and in the usage
// text too.
constexpr Option kOptions[] = {
    {"width",  true, '\0'},
    {"height", true, '\0'},
    {"output", true, 'o' },
    {"layer",  true, 'l' },
};

// The text repeats figures kept elsewhere: 1200 is the default of Options::width and 100000000 is
// kMaxPixels. Change them together.
constexpr ProgramUsage kUsage = {
    "area-image", "[OPTION]... DRAWING",
    "Draws an area's drawing (ASCII DXF) between its two POINT fiducials\n"
    "into a PNG image, each drawing point on the pixel where tovriga's map\n"
    "puts it for that size, so each map rectangle lies on its label.\n"
    "\n"
    "      --width W     the image's width in pixels (default 1200)\n"
    "      --height H    its height (default: from the fiducials' aspect)\n"
    "  -o, --output FILE write FILE (default: the drawing's name with .png\n"
    "                    in place of its extension, beside it)\n"
    "  -l, --layer NAME  draw only the entities on layer NAME (any case);\n"
    "                    may be given more than once\n"
    "      --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "Draws LINE, LWPOLYLINE, POLYLINE, CIRCLE, ARC, ELLIPSE, SOLID, HATCH,\n"
    "TEXT, MTEXT, INSERT (with ATTRIB) and DIMENSION in their colours,\n"
    "leaving out layers that are off or frozen and POINT entities; the\n"
    "types it does not draw are counted in a line on standard error.\n"
    "Images beyond 100000000 pixels are refused.\n"
    "\n"
    "Exit status: 0 when the image is written, 1 when it is not (without\n"
    "exactly two fiducials, as tovriga says on standard output; a file that\n"
    "cannot be read or written), 2 for a usage error. Manual: man area-image\n",
    kOptions, 1};

// b.dxf -> b.png, data/b.dxf -> data/b.png; a leading dot is no extension.
std::string default_image(const std::string& drawing) {
  const std::size_t slash = drawing.rfind('/');
  // The dot is compared with the start of the last path component, so that "dir.v2/plan" becomes
  // "dir.v2/plan.png" and not "dir.png".
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = drawing.rfind('.');
  // A dot that ends the name starts no extension either: "plan." becomes "plan..png".
  const bool extension =
      dot != std::string::npos && dot > start && dot + 1 < drawing.size();
  return drawing.substr(0, extension ? dot : drawing.size()) + ".png";
}

// The height of an image `width` wide over the fiducials, to the nearest
// pixel; `width` when they share their x or y, for the calibration to
// refuse.
int height_for(const tovriga::Fiducials& fiducials, int width) {
  // With a width of 1200 and fiducials 200 apart in x and 150 in y, the height is 1200 * 150 / 200
  // = 900.
  const double dx = std::fabs(double{fiducials.x[1]} - double{fiducials.x[0]});
  const double dy = std::fabs(double{fiducials.y[1]} - double{fiducials.y[0]});
  // Written as negations so that a difference that is not a number also returns here.
  if (!(dx > 0) || !(dy > 0)) return width;
  const double height = std::round(width * dy / dx);
  // Keeps infinity and NaN away from the cast to int, which is undefined for them. Either cap,
  // 1e9, is far above kMaxSide, so run() refuses the size and names it in its message.
  if (!(height < 1e12)) return 1'000'000'000;
  return height < 1 ? 1 : static_cast<int>(std::min(height, 1e9));
}

// Does not return, so the code after a call may count on the failed condition being ruled out.
[[noreturn]] void fail_with(const Text& line) {
  add_diagnostic(line);
  close_all();
  end_program(1);
}

// The counts of the types not drawn: "not drawn: 60 IMAGE, 2 SPLINE".
Text not_drawn_line(const Rendering& rendering) {
  // run() asks for this line only when some type was left out; an empty list would give the bare
  // words.
  Text line = "not drawn: ";
  bool first = true;
  for (const auto& [type, count] : rendering.not_drawn) {
    if (!first) line += ", ";
    first = false;
    line += std::to_string(count) + " " + type;
  }
  return line;
}

}  // namespace

std::optional<int> parse_side(std::string_view text) {
  // Five characters hold at most 99999, so the sum below cannot overflow an int. Leading zeros
  // count towards the five: "00800" is 800, "000800" is refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  // Zero gets through the digit loop and is turned away here.
  if (value < 1 || value > kMaxSide) return std::nullopt;
  return value;
}

std::optional<int> read_options(int argc, const char* const* argv,
                                Options& options) {
  const CommandLine line = read_command_line(argc, argv, kUsage);
  // Answered before the operands are looked at, so that --help needs no DRAWING.
  if (const auto status = answer_command_line(line, kUsage)) return status;
  if (line.operands.empty()) {
    return refuse_command_line(kUsage, "missing DRAWING operand");
  }
  options.drawing = line.operands[0];
  if (options.drawing.empty()) {
    return refuse_command_line(kUsage, "the DRAWING name is empty");
  }
  for (const std::string_view name : {"width", "height"}) {
    if (!line.given(name)) continue;
    // The last value given counts: --width 800 --width 600 gives 600.
    const std::string value = line.values(name).back();
    const std::optional<int> side = parse_side(value);
    if (!side) {
      return refuse_command_line(
          kUsage, "--" + std::string(name) + " '" + shown(value) +
                      "' is no whole number of pixels from 1 to 32767");
    }
    if (name == "width") {
      options.width = *side;
    } else {
      options.height = *side;
    }
  }
  // Layer names add up over repeated options, unlike the sides, and are lower-cased as the layer
  // keys of Drawing are.
  for (const std::string& layer : line.values("layer")) {
    options.layers.push_back(lower_case(layer));
  }
  // A default name ends in ".png" and is never empty, so the check below can only meet an empty
  // --output.
  options.image = line.given("output") ? line.values("output").back()
                                       : default_image(options.drawing);
  if (options.image.empty()) {
    return refuse_command_line(kUsage, "the --output name is empty");
  }
  std::error_code missing;  // then there is nothing to replace
  // Equal names are caught even when no such file exists; equivalent() catches the same file under
  // another path or a link. Its error_code form returns false instead of throwing when the image
  // does not exist yet. A DRAWING called plan.png is refused here without -o, since its default
  // image is plan.png too.
  if (options.image == options.drawing ||
      std::filesystem::equivalent(options.drawing, options.image, missing)) {
    return refuse_command_line(kUsage, "the image would replace '" +
                                           shown(options.drawing) +
                                           "'; name another with -o");
  }
  return std::nullopt;
}

void run(const Options& options) {
  const Text host = host_name(options.drawing);
  // The fiducials, by the pass tovriga makes for them.
  tovriga::FiducialSearch search;
  open_input(kDrawing, options.drawing);
  (void)tovriga::scan_entities(
      input_reader(kDrawing), "POINT", "reading a POINT entity",
      [&](Real code, TextView value, std::int64_t line) {
        search.take_group(code, value, line);
      },
      [&](std::int64_t line) { search.end_entity(line); },
      [](Real, TextView) {});
  // Taken while the drawing is still open, as the note needs its reader, and kept for the count
  // check after close_all().
  const std::optional<Text> note =
      lone_line_feed_note(host, input_reader(kDrawing));
  close_all();
  // Ends the run unless exactly two were found, so the code below can use both.
  tovriga::check_fiducial_count(host, search.found, note);

  const int width = options.width;
  const int height = options.height.value_or(height_for(search.found, width));
  // Multiplied as long long: 1200 times the capped height of 1e9 does not fit an int.
  const auto pixels = static_cast<long long>(width) * height;
  // Both tests are needed. 32767 x 32767 keeps within the side limit but has 1073676289 pixels,
  // while 1000 x 40000 has only 40000000 pixels and is too tall. The width needs no test here, as
  // parse_side() has bounded it.
  if (pixels > kMaxPixels || height > kMaxSide) {
    fail_with(host + ": an image of " + std::to_string(width) + " x " +
              std::to_string(height) + " pixels (" + std::to_string(pixels) +
              ") is beyond the limit of 100000000 pixels and 32767 a side; "
              "give a smaller --width or --height");
  }
  // Must get the same width and height as the canvas below, or the drawn points would leave the
  // pixels the map gives them.
  const tovriga::Calibration calibration = tovriga::calibration_for(
      host, search.found, static_cast<Real>(width), static_cast<Real>(height));

  open_input(kDrawing, options.drawing);
  const Drawing drawing = read_drawing(input_reader(kDrawing));
  close_all();

  Canvas canvas;
  canvas.width = width;
  canvas.height = height;
  canvas.layers = options.layers;
  const Rendering rendering = render(drawing, calibration, canvas);
  // Tested before the output is opened, so a failed rendering leaves an image already there as it
  // was.
  if (rendering.png.empty()) {
    fail_with(shown(options.image) + ": cairo could not draw an image of " +
              std::to_string(width) + " x " + std::to_string(height) +
              " pixels");
  }
  web::OutputFile image;
  int error = image.open(options.image);
  // write() gives no result here; the error is taken from finish(), which must therefore be called
  // and checked.
  if (error == 0) {
    image.write(rendering.png);
    error = image.finish();
  }
  if (error != 0) {
    fail_with("cannot write " + options.image + ": " + std::strerror(error));
  }
  // These lines come only after the image is written, and run() then returns normally, so they do
  // not make the run fail.
  if (!rendering.not_drawn.empty()) {
    add_diagnostic(host + ": " + not_drawn_line(rendering));
  }
  for (const Text& problem : rendering.problems) {
    add_diagnostic(host + ": " + problem);
  }
}

}  // namespace area_image
