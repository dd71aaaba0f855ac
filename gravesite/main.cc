/*
 * Hands the command line to gravesite::run and returns its status unchanged.
 */
#include "gravesite/gravesite.h"

int main(int argc, char** argv) {
  return gravesite::run(argc, argv);
}
