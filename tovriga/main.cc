/*
 * Turns the command line into the options of one map run and starts it. run gathers the layers,
 * the plots layer and the image size, and its lambda hands them to run_with_options under
 * run_program. An image that cannot be read ends the run before run_program is reached.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "common/command_line.h"
#include "common/console.h"
#include "common/diagnostic.h"
#include "tovriga/tovriga.h"
#include "web/image.h"

namespace {

// The names must match the strings that run passes to given and values. plots has no short letter;
// its '\0' only fills the place before the last field.
constexpr common::Option kOptions[] = {
    {"layer", true, 'l'   },
    {        "image",   true    },
    { "plots",   false,       '\0', true},
};

constexpr common::ProgramUsage kUsage = {
    "tovriga",
    "[--image FILE] [--layer NAME]... [--plots[=LAYER]] [--help] [--version]",
    "Makes the lines of an HTML image map from the drawing of one area.\n"
    "\n"
    "Asks five questions, on the terminal or one answer a line from standard\n"
    "input: the folder of the files (blank: the current one), the area (a-z),\n"
    "the digits of a grave number, and the image's width and height in\n"
    "pixels (with --image, those two are read from the image instead).\n"
    "Reads FOLDER/AREA.dxf, an ASCII DXF drawing with two POINT\n"
    "fiducials on opposite corners of the image and a TEXT label per grave,\n"
    "and writes FOLDER/mapAREA.txt, one <area> line per grave label.\n"
    "\n"
    "Example: printf '\\nb\\n3\\n' | tovriga --image b.png --layer GRAVES\n"
    "\n"
    "      --image FILE  answer the width and height questions from the size\n"
    "                    of the image FILE (PNG, JPEG or GIF): each is shown\n"
    "                    with its answer as if typed, and three answers are\n"
    "                    left to give\n"
    "  -l, --layer NAME  map only the TEXT labels on layer NAME (any case);\n"
    "                    may be given more than once; when no TEXT entity\n"
    "                    stands on a layer named, the run stops before the\n"
    "                    map is written\n"
    "      --plots[=LAYER]\n"
    "                    give each grave label inside a plot's closed\n"
    "                    outline that outline as its area, a polygon in\n"
    "                    place of its rectangle; the outlines on LAYER (any\n"
    "                    case), on every layer when none is named\n"
    "      --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 failed (a failure is reported on standard\n"
    "output; a --layer that names no layer and an image that cannot be read\n"
    "on standard error), 2 bad arguments. Manual: man tovriga\n",
    kOptions};

// The size of the image at `path`, from its header; nothing, with a line on
// standard error naming the image and why, when it cannot be read.
std::optional<tovriga::Options::ImageSize> read_image_size(
    const std::string& path) {
  web::ImageError error;
  std::optional<web::ImageInfo> info;
  // O_NONBLOCK keeps the open from waiting when the path is a FIFO that nobody writes to.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // errno is copied at once, before another call can change it.
    error = {web::ImageFault::kUnreadable, errno};
  } else {
    info = web::read_image_info(fd, error);
    // One close serves both outcomes, as nothing below reads from the descriptor.
    close(fd);
  }
  if (!info) {
    common::print_error("tovriga", path, web::describe(error));
    return std::nullopt;
  }
  // The sizes go on as text, like typed answers: an 800 by 600 image gives "800" and "600".
  return tovriga::Options::ImageSize{std::to_string(info->width),
                                     std::to_string(info->height)};
}

// The run the command line asks for: the options read, then the program.
int run(const common::CommandLine& line) {
  tovriga::Options options;
  options.layers = line.values("layer");
  // Without the option plots stays unset. given is asked first because back() needs a list that is
  // not empty; of several --plots the last counts, while every --layer is kept.
  if (line.given("plots")) options.plots = line.values("plots").back();
  // Read before anything is shown or any file opened, so that an image
  // that cannot be read leaves everything as it was.
  if (line.given("image")) {
    options.image_size = read_image_size(line.values("image").back());
    // read_image_size has already printed the reason, so only the exit status is left to give.
    if (!options.image_size) return 1;
  }
  // Capturing by reference is enough, as options lives in this frame until run_program returns.
  return common::run_program("tovriga", "TOVRIGA3", [&options] {
    tovriga::run_with_options(options);
  });
}

}  // namespace

int main(int argc, char** argv) {
  return common::run_main(argc, argv, kUsage, run);
}
