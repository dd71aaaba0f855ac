// gravesite/note.h: what the readers of the input files report.
#pragma once
#include <cstddef>
#include <string>

namespace gravesite {

// Something found in an input file that the site was made without, or made
// around: one line of the summary, after the file's name.
struct Note {
  std::size_t line = 0;  // from 1; 0 for the file as a whole
  std::string text;
};

}  // namespace gravesite
