/*
 * Starts talven: main hands the arguments, the usage record and run to run_main, and run passes
 * talven::run on to run_program without looking at the command line.
 */
#include "common/command_line.h"
#include "common/console.h"
#include "talven/talven.h"

namespace {

constexpr common::ProgramUsage kUsage = {
    "talven", "[--help] [--version]",
    "Adds a view digit to every picture of an orientation listing.\n"
    "\n"
    "Reads orient.txt in the current folder (pairs of a name line and a mark\n"
    "line, as peldra2 writes it) twice and writes orientm.txt: the same\n"
    "pairs, every mark line followed by 0 for a picture without extra views,\n"
    "or 1 to 9 for its highest extra view letter m to u (abcm.jpg to\n"
    "abcu.jpg are the extra views of abc.jpg). Asks nothing.\n"
    "\n"
    "      --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 failed (the failure is reported on standard\n"
    "output), 2 bad arguments. Manual: man talven\n"};

// Takes no options: the run is the program's whole procedure.
int run(const common::CommandLine& /*line*/) {
  // The form of talven::run without a folder is passed, so orient.txt and orientm.txt are opened
  // by their bare names, relative to the current folder.
  return common::run_program("talven", "TALVEN  ", talven::run);
}

}  // namespace

int main(int argc, char** argv) {
  return common::run_main(argc, argv, kUsage, run);
}
