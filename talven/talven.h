// talven/talven.h: the extra-view marker.
#pragma once

namespace talven {

// Reads orient.txt twice and writes orientm.txt, every mark line followed by
// the digit of the highest extra view of its picture.
void run();

}  // namespace talven
