// gravesite/site_error.h: the one failure of a run.
//
// A file of the site that cannot be read or written, or a template that
// cannot be used, throws SiteError; gravesite::run catches it, names the
// file on standard error and exits with status 1, leaving the old site as
// it was.
#pragma once
#include <string>

namespace gravesite {

struct SiteError {
  std::string file;
  std::string why;  // "No such file or directory", "unclosed section"
};

// A step run in-process (tovriga's, peldra2's, talven's) that failed: its
// diagnostic lines, each "gravesite: " and an LF, go to standard error as
// they are, and the run ends with status 1.
struct StepError {
  std::string lines;
};

// An option the data folder needs that the command line lacks: a usage
// error, status 2.
struct UsageError {
  std::string message;
};

}  // namespace gravesite
