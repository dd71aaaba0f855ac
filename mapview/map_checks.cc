#include "mapview/map_checks.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

namespace mapview {
namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
constexpr std::uint32_t kNoArea32 = std::numeric_limits<std::uint32_t>::max();
// Below this many areas a thread costs more than it saves.
constexpr std::size_t kAreasForThread = 20000;

// A rectangle with left < right and top < bottom.
struct Box {
  double left;
  double top;
  double right;
  double bottom;
};

// Eight bytes at a time, each word mixed in by a multiplication, then a
// final mix so that the low and the high bits depend on every byte.
std::uint64_t hash_of(std::string_view text) {
  std::uint64_t h = 0x9E3779B97F4A7C15u ^ text.size();
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    h = (h ^ word) * 0xbf58476d1ce4e5b9u;
    h ^= h >> 31;
  }
  std::uint64_t last = 0;
  if (at < text.size()) std::memcpy(&last, text.data() + at, text.size() - at);
  h = (h ^ last) * 0x94d049bb133111ebu;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9u;
  return h ^ (h >> 32);
}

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
// whatever the coordinates. The grid is one array of area numbers, cell by
// cell and ascending within a cell (built by counting, then filling in map
// order), so an area meets the earlier areas of its cells first and stops
// at itself.
class OverlapSearch {
 public:
  OverlapSearch(std::span<const Area> areas, std::optional<ImageSize> image)
      : areas_(areas),
        image_(image),
        count_(areas.size(), 0),
        first_(areas.size(), kNoArea32),
        seen_(areas.size(), kNoArea32) {
    usable_.reserve(areas.size());
    // The typical size from a sample: a median of some thousands is as good
    // as one of all, and fresh memory is slow to come by.
    const std::size_t sample_every =
        std::max<std::size_t>(1, areas.size() / 4096);
    std::vector<double> sizes;
    std::size_t usable_count = 0;
    Box reach{0, 0, 0, 0};
    for (std::size_t i = 0; i < areas.size(); ++i) {
      const Box box = box_of(i);
      const bool usable =
          has_area(areas[i]) && box.left < box.right && box.top < box.bottom;
      usable_.push_back(usable);
      if (!usable) continue;
      if (usable_count++ == 0) reach = box;
      reach = {std::min(reach.left, box.left), std::min(reach.top, box.top),
               std::max(reach.right, box.right),
               std::max(reach.bottom, box.bottom)};
      if (usable_count % sample_every == 1 || sample_every == 1) {
        sizes.push_back(std::max(box.right - box.left, box.bottom - box.top));
      }
    }
    if (sizes.empty()) return;
    auto middle = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
    std::nth_element(sizes.begin(), middle, sizes.end());
    origin_x_ = reach.left;
    origin_y_ = reach.top;
    // A cell about a typical rectangle wide, made larger until the grid
    // has no more cells than a few per area.
    cell_ = 1;
    while (cell_ < *middle)
      cell_ *= 2;
    const double most = 4.0 * static_cast<double>(usable_count) + 1024;
    while (std::ceil((reach.right - reach.left) / cell_) *
               std::ceil((reach.bottom - reach.top) / cell_) >
           most) {
      cell_ *= 2;
    }
    columns_ = static_cast<std::size_t>(
        std::max(1.0, std::ceil((reach.right - reach.left) / cell_)));
    const auto rows = static_cast<std::size_t>(
        std::max(1.0, std::ceil((reach.bottom - reach.top) / cell_)));
    starts_.assign(columns_ * rows + 1, 0);
    large_area_.assign(areas.size(), false);
    per_cell_ = 1 / cell_;  // exact: cell_ is a power of two
    for (std::size_t i = 0; i < areas.size(); ++i) {
      if (!usable_[i]) continue;
      const Cells c = cells_under(i);
      if ((c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1) > kMaxCells) {
        large_area_[i] = true;
        continue;
      }
      cells_of(i, [&](std::size_t cell) { ++starts_[cell + 1]; });
    }
    for (std::size_t c = 1; c < starts_.size(); ++c) {
      starts_[c] += starts_[c - 1];
    }
    entries_.resize(starts_.back());
    std::vector<std::size_t> filled(starts_.begin(), starts_.end() - 1);
    for (std::size_t i = 0; i < areas.size(); ++i) {
      if (usable_[i] && !large_area_[i]) {
        cells_of(i, [&](std::size_t cell) {
          entries_[filled[cell]++] = static_cast<std::uint32_t>(i);
        });
      }
    }
  }

  void run() {
    for (std::size_t i = 0; i < areas_.size(); ++i) {
      if (!usable_[i]) continue;
      for (const std::size_t j : large_) {
        if (!compare(i, j)) return;
      }
      if (large_area_[i]) {
        // Compared with every earlier small one, then listed for the later.
        for (std::size_t j = 0; j < i; ++j) {
          if (usable_[j] && !large_area_[j] && !compare(i, j)) return;
        }
        large_.push_back(i);
        continue;
      }
      bool spent = false;
      cells_of(i, [&](std::size_t cell) {
        for (std::size_t e = starts_[cell]; !spent && e < starts_[cell + 1];
             ++e) {
          const std::size_t j = entries_[e];
          if (j >= i) break;
          spent = !compare(i, j);
        }
      });
      if (spent) return;
    }
  }

  bool cut_short() const {
    return cut_short_;
  }
  // The first other area that area `i` overlaps, or kNone; and how many.
  std::size_t first(std::size_t i) const {
    return first_[i] == kNoArea32 ? kNone : first_[i];
  }
  std::size_t count(std::size_t i) const {
    return count_[i];
  }

 private:
  static constexpr std::size_t kMaxCells = 16;

  // The rectangle of area i where it can be clicked: within the image
  // when there is one. Worked out again whenever it is needed, which costs
  // less than the fresh memory that keeping it would take.
  Box box_of(std::size_t i) const {
    const Area& a = areas_[i];
    Box box{a.left, a.top, a.right, a.bottom};
    if (image_) {
      box.left = std::max(box.left, 0.0);
      box.top = std::max(box.top, 0.0);
      box.right = std::min(box.right, static_cast<double>(image_->width));
      box.bottom = std::min(box.bottom, static_cast<double>(image_->height));
    }
    return box;
  }

  // The columns x0 to x1 and rows y0 to y1 of the cells under area i.
  struct Cells {
    std::size_t x0;
    std::size_t y0;
    std::size_t x1;
    std::size_t y1;
  };
  Cells cells_under(std::size_t i) const {
    // A box starts at or after the origin, so each value here is at least
    // 0, and its floor is what a cast leaves: std::floor and std::ceil took
    // a fifth of the search, emulated without SSE4.1.
    const Box box = box_of(i);
    const auto first = [](double at) { return static_cast<std::size_t>(at); };
    const auto last = [](double at) {  // the ceiling, less one
      const auto whole = static_cast<std::size_t>(at);
      return static_cast<double>(whole) == at ? whole - 1 : whole;
    };
    return {first((box.left - origin_x_) * per_cell_),
            first((box.top - origin_y_) * per_cell_),
            last((box.right - origin_x_) * per_cell_),
            last((box.bottom - origin_y_) * per_cell_)};
  }

  // Calls `each` with every cell of the small area i.
  template <typename Each>
  void cells_of(std::size_t i, Each each) const {
    const Cells c = cells_under(i);
    for (std::size_t y = c.y0; y <= c.y1; ++y) {
      for (std::size_t x = c.x0; x <= c.x1; ++x) {
        each(y * columns_ + x);
      }
    }
  }

  // Compares area i with the earlier area j once; false when the budget of
  // comparisons is spent.
  bool compare(std::size_t i, std::size_t j) {
    const auto i32 = static_cast<std::uint32_t>(i);
    const auto j32 = static_cast<std::uint32_t>(j);
    if (seen_[j] == i32) return true;  // met in another cell of i already
    seen_[j] = i32;
    if (++comparisons_ > kMaxOverlapComparisons) {
      cut_short_ = true;
      return false;
    }
    if (!overlap(box_of(i), box_of(j))) return true;
    first_[i] = std::min(first_[i], j32);
    first_[j] = std::min(first_[j], i32);
    ++count_[i];
    ++count_[j];
    return true;
  }

  std::span<const Area> areas_;
  std::optional<ImageSize> image_;
  std::vector<char> usable_;
  std::vector<char> large_area_;
  std::vector<std::size_t> large_;
  // Area numbers fit in 32 bits: a map of more lines would not fit in
  // memory. Half the bytes are half the pages to fault in.
  std::vector<std::uint32_t> count_;
  std::vector<std::uint32_t> first_;  // kNoArea32 for none yet
  std::vector<std::uint32_t> seen_;   // the last i that area j met

  std::vector<std::size_t> starts_;     // of each cell in entries_, and the end
  std::vector<std::uint32_t> entries_;  // area numbers, cell by cell
  std::size_t columns_ = 1;
  double origin_x_ = 0;
  double origin_y_ = 0;
  double cell_ = 1;
  double per_cell_ = 1;
  std::size_t comparisons_ = 0;
  bool cut_short_ = false;
};

// The problems of each area but its overlaps, by area and in the order of
// the kinds.
std::vector<Problem> problems_but_overlaps(std::span<const Area> areas,
                                           std::optional<ImageSize> image) {
  // Links: the first area of each, and how many share it. The areas are
  // sorted by the top bits of their link's hash into buckets of a few
  // hundred, each then searched through a table small enough to stay in
  // the cache: one table for all the links took longer than the rest of
  // the checks, most of it waiting on memory. Area numbers of 32 bits, as
  // in the overlap search, are half the fresh pages.
  std::vector<std::uint32_t> link_first(areas.size());
  std::vector<std::uint32_t> second_with_link(areas.size(), kNoArea32);
  std::vector<std::uint32_t> link_count(areas.size(), 0);
  {
    std::vector<std::uint64_t> hashes(areas.size());
    for (std::size_t i = 0; i < areas.size(); ++i) {
      hashes[i] = hash_of(areas[i].link);
    }
    const int bucket_bits =
        static_cast<int>(std::bit_width(areas.size() / 256));
    const std::size_t buckets = std::size_t{1} << bucket_bits;
    const auto bucket_of = [&](std::size_t i) {
      return bucket_bits == 0 ? 0 : hashes[i] >> (64 - bucket_bits);
    };
    std::vector<std::size_t> starts(buckets + 1, 0);
    for (std::size_t i = 0; i < areas.size(); ++i) {
      ++starts[bucket_of(i) + 1];
    }
    std::size_t largest = 0;
    for (std::size_t b = 1; b <= buckets; ++b) {
      largest = std::max(largest, starts[b]);
      starts[b] += starts[b - 1];
    }
    std::vector<std::uint32_t> order(areas.size());
    std::vector<std::size_t> filled(starts.begin(), starts.end() - 1);
    for (std::size_t i = 0; i < areas.size(); ++i) {
      order[filled[bucket_of(i)]++] = static_cast<std::uint32_t>(i);
    }
    const std::size_t slots = std::bit_ceil(2 * largest + 1);
    std::vector<std::size_t> table(slots);
    for (std::size_t b = 0; b < buckets; ++b) {
      // Each bucket holds its areas in map order, so the first found of a
      // link is its first area.
      std::fill(table.begin(), table.end(), kNone);
      for (std::size_t e = starts[b]; e < starts[b + 1]; ++e) {
        const std::size_t i = order[e];
        std::size_t slot = hashes[i] & (slots - 1);
        while (table[slot] != kNone &&
               (hashes[table[slot]] != hashes[i] ||
                areas[table[slot]].link != areas[i].link)) {
          slot = (slot + 1) & (slots - 1);
        }
        if (table[slot] == kNone) table[slot] = i;
        const std::size_t first = table[slot];
        link_first[i] = static_cast<std::uint32_t>(first);
        ++link_count[first];
        if (first != i && second_with_link[first] == kNoArea32) {
          second_with_link[first] = static_cast<std::uint32_t>(i);
        }
      }
    }
  }
  std::vector<Problem> problems;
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
        problems.push_back({ProblemKind::kOutside, i});
      } else if (x0 < 0 || y0 < 0 || x1 > width || y1 > height) {
        problems.push_back({ProblemKind::kPartlyOutside, i});
      }
    }
    if (a.right < a.left || a.bottom < a.top) {
      problems.push_back({ProblemKind::kInverted, i});
    } else if (a.right == a.left || a.bottom == a.top) {
      problems.push_back({ProblemKind::kNoArea, i});
    }
    const std::size_t first = link_first[i];
    if (link_count[first] > 1) {
      const std::size_t other = first == i ? second_with_link[i] : first;
      problems.push_back(
          {ProblemKind::kSharedLink, i, other, link_count[first] - 1});
    }
  }
  return problems;
}

}  // namespace

CheckResult check_areas(std::span<const Area> areas,
                        std::optional<ImageSize> image) {
  CheckResult result;

  // The overlap search runs beside the search for shared links: each takes
  // about as long as the other, and neither changes what the other reads.
  std::optional<OverlapSearch> overlaps;
  const auto search = [&] {
    overlaps.emplace(areas, image);
    overlaps->run();
  };
  std::thread searching;
  if (areas.size() >= kAreasForThread) {
    try {
      searching = std::thread(search);
    } catch (const std::system_error&) {
      search();  // no thread to be had
    }
  } else {
    search();
  }

  // The other problems are found while the overlap search runs, and
  // their memory freed, so that neither waits on the longest path.
  const std::vector<Problem> others = problems_but_overlaps(areas, image);
  if (searching.joinable()) searching.join();
  result.overlaps_cut_short = overlaps->cut_short();

  // Each area's overlaps come after its other problems.
  auto other = others.begin();
  for (std::size_t i = 0; i < areas.size(); ++i) {
    for (; other != others.end() && other->area == i; ++other) {
      result.problems.push_back(*other);
    }
    if (overlaps->count(i) > 0) {
      result.problems.push_back(
          {ProblemKind::kOverlap, i, overlaps->first(i), overlaps->count(i)});
    }
  }
  return result;
}

std::string describe_problem(const Problem& problem,
                             std::span<const Area> areas,
                             std::optional<ImageSize> image) {
  const Area& a = areas[problem.area];
  std::string out;
  switch (problem.kind) {
    case ProblemKind::kOutside:
    case ProblemKind::kPartlyOutside:
      out = problem.kind == ProblemKind::kOutside
                ? "outside the image ("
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
