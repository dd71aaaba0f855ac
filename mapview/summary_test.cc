/*
 * Checks the exact wording and order of a summary by running small maps given as text through
 * parse_map, check_areas and summarise. One map has no areas and no image, the other a single
 * faultless area on an image, so the two forms of the count lines are both covered.
 */
#include "mapview/summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mapview {
namespace {

std::vector<std::string> problem_texts(const Summary& summary) {
  std::vector<std::string> out;
  for (const ProblemLine& p : summary.problems) {
    out.push_back(p.prefix + p.text);
  }
  return out;
}

TEST(Summarise, AMapOfNoAreaLines) {
  const web::MapFile map = web::parse_map(std::string(250, '\n'));
  const CheckResult checks = check_areas(map, std::nullopt, nullptr);
  const Summary summary =
      summarise("m.txt", map, std::nullopt, {200, 100}, checks);
  EXPECT_EQ((std::vector<std::string>{
                "m.txt: 0 areas on 250 lines; no image: blank canvas 200 x 100",
                "0 with no area or inverted, 0 not a page of the site, 0 "
                "sharing a link, 0 overlapping, 250 lines skipped"}),
            summary.lines);
  const std::vector<std::string> texts = problem_texts(summary);
  // 102 is the "no area lines" entry, 100 skipped lines and the closing remark for the other 150.
  // ASSERT ends the test on a wrong size, so the indexes below cannot run past the end.
  ASSERT_EQ(102u, texts.size());
  EXPECT_EQ("m.txt: no area lines", texts[0]);
  EXPECT_EQ("m.txt:1: not an area line, skipped", texts[1]);
  EXPECT_EQ("m.txt:100: not an area line, skipped", texts[100]);
  EXPECT_EQ("m.txt: and 150 more lines that are no area lines, skipped",
            texts[101]);
}

TEST(Summarise, NoProblemsFound) {
  // The area lies within 600 x 400, and its line ending of two bytes must count as one line.
  const web::MapFile map = web::parse_map(
      "<area coords=\"10,10,590,390\" href=\"b/b1.htm\" alt=\"B1\">\r\n");
  const CheckResult checks =
      check_areas(map, web::ImageSize{600, 400}, nullptr);
  const Summary summary = summarise("m.txt", map, "b.png", {600, 400}, checks);
  EXPECT_EQ((std::vector<std::string>{
                "m.txt: 1 area on 1 line; image b.png, 600 x 400",
                "0 outside the image, 0 partly outside, 0 on blank image, 0 "
                "with no area or inverted, 0 not a page of the site, 0 sharing "
                "a link, 0 overlapping, 0 lines skipped",
                "no problems found"}),
            summary.lines);
  EXPECT_TRUE(summary.problems.empty());
}

}  // namespace
}  // namespace mapview
