// peldra2/peldra2.h: the picture orientation lister.
#pragma once

namespace peldra2 {

// Reads picdata.txt and writes orient.txt: the name line of every JPEG
// picture and a mark line for every picture size.
void run();

}  // namespace peldra2
