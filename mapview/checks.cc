#include "mapview/checks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <queue>
#include <set>
#include <unordered_map>
#include <utility>
#include <variant>

#include "absl/container/flat_hash_map.h"
#include "drawing/plane.h"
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

// The least box that holds `from` and every area.
Box reach_of(std::span<const web::MapArea> areas, Box from) {
  for (const web::MapArea& a : areas)
    from = joined(from, ordered(a));
  return from;
}

// The vertices of each polygon area, as points; empty for a rectangle.
using Shape = std::vector<drawing::Point>;
std::vector<Shape> shapes_of(std::span<const web::MapArea> areas) {
  std::vector<Shape> shapes(areas.size());
  for (std::size_t i = 0; i < areas.size(); ++i) {
    if (!web::is_polygon(areas[i])) continue;
    const std::vector<double> c = web::polygon_of(areas[i]);
    for (std::size_t k = 0; k + 1 < c.size(); k += 2) {
      shapes[i].push_back({c[k], c[k + 1]});
    }
  }
  return shapes;
}

// Whether the pixel at column x and row y lies in an area, by its centre;
// every pixel of its box for a rectangle. A centre on a polygon's edge
// counts with `edges`.
bool holds(const Shape& shape, int x, int y, bool edges) {
  if (shape.empty()) return true;
  const drawing::Side side = drawing::side_of({x + 0.5, y + 0.5}, shape);
  return side == drawing::Side::kInside ||
         (edges && side == drawing::Side::kOnEdge);
}

// Boxes shared by more pixels than this are taken to overlap uncounted: a
// map without an image may hold polygons of any size.
constexpr double kMostCountedPixels = 1 << 22;

// The pixels of `box` (within the image) that both areas hold inside,
// counted up to `enough`: polygons that share an edge share no pixel.
int shared_pixels(const Box& box, const Shape& a, const Shape& b, int enough) {
  if ((box.right - box.left) * (box.bottom - box.top) > kMostCountedPixels)
    return enough;
  const auto x0 = static_cast<int>(std::floor(box.left));
  const auto x1 = static_cast<int>(std::ceil(box.right));
  const auto y0 = static_cast<int>(std::floor(box.top));
  const auto y1 = static_cast<int>(std::ceil(box.bottom));
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (holds(a, x, y, false) && holds(b, x, y, false) && ++count >= enough)
        return count;
    }
  }
  return count;
}

// The number of distinct vertices of a polygon, up to 3.
std::size_t distinct_vertices(const Shape& shape) {
  std::vector<drawing::Point> seen;
  for (const drawing::Point& p : shape) {
    if (std::none_of(seen.begin(), seen.end(), [&](const drawing::Point& q) {
          return q.x == p.x && q.y == p.y;
        })) {
      seen.push_back(p);
      if (seen.size() == 3) break;
    }
  }
  return seen.size();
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

// A sweep over the boxes sorted by their left edge. The boxes that the
// sweep has reached and not yet passed (their right edge beyond the left
// edge of the box at hand) are kept ordered by their top edge; of those, a
// box can meet only the ones whose top lies less than the tallest box's
// height above its own top and above its bottom. So areas side by side or
// in columns cost a few comparisons each, and each pair is found once.
// Where a polygon is one of the two, the boxes meeting is not enough: the
// two must share more than one pixel inside them both.
Others find_overlaps(std::span<const web::MapArea> areas,
                     const std::vector<Shape>& shapes, const Box& image) {
  const auto n = static_cast<std::uint32_t>(areas.size());
  std::vector<Box> boxes(n);
  std::vector<std::uint32_t> order;
  for (std::uint32_t i = 0; i < n; ++i) {
    boxes[i] = common(ordered(areas[i]), image);
    if (!is_empty(boxes[i])) order.push_back(i);
  }
  std::ranges::stable_sort(order, {},
                           [&](std::uint32_t i) { return boxes[i].left; });
  using Entry = std::pair<double, std::uint32_t>;  // an edge and a box
  std::set<Entry> by_top;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> by_right;
  double tallest = 0;
  Others found(n);
  std::size_t comparisons = 0;
  for (const std::uint32_t i : order) {
    const Box& box = boxes[i];
    for (; !by_right.empty() && by_right.top().first <= box.left;
         by_right.pop()) {
      const std::uint32_t passed = by_right.top().second;
      by_top.erase({boxes[passed].top, passed});
    }
    tallest = std::max(tallest, box.bottom - box.top);
    for (auto at = by_top.lower_bound({box.top - tallest, 0});
         at != by_top.end() && at->first < box.bottom; ++at) {
      if (++comparisons > kMaxOverlapComparisons) {
        found.cut_short = true;
        return found;
      }
      const std::uint32_t j = at->second;
      if (boxes[j].bottom > box.top &&
          ((shapes[i].empty() && shapes[j].empty()) ||
           shared_pixels(common(box, boxes[j]), shapes[i], shapes[j], 2) >=
               2)) {
        found.add(j, i);
      }
    }
    by_top.insert({box.top, i});
    by_right.push({box.right, i});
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
  return std::ranges::max_element(counts, {}, [](auto c) { return c.second; })
      ->first;
}

// Whether every pixel of `box`, which lies within the image, that `shape`
// holds is near the colour `blank`; false when it holds no pixel.
bool is_blank(const Box& box, const Shape& shape, const web::Pixels& pixels,
              std::uint32_t blank) {
  if (is_empty(box)) return false;
  bool any = false;
  const auto x0 = static_cast<int>(std::floor(box.left));
  const auto x1 = static_cast<int>(std::ceil(box.right));
  const auto y0 = static_cast<int>(std::floor(box.top));
  const auto y1 = static_cast<int>(std::ceil(box.bottom));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (!holds(shape, x, y, true)) continue;
      any = true;
      std::uint32_t colour;
      std::memcpy(&colour, pixels.at(x, y), 4);
      for (int shift = 0; colour != blank && shift < 32; shift += 8) {
        const int apart = static_cast<int>(colour >> shift & 0xFF) -
                          static_cast<int>(blank >> shift & 0xFF);
        if (std::abs(apart) > kBlankTolerance) return false;
      }
    }
  }
  return any;
}

// The page each area's link opens; nothing for a link refused.
std::vector<std::optional<std::string>> pages_of(const web::MapFile& map) {
  std::vector<std::optional<std::string>> pages;
  pages.reserve(map.areas.size());
  for (const web::MapArea& a : map.areas) {
    auto linked = web::page_of_link(a.href);
    if (auto* page = std::get_if<web::LinkedPage>(&linked)) {
      pages.emplace_back(std::move(page->file));
    } else {
      pages.emplace_back();
    }
  }
  return pages;
}

// Which areas' links open one page: each area finds the first area of its
// page, which counts the others and keeps the second until the others take
// its count.
Others find_shared_links(const std::vector<std::optional<std::string>>& pages) {
  const auto n = static_cast<std::uint32_t>(pages.size());
  absl::flat_hash_map<std::string_view, std::uint32_t> firsts(n);
  Others shared(n);
  std::vector<std::uint32_t> page(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (!pages[i]) {
      page[i] = i;
      continue;
    }
    const std::uint32_t first = page[i] =
        firsts.try_emplace(*pages[i], i).first->second;
    if (first != i && shared.count[first]++ == 0) shared.first[first] = i;
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    if (page[i] == i) continue;
    shared.first[i] = page[i];
    shared.count[i] = shared.count[page[i]];
  }
  return shared;
}

}  // namespace

CheckResult check_areas(const web::MapFile& map,
                        std::optional<web::ImageSize> size,
                        const web::Pixels* pixels) {
  const std::span<const web::MapArea> areas = map.areas;
  // Where a click on each area can land: within the image, if any.
  const double far = std::numeric_limits<double>::infinity();
  const Box image = size ? Box{0, 0, static_cast<double>(size->width),
                               static_cast<double>(size->height)}
                         : Box{-far, -far, far, far};
  const std::vector<Shape> shapes = shapes_of(areas);
  const Others overlaps = find_overlaps(areas, shapes, image);
  const std::uint32_t blank = pixels ? commonest_colour(*pixels) : 0;
  const std::vector<std::optional<std::string>> pages = pages_of(map);
  const Others links = find_shared_links(pages);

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
    if (pixels && is_blank(common(whole, image), shapes[i], *pixels, blank))
      add(ProblemKind::kBlank, i);
    if (!shapes[i].empty() || web::is_polygon(a)) {
      if (distinct_vertices(shapes[i]) < 3) add(ProblemKind::kNoArea, i);
    } else if (a.right < a.left || a.bottom < a.top) {
      add(ProblemKind::kInverted, i);
    } else if (a.right == a.left || a.bottom == a.top) {
      add(ProblemKind::kNoArea, i);
    }
    if (!pages[i]) add(ProblemKind::kNotSitePage, i);
    if (links.count[i] > 0) {
      add(ProblemKind::kSharedLink, i, links.first[i], links.count[i]);
    }
    if (overlaps.count[i] > 0) {
      add(ProblemKind::kOverlap, i, overlaps.first[i], overlaps.count[i]);
    }
  }
  return result;
}

std::string describe_problem(const Problem& problem, const web::MapFile& map,
                             std::optional<web::ImageSize> size) {
  const web::MapArea& a = map.areas[problem.area];
  const std::string href(a.href);
  const std::string image = size ? " (" + std::to_string(size->width) + " x " +
                                       std::to_string(size->height) + ")"
                                 : "";
  const auto other = [&] {
    const web::MapArea& o = map.areas[problem.other];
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
      if (web::is_polygon(a)) return "no area (fewer than 3 distinct vertices)";
      return a.right == a.left ? "no area (right = left)"
                               : "no area (bottom = top)";
    case ProblemKind::kInverted:
      return std::string("inverted (") +
             (a.right < a.left ? "right < left" : "") +
             (a.right < a.left && a.bottom < a.top ? ", " : "") +
             (a.bottom < a.top ? "bottom < top" : "") + ")";
    case ProblemKind::kNotSitePage:
      return "not a page of the site: " + href;
    case ProblemKind::kSharedLink:
      return "same link " + href + " as " + other();
    case ProblemKind::kOverlap:
      return "overlaps " + other();
  }
  return "";
}

std::optional<std::string> reach_hint(std::span<const web::MapArea> areas,
                                      web::ImageSize size) {
  if (areas.empty()) return std::nullopt;
  const Box reach = reach_of(areas, ordered(areas.front()));
  const auto width = static_cast<double>(size.width);
  const auto height = static_cast<double>(size.height);
  const Box far{-width / 10, -height / 10, width * 1.1, height * 1.1};
  if (reach.right >= width * 2 / 3 && reach.bottom >= height * 2 / 3 &&
      joined(reach, far) == far) {
    return std::nullopt;
  }
  const auto span = [](double from, double to) {
    char text[64];
    char* end = std::to_chars(text, text + 32, from).ptr;
    *end++ = '-';
    return std::string(text, std::to_chars(end, text + 64, to).ptr);
  };
  return "hint: the areas reach x " + span(reach.left, reach.right) +
         " and y " + span(reach.top, reach.bottom) + " of this " +
         std::to_string(size.width) + " x " + std::to_string(size.height) +
         " image; was tovriga's width or height answer for another image?";
}

}  // namespace mapview
