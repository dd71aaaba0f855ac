#include "peldra2/peldra2.h"

namespace peldra2 {

void run() {}

}  // namespace peldra2
