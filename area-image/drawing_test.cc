#include "area-image/drawing.h"

#include <gtest/gtest.h>
