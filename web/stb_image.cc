// stb_image's decoders, compiled here from Debian's libstb-dev header: only
// those of the three formats of the web (PNG, JPEG, GIF), reading from
// memory and callbacks alone. A program that reads pictures so loads no
// shared library for them, and no other decoder of the library is
// reachable from a file it is given.
#define STB_IMAGE_IMPLEMENTATION
#include "web/stb_image_config.h"
