#include "common/command_line.h"
#include "common/writer.h"
#include "tovriga/tovriga.h"

namespace {

constexpr common::Option kOptions[] = {
    {"layer", true, 'l'},
};

constexpr common::ProgramUsage kUsage = {
    "tovriga", "[--layer NAME]... [--help] [--version]",
    "Makes the lines of an HTML image map from the drawing of one area.\n"
    "\n"
    "Asks five questions, on the terminal or one answer a line from standard\n"
    "input: the folder of the files (blank: the current one), the area (a-z),\n"
    "the digits of a grave number, and the image's width and height in\n"
    "pixels. Reads FOLDER/AREA.dxf, an ASCII DXF drawing with two POINT\n"
    "fiducials on opposite corners of the image and a TEXT label per grave,\n"
    "and writes FOLDER/mapAREA.txt, one <area> line per grave label.\n"
    "\n"
    "Example: printf '\\nb\\n3\\n600\\n400\\n' | tovriga --layer GRAVES\n"
    "\n"
    "  -l, --layer NAME  map only the TEXT labels on layer NAME (any case);\n"
    "                    may be given more than once; when no TEXT entity\n"
    "                    stands on a layer named, the run stops before the\n"
    "                    map is written\n"
    "      --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 failed (the failure is reported on standard\n"
    "output, a --layer that names no layer on standard error), 2 bad\n"
    "arguments. Manual: man tovriga\n",
    kOptions};

// What the command line asked for, for the run that run_program calls, and
// what the run leaves to say on standard error.
tovriga::Options options;
common::Text diagnostic;

}  // namespace

int main(int argc, char** argv) {
  const int status = common::run_main(
      argc, argv, kUsage, "TOVRIGA3",
      [] { tovriga::run_with_options(options, diagnostic); },
      [](const common::CommandLine& line) {
        for (const std::string& layer : line.values("layer")) {
          options.layers.push_back(layer);
        }
      });
  // After the run, when the terminal has its settings back.
  if (!diagnostic.empty()) (void)common::write_all(2, diagnostic + "\n");
  return status;
}
