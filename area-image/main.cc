#include "area-image/area_image.h"
#include "common/console.h"

namespace {

// What the command line asked for, for the run that run_program calls.
area_image::Options options;

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = area_image::read_options(argc, argv, options)) {
    return *status;
  }
  return common::run_program("area-image", "AREAIMG ",
                             [] { area_image::run(options); });
}
