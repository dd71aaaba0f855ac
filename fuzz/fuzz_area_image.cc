// Whole runs of area-image, in-process, over an arbitrary drawing b.dxf,
// drawn 64 pixels wide (the height from the fiducials' aspect) into b.png.
// Beyond what every run may not do (fuzz_support.h), a run that ends with
// status 0 has written a PNG image, and one that ends with 1 has said why.
// Corpus and artifact paths given to this target must be absolute: the
// run changes the current folder.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "area-image/area_image.h"
#include "fuzz/fuzz_support.h"

namespace {

area_image::Options options() {
  area_image::Options o;
  o.drawing = "b.dxf";
  o.image = "b.png";
  o.width = 64;
  return o;
}

}  // namespace

// What fontconfig, under cairo's look-up of the font, keeps until the
// process ends is no leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const bool entered = (fuzz::enter_scratch_folder(), true);
  (void)entered;
  fuzz::write_file("b.dxf", fuzz::bytes_of(data, size));
  std::remove("b.png");
  const int free_descriptor = fuzz::lowest_free_descriptor();
  const int status = common::run_program("area-image", "AREAIMG ",
                                         [] { area_image::run(options()); });
  FUZZ_CHECK(status == 0 || status == 1);
  FUZZ_CHECK(fuzz::lowest_free_descriptor() == free_descriptor);
  const std::string_view diagnostics = common::run_diagnostics();
  fuzz::check_diagnostics("area-image", diagnostics);
  std::ifstream image("b.png", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(image)),
                          std::istreambuf_iterator<char>());
  if (status == 0) {
    FUZZ_CHECK(bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0);
  } else {
    FUZZ_CHECK(!diagnostics.empty() && bytes.empty());
  }
  return 0;
}
