#include "common/prompts.h"
