#include "talven/talven.h"

namespace talven {

void run() {}

}  // namespace talven
