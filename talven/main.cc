#include "common/console.h"
#include "talven/talven.h"

int main() { return common::run_program("TALVEN  ", talven::run); }
