// web/stb_image_config.h: stb_image as web/ builds it, for web/image.cc and
// web/stb_image.cc alike: the PNG, JPEG and GIF decoders only, no file
// reading of its own (pictures come through callbacks), no HDR or linear
// conversions.
#pragma once
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include "stb_image.h"
