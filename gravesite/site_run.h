// gravesite/site_run.h: what the steps of one run share: the options, the
// data folder's files, the templates, the register and the picture
// listing read, which of their rows and pictures were used, the pages made
// so far, the problems found and the counts for the summary.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/version.h"
#include "gravesite/options.h"
#include "gravesite/page_values.h"
#include "gravesite/picture_copies.h"
#include "gravesite/pictures.h"
#include "gravesite/register.h"
#include "gravesite/site_files.h"
#include "gravesite/site_links.h"
#include "gravesite/summary.h"
#include "gravesite/templates.h"

namespace gravesite {

inline constexpr std::string_view kRegisterName = "graves.csv";
inline constexpr std::string_view kListingName = "orientm.txt";
// The largest register read: a run holds some 10 times the bytes of its
// maps and register at its peak, so this one's 1 GiB at most.
inline constexpr std::uint64_t kMaxRegisterBytes = std::uint64_t{100} << 20;

struct Run {
  Options options;
  Site site;
  FolderFiles files;
  FolderFiles pictures;  // the pictures' folder's
  Templates templates;
  Register graves;  // the register; empty when there is none
  bool has_register = false;
  PictureList listing;
  std::vector<bool> row_used;                       // by register row
  std::vector<bool> picture_used;                   // by listed picture
  std::vector<std::optional<ShownPicture>> placed;  // by listed picture
  // The pages taken, and the most bytes a page's path may have in the
  // site's folder: what a link's page is checked against (unmakeable_page)
  // before it is taken.
  PageFiles page_files;
  std::size_t page_room = 0;
  std::unordered_set<std::string> identifiers;       // of every grave
  std::unordered_set<std::string> told_passed_over;  // names told of
  bool no_picture_there = false;  // no listed picture in the folder
  // The hashes of the files gravesite wrote into the data folder: as the
  // old site's state file keeps them, and as the new one will.
  std::map<std::string, std::uint64_t> old_made;
  std::map<std::string, std::uint64_t> made;
  std::vector<Problem> problems;
  RunCounts counts;
  std::optional<SiteWriter> writer;
  std::optional<PictureCopies> copies;  // of the listed pictures

  explicit Run(const Options& given)
      : options(given),
        site{given.title,
             std::string(kUsage.name) + " (" + common::kProjectName + ") " +
                 common::kProjectVersion,
             given.base_url},
        files(given.folder),
        pictures(given.pictures),
        templates(given.templates) {}

  void problem(ProblemKind kind, std::string file, std::size_t line,
               std::string text) {
    problems.push_back({kind, std::move(file), line, std::move(text)});
  }
};

}  // namespace gravesite
