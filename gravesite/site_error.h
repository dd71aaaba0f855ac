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

}  // namespace gravesite
