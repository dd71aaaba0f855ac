/*
 * Command line front of the picture lister: main hands the usage record and run to the shared
 * run_main, and run passes the named folders to list_folders, whose result becomes its own.
 */
#include <limits>

#include "common/command_line.h"
#include "make-picdata/make_picdata.h"

namespace {

// The text repeats rules kept in make_picdata.cc, such as which names are left out and what
// statuses 0 and 1 mean, so a change there needs one here.
constexpr common::ProgramUsage kUsage = {
    "make-picdata",
    "[--help] [--version] FOLDER...",
    "Writes the picture listing that peldra2 reads (picdata.txt) for the JPEG\n"
    "pictures of each FOLDER to standard output: for each file whose name\n"
    "ends in .jpg (any case), in byte order of the names, a line \"File "
    "NAME\"\n"
    "and a line \"JPEG image is W x H\", the size as the picture is shown\n"
    "(Exif orientation applied). Lines end in CR LF.\n"
    "\n"
    "Example: make-picdata ../pictures > picdata.txt && peldra2\n"
    "\n"
    "Left out, each with a line on standard error: names holding a byte\n"
    "below 32 (CR, LF, byte 26, ...), names ending in .jpeg (rename them\n"
    ".jpg), dangling links, and files that are no readable JPEG picture.\n"
    "\n"
    "      --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: 0 every picture listed, 1 a picture or a folder left out\n"
    "(the others are listed) or the listing not written, 2 bad arguments.\n"
    "Manual: man make-picdata\n",
    {},
    std::numeric_limits<int>::max()};

// The run the command line asks for: the folders listed.
int run(const common::CommandLine& line) {
  // Without this check an empty list of folders would give an empty listing with no problems,
  // which counts as every picture listed.
  if (line.operands.empty()) {
    return common::refuse_command_line(kUsage, "no folder named");
  }
  return make_picdata::list_folders(line.operands);
}

}  // namespace

int main(int argc, char** argv) {
  return common::run_main(argc, argv, kUsage, run);
}
