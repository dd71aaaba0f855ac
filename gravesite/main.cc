#include "common/command_line.h"
#include "gravesite/gravesite.h"
#include "gravesite/options.h"

// The area images it draws go through cairo: what fontconfig, under
// cairo's look-up of the font, keeps until the process ends is no leak of
// ours; the sanitizer builds' leak check passes it over.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}

int main(int argc, char** argv) {
  return common::run_main(argc, argv, gravesite::kUsage, gravesite::run);
}
