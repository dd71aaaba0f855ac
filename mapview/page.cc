/*
 * Builds an HTML page out of fixed text and four generated parts: the title, the summary, the
 * picture and the map element. write_page calls the writers in the order in which the page reads,
 * and they all send their text to the same output file. The outlines and the table are not written
 * as markup: the script at the end makes them in the browser from the ids, the problem list and
 * the data attributes written here, so a change to one of these names has to be made on both
 * sides. An area is known throughout by its index in page.map.areas.
 */
#include "mapview/page.h"

#include "absl/strings/escaping.h"
#include "common/html.h"
#include "web/canvas.h"

namespace mapview {
namespace {

// The outline colour is one no drawing uses, so the outlines stand out
// and the browser tests can find them in a screenshot.
constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>
body{font:14px/20px sans-serif;margin:16px;color:#222;background:#fff}
header{margin-bottom:12px} h1{font-size:18px;line-height:24px;margin:0 0 4px} p.summary{margin:0}
ul.problems{margin:6px 0 0;padding-left:20px;color:#a30000;max-height:14em;overflow:auto}
.view{display:flex;flex-wrap:wrap;gap:16px;align-items:flex-start}
.stage{position:relative;flex:none;line-height:0;outline:1px solid #bbb} .stage img{display:block} .stage.blank{background:#f6f6f6}
#overlay{position:absolute;left:0;top:0;overflow:visible;pointer-events:none}
#shapes path{fill:none;stroke:#ff00d4;stroke-width:1;shape-rendering:crispEdges} #shapes path.bad{stroke:#ff8c00;stroke-dasharray:3 2}
#shapes path.hot{fill:rgba(255,0,212,.28);stroke:#000;stroke-dasharray:none} #captions text{font:8px monospace;fill:#9c0082}
.list{position:relative;flex:1 1 380px;max-height:85vh;overflow:auto;border:1px solid #ddd}
table{border-collapse:collapse;font-size:13px;width:100%} th{position:sticky;top:0;background:#eee}
th,td{padding:1px 6px;text-align:left;white-space:nowrap;border-bottom:1px solid #eee}
td:first-child{text-align:right;color:#777} td:last-child{color:#a30000;white-space:normal} tr.hot td{background:#ffd2f6}
</style>
)";

// The table, and the script that fills it and draws the outlines from the
// map's own area elements, so the page carries each area once, in its map
// line; the problems come from the list above the picture.
constexpr std::string_view kScript = R"(<div class="list"><table>
<thead><tr><th>line</th><th>alt</th><th>link</th><th>coords</th><th>problems</th></tr></thead>
<tbody id="rows"></tbody></table></div>
</div>
<script>
(() => {
  "use strict";
  const map = document.getElementById("areas");
  const areas = Array.from(map.areas);
  const group = document.getElementById("shapes");
  const body = document.getElementById("rows");
  const esc = (s) => s.replace(/[&<>"']/g, (c) => "&#" + c.charCodeAt(0) + ";");
  const problems = new Map();
  for (const item of document.querySelectorAll("ul.problems li[data-area]")) {
    const i = Number(item.dataset.area);
    (problems.get(i) ?? problems.set(i, []).get(i)).push(item.lastElementChild.textContent);
  }
  // The areas' line numbers come as runs "first-last".
  const lines = [];
  for (const run of map.dataset.lines.split(" ").filter(Boolean)) {
    const [first, last] = run.split("-").map(Number);
    for (let n = first; n <= last; n++) lines.push(n);
  }
  const boxes = [];
  let paths = "", rows = "";
  areas.forEach((a, i) => {
    const c = a.coords.split(",").map(Number);
    const poly = a.shape === "poly";
    const xs = poly ? c.filter((_, k) => k % 2 === 0) : [c[0], c[2]];
    const ys = poly ? c.filter((_, k) => k % 2 === 1) : [c[1], c[3]];
    const [l, t, r, b] = [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
    boxes.push([l, t, r, b]);
    const w = r - l + 1, h = b - t + 1;
    const found = problems.get(i) || [];
    // A 1-pixel frame on the pixels right around the rectangle; a polygon
    // drawn through its vertices, the edges of its pixels.
    paths += "<path" + (found.length ? ' class="bad"' : "") + ' d="M' +
        (poly ? xs.map((x, k) => x + " " + ys[k]).join("L") + "z" :
                (l - 0.5) + " " + (t - 0.5) + "h" + w + "v" + h + "h" + -w + "z") + '"/>';
    // An area that leads nowhere keeps its link as data-href.
    rows += "<tr><td>" + lines[i] + "<td>" + esc(a.alt) + "<td>" +
        esc(a.getAttribute("href") ?? a.dataset.href) + "<td>" +
        esc(a.coords) + "<td>" + esc(found.join("; "));
  });
  group.innerHTML = paths;
  body.innerHTML = rows;
  const shapes = group.children;
  const index = new Map(areas.map((a, i) => [a, i]));
  let hot = -1;
  function show(i, scroll) {
    for (const [k, on] of [[hot, false], [i, true]]) {
      if (k >= 0) for (const e of [shapes[k], body.rows[k]]) e.classList.toggle("hot", on);
    }
    hot = i;
    // The list alone scrolls to a row out of its sight, not the page.
    const row = body.rows[i], list = body.closest(".list"), top = row?.offsetTop;
    if (scroll && row && (top < list.scrollTop + 24 || top + row.offsetHeight >
        list.scrollTop + list.clientHeight)) list.scrollTop = top - list.clientHeight / 2;
  }
  // The alt text as the tooltip of each area, where the pointer is.
  for (const a of areas) if (!a.title) a.title = a.alt;
  map.addEventListener("mouseover", (e) => index.has(e.target) && show(index.get(e.target), true));
  map.addEventListener("mouseout", (e) => index.has(e.target) && show(-1));
  body.addEventListener("mouseover", (e) => {
    if (e.target.closest("tr")) show(e.target.closest("tr").sectionRowIndex, false);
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
  let captions = "";
  areas.forEach((a, i) => {
    const l = boxes[i][0], t = boxes[i][3] + 2;
    const r = l + a.alt.length * 4.8, b = t + 8;
    if (!a.alt || l < 0 || t < 0 || r > width || b > height) return;
    if ([boxes, placed].some((list) => list.some((x) => meets(x, l, t, r, b)))) return;
    placed.push([l, t, r, b]);
    captions += '<text x="' + l + '" y="' + (b - 1) + '" textLength="' + (r - l) +
        '" lengthAdjust="spacingAndGlyphs">' + esc(a.alt) + "</text>";
  });
  document.getElementById("captions").innerHTML = captions;
})();
</script>
</body>
</html>
)";

// Appends `text` for HTML text or a quoted attribute value.
void append_html(std::string& out, std::string_view text) {
  // Names, links and summary lines pass through here because a quote, "<" or "&" in them would end
  // an attribute or start a tag. The area lines in write_map do not, as they are markup already.
  common::append_escaped_html(out, text, common::ControlBytes::kReplaced);
}

// Writes `bytes` as base64, in pieces of whole groups of three bytes, so
// that only the last piece is padded.
void write_base64(web::OutputFile& out, std::string_view bytes) {
  // 3 << 14 is 49152 bytes, which become 65536 characters of base64. The size must stay a multiple
  // of three: otherwise a piece before the last would end in "=" padding, and the joined text
  // would no longer be one base64 string.
  constexpr std::size_t kPiece = 3 << 14;
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    const std::string_view piece = bytes.substr(at, kPiece);
    // The call replaces what `text` held, so one buffer serves all the pieces.
    absl::Base64Escape(absl::string_view(piece.data(), piece.size()), &text);
    out.write(text);
  }
}

// Opens two div elements: "stage", which it closes again, and "view", which stays open so that the
// table stands beside the picture; kScript closes that one. The stage gets the size of the picture
// in pixels, and the overlay lies at its top left corner.
void write_picture(web::OutputFile& out, const PageContent& page) {
  const std::string width = std::to_string(page.size.width);
  const std::string height = std::to_string(page.size.height);
  const std::string size = " width=\"" + width + "\" height=\"" + height + "\"";
  std::string text = std::string("<div class=\"view\">\n<div class=\"stage") +
                     (page.picture ? "" : " blank") +
                     "\" style=\"width:" + width + "px;height:" + height +
                     "px\">\n<img";
  // Without an image a picture of one transparent pixel, drawn as large
  // as the canvas, carries the map as the image would.
  const std::string link =
      page.picture ? page.picture->link : std::string(web::kBlankImage);
  text += " src=\"";
  // An empty link means that the image is embedded. That branch reads page.picture, which the
  // blank canvas does not have, so kBlankImage must not be empty.
  if (!link.empty()) {
    append_html(text, link);
  } else {
    // What has been collected goes out first, since write_base64 writes straight to the file and
    // its data has to follow "base64,".
    out.write(text + "data:" +
              std::string(web::media_type(page.picture->type)) + ";base64,");
    write_base64(out, page.picture->bytes);
    // The start of the element is already in the file; without this it would be written a second
    // time with the rest.
    text.clear();
  }
  // The image and the overlay get the same width and height, so one unit of the overlay is one
  // pixel of the map's coordinates and the outlines fall on their areas.
  text += "\"" + size + " usemap=\"#areas\" alt=\"";
  append_html(text, page.picture ? page.picture->name : "blank canvas");
  // Both groups start empty and are filled by the script. The captions come second because SVG
  // paints later elements over earlier ones.
  text += "\">\n<svg id=\"overlay\"" + size +
          " aria-hidden=\"true\"><g id=\"shapes\"></g><g id=\"captions\"></g>"
          "</svg>\n</div>\n";
  out.write(text);
}

// The map element, with the line numbers of its areas as runs.
void write_map(web::OutputFile& out, const PageContent& page) {
  // Begins with the quote that closes the coords value, so the search finds the attribute itself
  // and not the same letters inside a value.
  constexpr std::string_view kHref = "\" href=\"";
  const std::span<const web::MapArea> areas = page.map.areas;
  // One flag for each area, by index, so that the loop below need not search the problems again
  // for every line.
  std::vector<char> nowhere(areas.size(), 0);
  for (const Problem& p : page.checks.problems) {
    if (p.kind == ProblemKind::kNotSitePage) nowhere[p.area] = 1;
  }
  std::string runs;
  for (std::size_t i = 0; i < areas.size();) {
    std::size_t j = i;
    while (j + 1 < areas.size() && areas[j + 1].number == areas[j].number + 1)
      ++j;
    if (!runs.empty()) runs += ' ';
    runs +=
        std::to_string(areas[i].number) + "-" + std::to_string(areas[j].number);
    i = j + 1;
  }
  out.write("<map name=\"areas\" id=\"areas\" data-lines=\"" + runs + "\">\n");
  // The areas must be written in the order of page.map.areas, all of them: the script pairs the
  // n-th area element with the n-th line number and with the problems whose data-area is n.
  for (std::size_t i = 0; i < areas.size(); ++i) {
    // The coords hold no double quote: the first quote ends them.
    const std::string_view line = areas[i].line;
    // A flagged line must contain kHref, as the rest is cut from where it was found. For
    // coords="10,10,590,390" href="b/b1.htm" the first part ends after 390, then comes the new
    // attribute name, and the second part starts at b/b1.htm with its closing quote still to come.
    const std::size_t at = nowhere[i] ? line.find(kHref) : line.size();
    out.write(line.substr(0, at));
    if (nowhere[i]) {
      out.write("\" data-href=\"");
      out.write(line.substr(at + kHref.size()));
    }
    out.write("\n");
  }
  out.write("</map>\n");
}

// The script reads this list to mark the outlines and fill the last column of the table, so the
// list has to stand in the page before the script.
void write_summary(web::OutputFile& out, const PageContent& page) {
  std::string text = "<header>\n<h1>";
  append_html(text, page.map_name);
  text += "</h1>\n";
  for (const std::string& line : page.summary.lines) {
    text += "<p class=\"summary\">";
    append_html(text, line);
    text += "</p>\n";
  }
  if (!page.summary.problems.empty()) text += "<ul class=\"problems\">\n";
  for (const ProblemLine& p : page.summary.problems) {
    // The test is whether there is an index, not whether it is nonzero, so the first area gets
    // data-area="0". An entry without an area is a plain item, which the script passes over.
    text +=
        p.area ? "<li data-area=\"" + std::to_string(*p.area) + "\">" : "<li>";
    append_html(text, p.prefix);
    // The script takes the text of the item's last child element, so the span must stay last and
    // hold the description alone; the prefix with file and line is then not repeated in the table.
    text += "<span>";
    append_html(text, p.text);
    text += "</span></li>\n";
  }
  if (!page.summary.problems.empty()) text += "</ul>\n";
  out.write(text +
            "<noscript><p>The outlines and the table of areas are drawn by the "
            "page's script; the areas themselves work without it.</p>"
            "</noscript>\n</header>\n");
}

}  // namespace

// The order of the calls matters. kHead leaves the head element open for the title, and the script
// runs as soon as the browser reaches it, so the summary, the overlay and the map must already be
// there for it to find.
void write_page(web::OutputFile& out, const PageContent& page) {
  std::string head = std::string(kHead) + "<title>mapview: ";
  append_html(head, page.map_name);
  out.write(head + "</title>\n</head>\n<body>\n");
  write_summary(out, page);
  write_picture(out, page);
  write_map(out, page);
  out.write(kScript);
}

}  // namespace mapview
