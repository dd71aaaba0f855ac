#include "web/vips.h"

#include <dlfcn.h>

#include <cstdlib>
#include <optional>

namespace web {
namespace {

// vips and GLib report through g_log, which writes to standard error by
// itself; the programs say what went wrong in their own words, so every
// message of theirs is dropped.
void drop_message(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

template <typename Function>
bool find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

}  // namespace

// libvips, opened and started the first time a picture is read; nothing
// when it cannot be. Started once, as VIPS_INIT does, after checking that
// the library is of the interface this unit was built for. One worker
// thread: with more, a failure in a worker was sometimes lost and a
// damaged PNG decoded as a picture. No operation cache: every picture is
// read once, and a cached operation would hold its file open.
const Vips* vips() {
  static const std::optional<Vips> started = []() -> std::optional<Vips> {
    void* library = ::dlopen("libvips.so.42", RTLD_NOW | RTLD_LOCAL);
    Vips v;
    if (library == nullptr ||
        !(find(library, "g_log_set_default_handler",
               v.log_set_default_handler) &&
          find(library, "g_log_set_handler", v.log_set_handler) &&
          find(library, "g_object_ref", v.object_ref) &&
          find(library, "g_object_unref", v.object_unref) &&
          find(library, "vips_version", v.version) &&
          find(library, "vips_init", v.init) &&
          find(library, "vips_shutdown", v.shutdown) &&
          find(library, "vips_concurrency_set", v.concurrency_set) &&
          find(library, "vips_cache_set_max", v.cache_set_max) &&
          find(library, "vips_cache_set_max_mem", v.cache_set_max_mem) &&
          find(library, "vips_cache_set_max_files", v.cache_set_max_files) &&
          find(library, "vips_error_clear", v.error_clear) &&
          find(library, "vips_source_new_from_memory",
               v.source_new_from_memory) &&
          find(library, "vips_source_new_from_descriptor",
               v.source_new_from_descriptor) &&
          find(library, "vips_pngload_source", v.pngload_source) &&
          find(library, "vips_jpegload_source", v.jpegload_source) &&
          find(library, "vips_gifload_source", v.gifload_source) &&
          find(library, "vips_colourspace", v.colourspace) &&
          find(library, "vips_image_get_format", v.image_get_format) &&
          find(library, "vips_image_get_bands", v.image_get_bands) &&
          find(library, "vips_cast_uchar", v.cast_uchar) &&
          find(library, "vips_bandjoin_const1", v.bandjoin_const1) &&
          find(library, "vips_image_write_to_memory",
               v.image_write_to_memory) &&
          find(library, "vips_autorot", v.autorot) &&
          find(library, "vips_resize", v.resize) &&
          find(library, "vips_image_copy_memory", v.image_copy_memory) &&
          find(library, "vips_jpegsave_buffer", v.jpegsave_buffer) &&
          find(library, "g_free", v.free))) {
      return std::nullopt;
    }
    v.log_set_default_handler(drop_message, nullptr);
    constexpr auto kAll = static_cast<GLogLevelFlags>(
        G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
    for (const char* domain : {"VIPS", "GLib", "GLib-GObject", "GModule"}) {
      v.log_set_handler(domain, kAll, drop_message, nullptr);
    }
    if (v.version(3) - v.version(5) !=
            VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE ||
        v.init("graveground") != 0) {
      return std::nullopt;
    }
    // At exit vips ends the worker threads it keeps for the next picture,
    // so none runs on while the process ends (LeakSanitizer's scan of the
    // threads then failed on one of them).
    static decltype(&::vips_shutdown) shutdown = v.shutdown;
    std::atexit([] { shutdown(); });
    v.concurrency_set(1);
    v.cache_set_max(0);
    v.cache_set_max_mem(0);
    v.cache_set_max_files(0);
    return v;
  }();
  return started ? &*started : nullptr;
}

}  // namespace web
