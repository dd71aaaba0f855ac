#include "mapview/map_checks.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace mapview {
namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// A rectangle with left < right and top < bottom.
struct Box {
  double left;
  double top;
  double right;
  double bottom;
};

bool has_area(const Area& a) {
  return a.left < a.right && a.top < a.bottom;
}

bool overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom &&
         b.top < a.bottom;
}

void add_number(std::string& out, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void add_size(std::string& out, ImageSize image) {
  add_number(out, image.width);
  out += " x ";
  add_number(out, image.height);
}

void add_other(std::string& out, const Area& other) {
  out += "line ";
  add_number(out, static_cast<std::int64_t>(other.line));
  out += " (";
  out += other.alt;
  out += ")";
}

// The overlap search. Rectangles go into a grid of square cells a power of
// two wide, about the size of a typical rectangle, so each is compared only
// with those in its own cells; a rectangle that spans more than a few cells
// goes to a list compared with every one instead, which keeps the grid small
// whatever the coordinates.
class OverlapSearch {
 public:
  OverlapSearch(const std::vector<Area>& areas, std::optional<ImageSize> image)
      : areas_(areas),
        is_large_(areas.size(), false),
        first_(areas.size(), kNone),
        count_(areas.size(), 0),
        seen_(areas.size(), kNone) {
    boxes_.reserve(areas.size());
    std::vector<double> sizes;
    for (const Area& a : areas) {
      Box box{a.left, a.top, a.right, a.bottom};
      if (image) {
        // Only pixels of the image can be clicked.
        box.left = std::max(box.left, 0.0);
        box.top = std::max(box.top, 0.0);
        box.right = std::min(box.right, static_cast<double>(image->width));
        box.bottom = std::min(box.bottom, static_cast<double>(image->height));
      }
      const bool usable =
          has_area(a) && box.left < box.right && box.top < box.bottom;
      boxes_.push_back(usable ? box : Box{0, 0, 0, 0});
      usable_.push_back(usable);
      if (usable) {
        sizes.push_back(std::max(box.right - box.left, box.bottom - box.top));
      }
    }
    if (!sizes.empty()) {
      auto middle = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
      std::nth_element(sizes.begin(), middle, sizes.end());
      const double typical = std::min(*middle, 1e15);
      cell_ = 1;
      while (cell_ < typical)
        cell_ *= 2;
    }
  }

  void run() {
    for (std::size_t i = 0; i < areas_.size(); ++i) {
      if (!usable_[i]) continue;
      const Box& box = boxes_[i];
      const double x0 = std::floor(box.left / cell_);
      const double y0 = std::floor(box.top / cell_);
      const double x1 = std::ceil(box.right / cell_) - 1;
      const double y1 = std::ceil(box.bottom / cell_) - 1;
      const bool large = (x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCells;
      for (const std::size_t j : large_) {
        if (!compare(i, j)) return;
      }
      if (large) {
        // Compared with every earlier small one, then listed for the later.
        for (std::size_t j = 0; j < i; ++j) {
          if (usable_[j] && !is_large_[j] && !compare(i, j)) return;
        }
        large_.push_back(i);
        is_large_[i] = true;
        continue;
      }
      for (double y = y0; y <= y1; ++y) {
        for (double x = x0; x <= x1; ++x) {
          std::vector<std::size_t>& cell = cells_[key(x, y)];
          for (const std::size_t j : cell) {
            if (!compare(i, j)) return;
          }
          cell.push_back(i);
        }
      }
    }
  }

  bool cut_short() const {
    return cut_short_;
  }
  // The first other area that area `i` overlaps, or kNone; and how many.
  std::size_t first(std::size_t i) const {
    return first_[i];
  }
  std::size_t count(std::size_t i) const {
    return count_[i];
  }

 private:
  static constexpr double kMaxCells = 16;

  static std::uint64_t key(double x, double y) {
    // Cells far apart may share a key; that costs comparisons, never a
    // wrong answer.
    const auto cx = static_cast<std::uint64_t>(static_cast<std::int64_t>(x));
    const auto cy = static_cast<std::uint64_t>(static_cast<std::int64_t>(y));
    return cx * 0x9E3779B97F4A7C15u ^ std::rotl(cy, 31);
  }

  // Compares area i with the earlier area j once; false when the budget of
  // comparisons is spent.
  bool compare(std::size_t i, std::size_t j) {
    if (seen_[j] == i) return true;  // met in another cell of i already
    seen_[j] = i;
    if (++comparisons_ > kMaxOverlapComparisons) {
      cut_short_ = true;
      return false;
    }
    if (!overlap(boxes_[i], boxes_[j])) return true;
    first_[i] = std::min(first_[i], j);
    first_[j] = std::min(first_[j], i);
    ++count_[i];
    ++count_[j];
    return true;
  }

  const std::vector<Area>& areas_;
  std::vector<Box> boxes_;
  std::vector<bool> usable_;
  std::vector<bool> is_large_;
  std::vector<std::size_t> large_;
  std::vector<std::size_t> first_;
  std::vector<std::size_t> count_;
  std::vector<std::size_t> seen_;  // the last i that area j was compared with
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells_;
  double cell_ = 1;
  std::size_t comparisons_ = 0;
  bool cut_short_ = false;
};

}  // namespace

CheckResult check_areas(const std::vector<Area>& areas,
                        std::optional<ImageSize> image) {
  CheckResult result;

  // Links: the first area of each link, and how many share it.
  std::unordered_map<std::string_view, std::size_t> first_with_link;
  std::vector<std::size_t> link_first(areas.size());
  std::vector<std::size_t> second_with_link(areas.size(), kNone);
  std::vector<std::size_t> link_count(areas.size(), 0);
  first_with_link.reserve(areas.size());
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const auto [it, added] = first_with_link.try_emplace(areas[i].link, i);
    const std::size_t first = it->second;
    link_first[i] = first;
    ++link_count[first];
    if (!added && second_with_link[first] == kNone) {
      second_with_link[first] = i;
    }
  }

  OverlapSearch overlaps(areas, image);
  overlaps.run();
  result.overlaps_cut_short = overlaps.cut_short();

  for (std::size_t i = 0; i < areas.size(); ++i) {
    const Area& a = areas[i];
    if (image) {
      const auto width = static_cast<double>(image->width);
      const auto height = static_cast<double>(image->height);
      const double x0 = std::min(a.left, a.right);
      const double x1 = std::max(a.left, a.right);
      const double y0 = std::min(a.top, a.bottom);
      const double y1 = std::max(a.top, a.bottom);
      if (x1 <= 0 || y1 <= 0 || x0 >= width || y0 >= height) {
        result.problems.push_back({ProblemKind::kOutside, i});
      } else if (x0 < 0 || y0 < 0 || x1 > width || y1 > height) {
        result.problems.push_back({ProblemKind::kPartlyOutside, i});
      }
    }
    if (a.right < a.left || a.bottom < a.top) {
      result.problems.push_back({ProblemKind::kInverted, i});
    } else if (a.right == a.left || a.bottom == a.top) {
      result.problems.push_back({ProblemKind::kNoArea, i});
    }
    const std::size_t first = link_first[i];
    if (link_count[first] > 1) {
      const std::size_t other = first == i ? second_with_link[i] : first;
      result.problems.push_back(
          {ProblemKind::kSharedLink, i, other, link_count[first] - 1});
    }
    if (overlaps.count(i) > 0) {
      result.problems.push_back(
          {ProblemKind::kOverlap, i, overlaps.first(i), overlaps.count(i)});
    }
  }
  return result;
}

std::string describe_problem(const Problem& problem,
                             const std::vector<Area>& areas,
                             std::optional<ImageSize> image) {
  const Area& a = areas[problem.area];
  std::string out;
  switch (problem.kind) {
    case ProblemKind::kOutside:
    case ProblemKind::kPartlyOutside:
      out = problem.kind == ProblemKind::kOutside ? "outside the image ("
                                                  : "partly outside the image (";
      if (image) add_size(out, *image);
      out += ")";
      break;
    case ProblemKind::kNoArea:
      out = a.right == a.left ? "no area (right = left)"
                              : "no area (bottom = top)";
      break;
    case ProblemKind::kInverted:
      out = "inverted (";
      if (a.right < a.left) out += "right < left";
      if (a.right < a.left && a.bottom < a.top) out += ", ";
      if (a.bottom < a.top) out += "bottom < top";
      out += ")";
      break;
    case ProblemKind::kSharedLink:
      out = "same link ";
      out += a.link;
      out += " as ";
      add_other(out, areas[problem.other]);
      break;
    case ProblemKind::kOverlap:
      out = "overlaps ";
      add_other(out, areas[problem.other]);
      break;
  }
  if ((problem.kind == ProblemKind::kSharedLink ||
       problem.kind == ProblemKind::kOverlap) &&
      problem.others > 1) {
    out += " and ";
    add_number(out, static_cast<std::int64_t>(problem.others - 1));
    out += problem.others == 2 ? " other" : " others";
  }
  return out;
}

}  // namespace mapview
