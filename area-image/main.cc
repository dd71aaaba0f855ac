#include "area-image/area_image.h"
#include "common/console.h"

namespace {

// What the command line asked for, for the run that run_program calls.
area_image::Options options;

}  // namespace

// What fontconfig, under cairo's look-up of the font, keeps until the
// process ends is no leak of ours; the sanitizer builds' leak check
// passes it over.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}

int main(int argc, char** argv) {
  if (const auto status = area_image::read_options(argc, argv, options)) {
    return *status;
  }
  return common::run_program("area-image", "AREAIMG ",
                             [] { area_image::run(options); });
}
