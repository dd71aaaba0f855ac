// web/vips.h: libvips, opened and started for web/image.cc alone.
//
// The library is opened with dlopen on the first call of vips(), not linked
// (see Vips), its interface checked against the headers this was built
// with, and started once: one worker thread, no operation cache, every
// message of vips and GLib dropped, vips shut down at exit. When it cannot
// be opened, found whole, or started, vips() is nullptr, now and on every
// later call.
#pragma once
#include <vips/vips.h>

#include <memory>

namespace web {

// The functions of libvips (and of the GLib it brings) that web/image.cc
// calls. The library is opened on the first picture read, not linked:
// Debian's libvips needs some 100 shared libraries, which the dynamic
// loader would map at every start of every program that links the web
// library, whether it reads a picture or not.
struct Vips {
  decltype(&::g_log_set_default_handler) log_set_default_handler;
  decltype(&::g_log_set_handler) log_set_handler;
  decltype(&::g_object_ref) object_ref;
  decltype(&::g_object_unref) object_unref;
  decltype(&::vips_version) version;
  decltype(&::vips_init) init;
  decltype(&::vips_shutdown) shutdown;
  decltype(&::vips_concurrency_set) concurrency_set;
  decltype(&::vips_cache_set_max) cache_set_max;
  decltype(&::vips_cache_set_max_mem) cache_set_max_mem;
  decltype(&::vips_cache_set_max_files) cache_set_max_files;
  decltype(&::vips_error_clear) error_clear;
  decltype(&::vips_source_new_from_memory) source_new_from_memory;
  decltype(&::vips_source_new_from_descriptor) source_new_from_descriptor;
  decltype(&::vips_pngload_source) pngload_source;
  decltype(&::vips_jpegload_source) jpegload_source;
  decltype(&::vips_gifload_source) gifload_source;
  decltype(&::vips_colourspace) colourspace;
  decltype(&::vips_image_get_format) image_get_format;
  decltype(&::vips_image_get_bands) image_get_bands;
  decltype(&::vips_cast_uchar) cast_uchar;
  decltype(&::vips_bandjoin_const1) bandjoin_const1;
  decltype(&::vips_image_write_to_memory) image_write_to_memory;
  decltype(&::vips_autorot) autorot;
  decltype(&::vips_resize) resize;
  decltype(&::vips_image_copy_memory) image_copy_memory;
  decltype(&::vips_jpegsave_buffer) jpegsave_buffer;
  decltype(&::g_free) free;
};

// libvips, opened and started on the first call; nullptr when it cannot be.
[[nodiscard]] const Vips* vips();

// A reference of vips, given up at the end of its scope.
template <typename Object>
struct Unref {
  void operator()(Object* object) const {
    vips()->object_unref(object);
  }
};
template <typename Object>
using Held = std::unique_ptr<Object, Unref<Object>>;

}  // namespace web
