// stb_image's decoders, compiled here from Debian's libstb-dev header: only
// those of the three formats of the web (PNG, JPEG, GIF), reading through
// callbacks alone, without HDR or linear conversions. A program that reads
// pictures so loads no shared library for them, and no other decoder of the
// library is reachable from a file it is given.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"
