/*
 * Connects the program's help text and its procedure to the shared start-up code: main hands the
 * arguments, kUsage and run to common::run_main, and run returns the status that
 * common::run_program gives for peldra2::run.
 */
#include "common/command_line.h"
#include "common/console.h"
#include "peldra2/peldra2.h"

namespace {

constexpr common::ProgramUsage kUsage = {
    "peldra2", "[--help] [--version]",
    "Marks the orientation of every JPEG picture of a picture listing.\n"
    "\n"
    "Reads picdata.txt in the current folder: a line ending in .jpg names a\n"
    "picture after five characters of anything (such as \"File \"), a line\n"
    "beginning \"jpeg image is W x H\" gives a size, other lines are skipped.\n"
    "Writes orient.txt: each name, and after each size a mark line, byte 163\n"
    "for landscape, % otherwise. Asks nothing. To make the listing of a\n"
    "folder of pictures: make-picdata FOLDER > picdata.txt\n"
    "\n"
    "      --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 failed (the failure is reported on standard\n"
    "output), 2 bad arguments. Manual: man peldra2\n"};

// Takes no options: the run is the program's whole procedure.
int run(const common::CommandLine& /*line*/) {
  // peldra2::run works with an empty folder name, so both files are opened by their bare names, in
  // the current folder.
  return common::run_program("peldra2", "PELDRA2 ", peldra2::run);
}

}  // namespace

int main(int argc, char** argv) {
  return common::run_main(argc, argv, kUsage, run);
}
