#include "mapview/page.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "mapview/map_line.h"

namespace mapview {
namespace {

// The outline colour is one no drawing uses, so the outlines stand out
// and the browser tests can find them in a screenshot.
constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)";

constexpr std::string_view kStyle = R"(</title>
<style>
body{font:14px/20px sans-serif;margin:16px;color:#222;background:#fff;display:flex;flex-direction:column}
header{order:-1;margin-bottom:12px}
h1{font-size:18px;line-height:24px;margin:0 0 4px}
p.summary{margin:0}
ul.problems{margin:6px 0 0;padding-left:20px;color:#a30000;max-height:14em;overflow:auto}
.view{display:flex;flex-wrap:wrap;gap:16px;align-items:flex-start}
.stage{position:relative;flex:none;line-height:0;outline:1px solid #bbb}
.stage img{display:block}
.stage.blank{background:#f6f6f6}
#overlay{position:absolute;left:0;top:0;overflow:visible;pointer-events:none}
#shapes path{fill:none;stroke:#ff00d4;stroke-width:1;shape-rendering:crispEdges}
#shapes path.bad{stroke:#ff8c00;stroke-dasharray:3 2}
#shapes path.hot{fill:rgba(255,0,212,.28);stroke:#000;stroke-dasharray:none}
#captions text{font:8px monospace;fill:#9c0082}
.list{flex:1 1 380px;max-height:85vh;overflow:auto;border:1px solid #ddd}
table{border-collapse:collapse;font-size:13px;width:100%}
th{position:sticky;top:0;background:#eee}
th,td{padding:1px 6px;text-align:left;white-space:nowrap;border-bottom:1px solid #eee}
td:first-child{text-align:right;color:#777}
td:last-child{color:#a30000;white-space:normal}
tr.hot td{background:#ffd2f6}
</style>
</head>
<body>
)";

// The outlines and the table are made here from the map's own area
// elements, so the page carries each area once, in its map line; the
// problems come from the list above the picture.
constexpr std::string_view kScript = R"(<script>
(() => {
  "use strict";
  const map = document.getElementById("areas");
  const areas = Array.from(map.areas);
  const group = document.getElementById("shapes");
  const body = document.getElementById("rows");
  const list = document.querySelector(".list");
  const esc = (s) => s.replace(/[&<>"']/g, (c) => "&#" + c.charCodeAt(0) + ";");

  const problems = new Map();
  const skipped = new Set();
  for (const item of document.querySelectorAll("ul.problems li")) {
    if (item.dataset.area === undefined) {
      skipped.add(Number(item.dataset.line));
      continue;
    }
    const i = Number(item.dataset.area);
    if (!problems.has(i)) problems.set(i, []);
    problems.get(i).push(item.lastElementChild.textContent);
  }
  const boxes = [];
  let paths = "", rows = "", line = 1;
  areas.forEach((a, i) => {
    while (skipped.has(line)) line++;
    const c = a.coords.split(",").map(Number);
    const l = Math.min(c[0], c[2]), t = Math.min(c[1], c[3]);
    const r = Math.max(c[0], c[2]), b = Math.max(c[1], c[3]);
    boxes.push([l, t, r, b]);
    const w = r - l + 1, h = b - t + 1;
    const found = problems.get(i) || [];
    // A 1-pixel frame on the pixels right around the rectangle.
    paths += "<path" + (found.length ? ' class="bad"' : "") + ' d="M' +
        (l - 0.5) + " " + (t - 0.5) + "h" + w + "v" + h + "h" + -w + 'z"/>';
    rows += "<tr><td>" + line + "<td>" + esc(a.alt) + "<td>" +
        esc(a.getAttribute("href")) + "<td>" + esc(a.coords) + "<td>" +
        esc(found.join("; "));
    line++;
  });
  group.innerHTML = paths;
  body.innerHTML = rows;
  const shapes = group.children;
  const index = new Map(areas.map((a, i) => [a, i]));

  let hot = -1;
  function show(i, scroll) {
    if (hot >= 0) {
      shapes[hot].classList.remove("hot");
      body.rows[hot].classList.remove("hot");
    }
    hot = i;
    if (i < 0) return;
    shapes[i].classList.add("hot");
    body.rows[i].classList.add("hot");
    if (scroll) {
      const row = body.rows[i];
      const top = row.offsetTop, bottom = top + row.offsetHeight;
      if (top < list.scrollTop + 24 || bottom > list.scrollTop + list.clientHeight) {
        list.scrollTop = top - list.clientHeight / 2;
      }
    }
  }
  // The alt text as the tooltip of each area, where the pointer is.
  for (const a of areas) if (!a.title) a.title = a.alt;
  map.addEventListener("mouseover", (e) => {
    const i = index.get(e.target);
    if (i !== undefined) show(i, true);
  });
  map.addEventListener("mouseout", (e) => { if (index.has(e.target)) show(-1); });
  body.addEventListener("mouseover", (e) => {
    const row = e.target.closest("tr");
    if (row) show(row.sectionRowIndex, false);
  });
  body.addEventListener("mouseleave", () => show(-1));

  // Captions: the alt text under its rectangle, where it covers no
  // rectangle and no other caption and stays on the picture. Only for maps
  // small enough to be read that way.
  if (areas.length > 2000) return;
  const svg = document.getElementById("overlay");
  const width = svg.width.baseVal.value, height = svg.height.baseVal.value;
  const placed = [];
  const meets = (x, l, t, r, b) => x[0] < r && l < x[2] && x[1] < b && t < x[3];
  const captions = document.getElementById("captions");
  areas.forEach((a, i) => {
    const text = a.alt;
    if (!text) return;
    const l = boxes[i][0], t = boxes[i][3] + 2;
    const r = l + text.length * 4.8, b = t + 8;
    if (l < 0 || t < 0 || r > width || b > height) return;
    if (boxes.some((x) => meets(x, l, t, r, b))) return;
    if (placed.some((x) => meets(x, l, t, r, b))) return;
    placed.push([l, t, r, b]);
    const caption = document.createElementNS("http://www.w3.org/2000/svg", "text");
    caption.setAttribute("x", l);
    caption.setAttribute("y", b - 1);
    caption.setAttribute("textLength", r - l);
    caption.setAttribute("lengthAdjust", "spacingAndGlyphs");
    caption.textContent = text;
    captions.appendChild(caption);
  });
})();
</script>
</body>
</html>
)";

constexpr char kBase64[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void add_number(std::string& out, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// Encodes `count` bytes (a multiple of 3, or the last bytes) into `to`.
std::size_t encode(const unsigned char* from, std::size_t count, char* to) {
  char* const start = to;
  std::size_t i = 0;
  for (; i + 3 <= count; i += 3) {
    const std::uint32_t v = std::uint32_t{from[i]} << 16 |
                            std::uint32_t{from[i + 1]} << 8 | from[i + 2];
    to[0] = kBase64[v >> 18];
    to[1] = kBase64[(v >> 12) & 63];
    to[2] = kBase64[(v >> 6) & 63];
    to[3] = kBase64[v & 63];
    to += 4;
  }
  if (i < count) {
    const std::uint32_t v =
        std::uint32_t{from[i]} << 16 |
        (i + 1 < count ? std::uint32_t{from[i + 1]} << 8 : 0u);
    to[0] = kBase64[v >> 18];
    to[1] = kBase64[(v >> 12) & 63];
    to[2] = i + 1 < count ? kBase64[(v >> 6) & 63] : '=';
    to[3] = '=';
    to += 4;
  }
  return static_cast<std::size_t>(to - start);
}

// Copies the image file in as base64, a block at a time, so memory does not
// grow with the image.
bool write_image_data(PageWriter& out, int fd, int& read_error) {
  constexpr std::size_t kBlock = 3 * 64 * 1024;
  auto block = std::make_unique_for_overwrite<unsigned char[]>(kBlock);
  std::size_t held = 0;
  for (;;) {
    const ssize_t got = ::read(fd, block.get() + held, kBlock - held);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      read_error = errno;
      return false;
    }
    held += static_cast<std::size_t>(got);
    if (got == 0 || held == kBlock) {
      const std::size_t whole = got == 0 ? held : held - held % 3;
      char* const to = out.reserve(whole / 3 * 4 + 4);
      out.commit(encode(block.get(), whole, to));
      std::memmove(block.get(), block.get() + whole, held - whole);
      held -= whole;
      if (got == 0) return true;
    }
  }
}

}  // namespace

// ---- PageWriter -------------------------------------------------------------

PageWriter::PageWriter(int fd)
    : fd_(fd), buffer_(std::make_unique_for_overwrite<char[]>(kBufferBytes)) {}

void PageWriter::write(std::string_view bytes) {
  while (!bytes.empty()) {
    if (held_ == kBufferBytes && !flush()) return;
    const std::size_t n = std::min(bytes.size(), kBufferBytes - held_);
    std::memcpy(buffer_.get() + held_, bytes.data(), n);
    held_ += n;
    bytes.remove_prefix(n);
  }
}

char* PageWriter::reserve(std::size_t count) {
  if (kBufferBytes - held_ < count) (void)flush();
  return buffer_.get() + held_;
}

bool PageWriter::flush() {
  std::size_t done = 0;
  while (error_ == 0 && done < held_) {
    const ssize_t n = ::write(fd_, buffer_.get() + done, held_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = errno;
    if (n == 0) error_ = ENOSPC;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  held_ = 0;  // given up either way, so nothing is written twice
  return error_ == 0;
}

// ---- The page ---------------------------------------------------------------

void append_html(std::string& out, std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const char* reference = nullptr;
    switch (byte) {
      case '&':
        reference = "&amp;";
        break;
      case '<':
        reference = "&lt;";
        break;
      case '>':
        reference = "&gt;";
        break;
      case '"':
        reference = "&quot;";
        break;
      case '\'':
        reference = "&#39;";
        break;
      default:
        if ((byte < 32 && byte != '\t' && byte != '\n' && byte != '\r') ||
            byte == 127) {
          reference = "&#xFFFD;";
        }
    }
    if (reference == nullptr) continue;
    out.append(text.substr(run, i - run));
    out += reference;
    run = i + 1;
  }
  out.append(text.substr(run));
}

ImageSize blank_canvas(std::span<const Area> areas) {
  constexpr std::int64_t kMargin = 20;
  double width = 0;
  double height = 0;
  for (const Area& a : areas) {
    width = std::max({width, a.left, a.right});
    height = std::max({height, a.top, a.bottom});
  }
  const auto fit = [](double reach) {
    const double size = std::min(reach, static_cast<double>(kMaxCanvas));
    return std::min(static_cast<std::int64_t>(std::ceil(size)) + kMargin,
                    kMaxCanvas);
  };
  return {std::max<std::int64_t>(fit(width), 200),
          std::max<std::int64_t>(fit(height), 100)};
}

bool write_picture(PageWriter& out, const PageContent& page, int& read_error) {
  const ImageSize size = page.size;
  std::string text;
  out.write(kHead);
  text = "mapview: ";
  append_html(text, page.map_name);
  out.write(text);
  out.write(kStyle);

  text = "<div class=\"view\">\n<div class=\"stage";
  if (!page.image) text += " blank";
  text += "\" style=\"width:";
  add_number(text, size.width);
  text += "px;height:";
  add_number(text, size.height);
  text += "px\">\n<img";
  std::string dimensions = " width=\"";
  add_number(dimensions, size.width);
  dimensions += "\" height=\"";
  add_number(dimensions, size.height);
  dimensions += "\"";
  if (page.image && !page.image->link.empty()) {
    text += " src=\"";
    append_html(text, page.image->link);
    text += "\"";
    out.write(text);
  } else if (page.image) {
    text += " src=\"data:";
    text += media_type(page.image->info.type);
    text += ";base64,";
    out.write(text);
    if (!write_image_data(out, page.image->fd, read_error)) return false;
    out.write("\"");
  } else {
    // A blank picture of one transparent pixel, drawn as large as the
    // canvas, carries the map as the image would.
    text +=
        " src=\"data:image/gif;base64,"
        "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7\"";
    out.write(text);
  }
  text = dimensions;
  text += " usemap=\"#areas\" alt=\"";
  append_html(text, page.image ? page.image->name : "blank canvas");
  text += "\">\n<svg id=\"overlay\"";
  text += dimensions;
  text +=
      " aria-hidden=\"true\"><g id=\"shapes\"></g><g id=\"captions\"></g>"
      "</svg>\n</div>\n";
  out.write(text);
  return true;
}

void write_map_element(PageWriter& out, std::string_view map,
                       const std::vector<std::size_t>& skipped) {
  out.write("<map name=\"areas\" id=\"areas\">\n");
  auto next_skipped = skipped.begin();
  std::size_t number = 1;
  std::size_t next = 0;
  while (const std::optional<CutLine> cut = cut_line(map, next)) {
    next = cut->next;
    if (next_skipped != skipped.end() && *next_skipped == number++) {
      ++next_skipped;
      continue;
    }
    const std::string_view line = cut->line;
    if (line.size() + 1 <= PageWriter::kBufferBytes) {
      char* const to = out.reserve(line.size() + 1);
      std::memcpy(to, line.data(), line.size());
      to[line.size()] = '\n';
      out.commit(line.size() + 1);
    } else {
      out.write(line);
      out.write("\n");
    }
  }
  out.write("</map>\n");
}

void write_summary(PageWriter& out, const PageContent& page) {
  std::string text;
  out.write(
      "<div class=\"list\">\n<table>\n<thead><tr><th>line</th>"
      "<th>alt</th><th>link</th><th>rectangle</th><th>problems</th></tr>"
      "</thead>\n<tbody id=\"rows\"></tbody>\n</table>\n</div>\n</div>\n");

  text = "<header>\n<h1>";
  append_html(text, page.map_name);
  text += "</h1>\n";
  for (const std::string& line : page.summary) {
    text += "<p class=\"summary\">";
    append_html(text, line);
    text += "</p>\n";
  }
  out.write(text);
  if (!page.problems.empty()) {
    out.write("<ul class=\"problems\">\n");
    for (const ProblemLine& p : page.problems) {
      text = "<li data-line=\"";
      add_number(text, static_cast<std::int64_t>(p.line));
      if (p.area != kNoArea) {
        text += "\" data-area=\"";
        add_number(text, static_cast<std::int64_t>(p.area));
      }
      text += "\">";
      append_html(text, p.prefix);
      text += "<span>";
      append_html(text, p.text);
      text += "</span></li>\n";
      out.write(text);
    }
    out.write("</ul>\n");
  }
  out.write(
      "<noscript><p>The outlines and the table of areas are drawn by the "
      "page's script; the areas themselves work without it.</p></noscript>\n"
      "</header>\n");
  out.write(kScript);
}

}  // namespace mapview
