// Reads and decodes one picture file as mapview does, and does nothing
// else: the harness times it beside mapview, so that the decoding, which
// copying the input cannot stand for, is reported apart from the rest.
// Usage: decode_image FILE
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "web/image.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  std::string bytes;
  web::ImageError error;
  if (fd < 0 || !web::read_image_file(fd, bytes, error)) return 1;
  ::close(fd);
  return web::decode_image(bytes, 100'000'000, error) ? 0 : 1;
}
