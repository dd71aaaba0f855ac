/*
 * Passes the command line to run, whose result becomes the exit status.
 */
#include "mapview/mapview.h"

int main(int argc, char** argv) {
  return mapview::run(argc, argv);
}
