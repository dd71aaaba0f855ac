/*
 * Hands the command line to the shared runner with mapview's usage text.
 */
#include "common/command_line.h"
#include "mapview/mapview.h"

int main(int argc, char** argv) {
  return common::run_main(argc, argv, mapview::kUsage, mapview::run);
}
