// talven/talven.h: the extra-view marker.
#pragma once
#include "common/texts.h"

namespace talven {

// Reads orient.txt twice and writes orientm.txt, every mark line followed by
// the digit of the highest extra view of its picture.
void run();

// The same with both files in `folder` (the current one when empty), named
// so in a failure's diagnostic: data/orient.txt.
void run_in(common::TextView folder);

}  // namespace talven
