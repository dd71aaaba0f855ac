#include "common/console.h"
#include "peldra2/peldra2.h"

int main() { return common::run_program("PELDRA2 ", peldra2::run); }
