#include "make-picdata/exif.h"

#include <libexif/exif-data.h>
#include <libexif/exif-loader.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace make_picdata {
namespace {

struct LoaderFree {
  void operator()(ExifLoader* loader) const {
    exif_loader_unref(loader);
  }
};
struct DataFree {
  void operator()(ExifData* data) const {
    exif_data_unref(data);
  }
};

}  // namespace

int read_exif_orientation(int fd) {
  const std::unique_ptr<ExifLoader, LoaderFree> loader(exif_loader_new());
  if (!loader) return 1;
  // The loader takes the file's start until it holds the whole Exif block
  // or knows there is none, so a large picture is not read to its end.
  unsigned char block[4096];
  for (;;) {
    const ssize_t got = read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (!exif_loader_write(loader.get(), block,
                           static_cast<unsigned int>(got))) {
      break;
    }
  }
  const std::unique_ptr<ExifData, DataFree> data(
      exif_loader_get_data(loader.get()));
  if (!data) return 1;
  const ExifEntry* entry =
      exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT ||
      entry->components < 1 || entry->size < 2) {
    return 1;
  }
  const int orientation =
      exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
  return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

bool turns_a_quarter(int orientation) {
  return orientation >= 5 && orientation <= 8;
}

}  // namespace make_picdata
