#include "mapview/checks.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "web/links.h"

namespace mapview {
namespace {

// Area numbers fit in 32 bits: a map of more areas would not fit in memory.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// A rectangle with its corners ordered, as a browser takes it.
struct Box {
  double left, top, right, bottom;
  bool operator==(const Box&) const = default;
};

Box ordered(const web::MapArea& a) {
  return {std::min(a.left, a.right), std::min(a.top, a.bottom),
          std::max(a.left, a.right), std::max(a.top, a.bottom)};
}

bool is_empty(const Box& box) {
  return !(box.left < box.right && box.top < box.bottom);
}

// The least box that holds both, and the part that both hold (empty when
// they do not meet).
Box joined(const Box& a, const Box& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top),
          std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
Box common(const Box& a, const Box& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top),
          std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

std::string number_text(double value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

// For each area the first other area it is involved with (kNone for
// none), and how many in all.
struct Others {
  explicit Others(std::size_t n) : first(n, kNone), count(n, 0) {}
  void add(std::uint32_t i, std::uint32_t j) {
    first[i] = std::min(first[i], j);
    first[j] = std::min(first[j], i);
    ++count[i];
    ++count[j];
  }
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  bool cut_short = false;  // the overlap search gave up
};

// The boxes go into square cells a power of two wide, wide enough that
// there are at most about 4 cells, and 4 places in cells, per box; the
// boxes of each cell are compared with one another, and a pair is counted
// in the cell that holds the top left corner of their common part, so once.
Others find_overlaps(const std::vector<Box>& boxes) {
  const auto n = static_cast<std::uint32_t>(boxes.size());
  Others found(n);
  const double far = std::numeric_limits<double>::infinity();
  Box reach{far, far, -far, -far};
  double there = 0;  // boxes that cover a pixel
  for (const Box& b : boxes) {
    if (!is_empty(b)) reach = joined(reach, b), ++there;
  }
  if (there == 0) return found;
  // A coordinate less the reach's is never below 0, so a conversion is the
  // floor; `last` gives the cell of the last pixel before the coordinate.
  double cell = 1;
  const auto at = [&](double value, double from, bool last = false) {
    const double cells = (value - from) / cell;
    const auto whole = static_cast<std::uint32_t>(cells);
    return last && whole == cells ? whole - 1 : whole;
  };
  const auto columns = [&] { return at(reach.right, reach.left, true) + 1; };
  // Calls `each` with each box and each of its cells, box by box.
  const auto for_cells = [&](auto each) {
    const std::uint32_t width = columns();
    for (std::uint32_t i = 0; i < n; ++i) {
      const Box& b = boxes[i];
      if (is_empty(b)) continue;
      const auto x0 = at(b.left, reach.left);
      const auto x1 = at(b.right, reach.left, true);
      const auto y1 = at(b.bottom, reach.top, true);
      for (auto y = at(b.top, reach.top); y <= y1; ++y) {
        for (auto x = x0; x <= x1; ++x) {
          each(i, y * width + x);
        }
      }
    }
  };
  // Cells and places counted in doubles, which cannot overflow.
  const double most = 4 * there + 1024;
  const auto places = [&] {
    double count = ((reach.right - reach.left) / cell + 1) *
                   ((reach.bottom - reach.top) / cell + 1);
    if (count <= most) {
      count = 0;
      for_cells([&](std::uint32_t, std::uint32_t) { ++count; });
    }
    return count;
  };
  while (places() > most)
    cell *= 2;

  // The boxes of each cell in map order: counted, then placed, which moves
  // each start to the next cell's.
  const std::uint32_t width = columns();
  std::vector<std::uint32_t> starts(
      width * (at(reach.bottom, reach.top, true) + 1) + 1, 0);
  for_cells([&](std::uint32_t, std::uint32_t c) { ++starts[c + 1]; });
  std::partial_sum(starts.begin(), starts.end(), starts.begin());
  std::vector<std::uint32_t> entries(starts.back());
  for_cells(
      [&](std::uint32_t i, std::uint32_t c) { entries[starts[c]++] = i; });
  std::size_t comparisons = 0;
  for (std::uint32_t c = 0, from = 0; c + 1 < starts.size();
       from = starts[c++]) {
    for (std::uint32_t e = from; e < starts[c]; ++e) {
      for (std::uint32_t f = from; f < e; ++f) {
        if (++comparisons > kMaxOverlapComparisons) {
          found.cut_short = true;
          return found;
        }
        const Box both = common(boxes[entries[f]], boxes[entries[e]]);
        if (!is_empty(both) &&
            at(both.top, reach.top) * width + at(both.left, reach.left) == c) {
          found.add(entries[f], entries[e]);
        }
      }
    }
  }
  return found;
}

// The commonest colour of a grid of at most 16384 of the pixels, as
// common as it is among all of them in any picture with a background.
std::uint32_t commonest_colour(const web::Pixels& pixels) {
  int step = 1;
  while (std::int64_t{pixels.width / step} * (pixels.height / step) > 1 << 14)
    ++step;
  std::unordered_map<std::uint32_t, int> counts;
  for (int y = 0; y < pixels.height; y += step) {
    for (int x = 0; x < pixels.width; x += step) {
      std::uint32_t colour;
      std::memcpy(&colour, pixels.at(x, y), 4);
      ++counts[colour];
    }
  }
  return std::max_element(counts.begin(), counts.end(),
                          [](auto a, auto b) { return a.second < b.second; })
      ->first;
}

// Whether every pixel of `box`, which lies within the image, is near the
// colour `blank`; false for a box that covers no pixel.
bool is_blank(const Box& box, const web::Pixels& pixels, std::uint32_t blank) {
  if (is_empty(box)) return false;
  const auto x0 = static_cast<int>(std::floor(box.left));
  const auto x1 = static_cast<int>(std::ceil(box.right));
  const auto y0 = static_cast<int>(std::floor(box.top));
  const auto y1 = static_cast<int>(std::ceil(box.bottom));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      std::uint32_t colour;
      std::memcpy(&colour, pixels.at(x, y), 4);
      for (int shift = 0; colour != blank && shift < 32; shift += 8) {
        const int apart = static_cast<int>(colour >> shift & 0xFF) -
                          static_cast<int>(blank >> shift & 0xFF);
        if (std::abs(apart) > kBlankTolerance) return false;
      }
    }
  }
  return true;
}

// Which areas' links name one page, through a table of area numbers by
// the hash of their link's normal form (open addressing, at least twice as
// many places as areas): a node-based hash map of the library took as
// long as all the other checks together, waiting on memory.
Others find_shared_links(std::span<const web::MapArea> areas) {
  const std::size_t n = areas.size();
  std::vector<std::size_t> hash(n);
  std::vector<std::uint32_t> table(std::bit_ceil(2 * n + 1), kNone);
  std::vector<std::uint32_t> page(n), members(n, 0), second(n, kNone);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::string normal = web::normal_link(areas[i].href);
    hash[i] = std::hash<std::string>{}(normal);
    std::size_t slot = hash[i] & (table.size() - 1);
    while (table[slot] != kNone &&
           (hash[table[slot]] != hash[i] ||
            web::normal_link(areas[table[slot]].href) != normal)) {
      slot = (slot + 1) & (table.size() - 1);
    }
    if (table[slot] == kNone) table[slot] = i;
    page[i] = table[slot];  // the first area of its page
    if (members[page[i]]++ == 1) second[page[i]] = i;
  }
  Others shared(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (members[page[i]] < 2) continue;
    shared.first[i] = page[i] == i ? second[i] : page[i];
    shared.count[i] = members[page[i]] - 1;
  }
  return shared;
}

}  // namespace

CheckResult check_areas(std::span<const web::MapArea> areas,
                        std::optional<ImageSize> size,
                        const web::Pixels* pixels) {
  // Where a click on each area can land: within the image, if any.
  const double far = std::numeric_limits<double>::infinity();
  const Box image = size ? Box{0, 0, static_cast<double>(size->width),
                               static_cast<double>(size->height)}
                         : Box{-far, -far, far, far};
  std::vector<Box> boxes;
  boxes.reserve(areas.size());
  for (const web::MapArea& a : areas) {
    boxes.push_back(common(ordered(a), image));
  }
  const Others overlaps = find_overlaps(boxes);
  const std::uint32_t blank = pixels ? commonest_colour(*pixels) : 0;
  const Others links = find_shared_links(areas);

  CheckResult result;
  result.overlaps_cut_short = overlaps.cut_short;
  const auto add = [&](ProblemKind kind, std::size_t i, std::size_t other = 0,
                       std::size_t others = 0) {
    result.problems.push_back({kind, i, other, others});
  };
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const web::MapArea& a = areas[i];
    const Box whole = ordered(a);
    if (size && (whole.right <= 0 || whole.bottom <= 0 ||
                 whole.left >= image.right || whole.top >= image.bottom)) {
      add(ProblemKind::kOutside, i);
    } else if (size && joined(whole, image) != image) {
      add(ProblemKind::kPartlyOutside, i);
    }
    if (pixels && is_blank(boxes[i], *pixels, blank))
      add(ProblemKind::kBlank, i);
    if (a.right < a.left || a.bottom < a.top) {
      add(ProblemKind::kInverted, i);
    } else if (a.right == a.left || a.bottom == a.top) {
      add(ProblemKind::kNoArea, i);
    }
    if (!web::is_site_link(a.href)) add(ProblemKind::kNotSitePage, i);
    if (links.count[i] > 0) {
      add(ProblemKind::kSharedLink, i, links.first[i], links.count[i]);
    }
    if (overlaps.count[i] > 0) {
      add(ProblemKind::kOverlap, i, overlaps.first[i], overlaps.count[i]);
    }
  }
  return result;
}

std::string describe_problem(const Problem& problem,
                             std::span<const web::MapArea> areas,
                             std::optional<ImageSize> size) {
  const web::MapArea& a = areas[problem.area];
  const std::string image = size ? " (" + std::to_string(size->width) + " x " +
                                       std::to_string(size->height) + ")"
                                 : "";
  const auto other = [&] {
    const web::MapArea& o = areas[problem.other];
    std::string text = "line " + std::to_string(o.number) + " (" + o.alt + ")";
    if (problem.others > 1) {
      text += " and " + std::to_string(problem.others - 1) +
              (problem.others == 2 ? " other" : " others");
    }
    return text;
  };
  switch (problem.kind) {
    case ProblemKind::kOutside:
      return "outside the image" + image;
    case ProblemKind::kPartlyOutside:
      return "partly outside the image" + image;
    case ProblemKind::kBlank:
      return "on blank image";
    case ProblemKind::kNoArea:
      return a.right == a.left ? "no area (right = left)"
                               : "no area (bottom = top)";
    case ProblemKind::kInverted:
      return std::string("inverted (") +
             (a.right < a.left ? "right < left" : "") +
             (a.right < a.left && a.bottom < a.top ? ", " : "") +
             (a.bottom < a.top ? "bottom < top" : "") + ")";
    case ProblemKind::kNotSitePage:
      return "not a page of the site: " + a.href;
    case ProblemKind::kSharedLink:
      return "same link " + a.href + " as " + other();
    case ProblemKind::kOverlap:
      return "overlaps " + other();
  }
  return "";
}

std::optional<std::string> reach_hint(std::span<const web::MapArea> areas,
                                      ImageSize size) {
  if (areas.empty()) return std::nullopt;
  Box reach = ordered(areas.front());
  for (const web::MapArea& a : areas) {
    reach = joined(reach, ordered(a));
  }
  const auto width = static_cast<double>(size.width);
  const auto height = static_cast<double>(size.height);
  const Box far{-width / 10, -height / 10, width * 1.1, height * 1.1};
  if (reach.right >= width * 2 / 3 && reach.bottom >= height * 2 / 3 &&
      joined(reach, far) == far) {
    return std::nullopt;
  }
  const auto span = [](double from, double to) {
    return number_text(from) + "-" + number_text(to);
  };
  return "hint: the areas reach x " + span(reach.left, reach.right) +
         " and y " + span(reach.top, reach.bottom) + " of this " +
         std::to_string(size.width) + " x " + std::to_string(size.height) +
         " image; was tovriga's width or height answer for another image?";
}

}  // namespace mapview
