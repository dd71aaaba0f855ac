/*
 * Turns the result of the checks into text: a few lines of totals and notes, and a list of single
 * problems. summarise gets the totals from count_lines, adds the notes, then gathers problems from
 * the map and the checks, sorts them by line and closes with a remark when there are none. The
 * same image size serves throughout, but counts and hints that need an image are left out for a
 * blank canvas.
 */
#include "mapview/summary.h"

#include <algorithm>

#include "web/lines.h"

namespace mapview {
namespace {

std::string size_text(web::ImageSize size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// The first two lines: what was read, and how many of each problem.
std::vector<std::string> count_lines(std::string_view map_name,
                                     const web::MapFile& map,
                                     std::optional<std::string_view> image_name,
                                     web::ImageSize size,
                                     const CheckResult& checks) {
  // The fold is true when the kind equals one of those given, so count(kNoArea, kInverted) is the
  // sum of both. It counts problems, so an area with two of them adds two.
  const auto count = [&](auto... kinds) {  // the problems of these kinds
    return std::to_string(std::ranges::count_if(
        checks.problems,
        [&](const Problem& p) { return ((p.kind == kinds) || ...); }));
  };
  std::string read = std::string(map_name) + ": " +
                     web::count_text(map.areas.size(), "area", "areas") +
                     " on " + web::count_text(map.line_count, "line", "lines") +
                     "; ";
  std::string found;
  if (image_name) {
    read += "image " + std::string(*image_name) + ", " + size_text(size);
    found = count(ProblemKind::kOutside) + " outside the image, " +
            count(ProblemKind::kPartlyOutside) + " partly outside, " +
            count(ProblemKind::kBlank) + " on blank image, ";
  } else {
    read += "no image: blank canvas " + size_text(size);
  }
  // Appends, because with an image `found` already holds three counts and ends in a comma and a
  // blank; without one it is still empty.
  found += count(ProblemKind::kNoArea, ProblemKind::kInverted) +
           " with no area or inverted, " + count(ProblemKind::kNotSitePage) +
           " not a page of the site, " + count(ProblemKind::kSharedLink) +
           " sharing a link, " + count(ProblemKind::kOverlap) +
           " overlapping, " +
           web::count_text(map.other_count, "line skipped", "lines skipped");
  return {read, found};
}

}  // namespace

Summary summarise(std::string_view map_name, const web::MapFile& map,
                  std::optional<std::string_view> image_name,
                  web::ImageSize size, const CheckResult& checks) {
  // For a blank canvas `size` is only the size of the drawing, so describe_problem is given no
  // image size at all.
  const std::optional<web::ImageSize> image =
      image_name ? std::optional(size) : std::nullopt;
  Summary summary{count_lines(map_name, map, image_name, size, checks), {}};
  if (checks.overlaps_cut_short) {
    summary.lines.push_back("the overlap check stopped after " +
                            std::to_string(kMaxOverlapComparisons) +
                            " comparisons: overlaps may be missing");
  }
  if (auto hint = image ? reach_hint(map.areas, size) : std::nullopt) {
    summary.lines.push_back(*hint);
  }

  const std::string name(map_name);
  std::vector<ProblemLine>& problems = summary.problems;
  if (map.areas.empty()) problems.push_back({name + ": ", "no area lines", 0});
  for (const Problem& p : checks.problems) {
    const web::MapArea& a = map.areas[p.area];
    // The index goes along with the line number because the page finds the area by it.
    problems.push_back(
        {name + ":" + std::to_string(a.number) + ": " + a.alt + ": ",
         describe_problem(p, map, image), a.number, p.area});
  }
  for (const std::size_t line : map.others) {
    problems.push_back({name + ":" + std::to_string(line) + ": ",
                        std::string(web::kNotAreaLine), line});
  }
  // Stable, so that several problems of one line keep the order in which the checks reported them.
  std::ranges::stable_sort(problems, {}, &ProblemLine::line);
  // map.others may list fewer lines than other_count counts: with 250 skipped and 100 listed, this
  // says 150 more. It is added after the sort so that it stays last.
  if (map.other_count > map.others.size()) {
    problems.push_back({name + ": ",
                        "and " + web::more_other_lines_text(map.other_count -
                                                            map.others.size()),
                        map.line_count});
  }
  if (problems.empty()) summary.lines.push_back("no problems found");
  return summary;
}

}  // namespace mapview
