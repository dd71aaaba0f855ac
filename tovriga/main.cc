#include "common/console.h"
#include "tovriga/tovriga.h"

int main() { return common::run_program("TOVRIGA3", tovriga::run); }
