// area-image/area_image.h: the image of an area drawn from its drawing,
// between its two fiducials, at the size its map is made for.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace area_image {

// Images of more pixels are refused before anything is drawn.
constexpr long kMaxPixels = 100'000'000;

// A side of the image as given on a command line (--width, --height): a
// whole number from 1 to 32767, digits alone; nothing for any other text.
[[nodiscard]] std::optional<int> parse_side(std::string_view text);

struct Options {
  std::string drawing;
  std::string image;  // the PNG file written
  int width = 1200;
  std::optional<int> height;        // else from the fiducials' aspect
  std::vector<std::string> layers;  // lower-cased; empty: every layer
};

// The options of the command line `argv`, or the exit status of a run that
// ends with them: 0 after --help or --version, 2 after a usage error (a
// width or height that is no whole number from 1 to 32767, no DRAWING, an
// image that would replace the drawing), each answered on its stream.
[[nodiscard]] std::optional<int> read_options(int argc, const char* const* argv,
                                              Options& options);

// The run, for common::run_program (or common::run_step, for a program
// that makes the image in-process): finds the two fiducials as tovriga does
// (the same lines and exit status 1 when there are not exactly two),
// refuses an image beyond kMaxPixels, draws model space and writes the
// image whole or not at all. Entities not drawn for their type, and blocks
// that could not be drawn, are lines on standard error after a run that
// wrote its image.
void run(const Options& options);

}  // namespace area_image
