#include "common/texts.h"
