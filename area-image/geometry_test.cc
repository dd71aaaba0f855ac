#include "area-image/geometry.h"

#include <gtest/gtest.h>
