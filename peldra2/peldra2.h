// peldra2/peldra2.h: the picture orientation lister.
#pragma once
#include "common/texts.h"

namespace peldra2 {

// Reads picdata.txt and writes orient.txt: the name line of every JPEG
// picture and a mark line for every picture size.
void run();

// The same with both files in `folder` (the current one when empty), named
// so in a failure's diagnostic: data/picdata.txt.
void run_in(common::TextView folder);

}  // namespace peldra2
