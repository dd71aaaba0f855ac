#include "common/command_line.h"
#include "gravesite/gravesite.h"
#include "gravesite/options.h"

int main(int argc, char** argv) {
  return common::run_main(argc, argv, gravesite::kUsage, gravesite::run);
}
