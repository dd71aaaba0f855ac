#include "tovriga/tovriga.h"

namespace tovriga {

void run() {}

}  // namespace tovriga
