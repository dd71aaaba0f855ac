/*
 * Turns a map link into the file, url and identifier of a page, and checks whether that page can
 * stand beside the pages already taken. Which links get a page is decided by web::page_of_link,
 * for one link alone; unmakeable_page needs the taken pages and the room that page_path_room
 * computes from the root.
 */
#include "gravesite/site_links.h"

#include <climits>
#include <cstddef>
#include <utility>

#include "web/links.h"

namespace gravesite {

std::variant<SitePage, std::string> page_of_link(std::string_view href) {
  auto linked = web::page_of_link(href);
  if (auto* refused = std::get_if<web::RefusedLink>(&linked)) {
    return std::move(refused->why);
  }
  SitePage page;
  page.file = std::move(std::get<web::LinkedPage>(linked).file);
  const std::string_view name =
      std::string_view(page.file).substr(page.file.rfind('/') + 1);
  // Only the last extension goes, so "d.x.htm" gives "d.x"; a dot at the start begins none, so
  // ".htm" stays whole.
  const std::size_t dot = name.rfind('.');
  page.identifier = std::string(
      dot == 0 || dot == std::string::npos ? name : name.substr(0, dot));
  // Made from the decoded path, so "b/%41%62.htm" and "b/Ab.htm" get the same url.
  page.url = url_of(page.file);
  return page;
}

std::optional<std::string> unmakeable_page(const PageFiles& taken,
                                           std::string_view file,
                                           std::size_t room) {
  const std::string kCannot = "names no file that can be made: ";
  if (file.size() > room) {
    return kCannot + "its path has " + std::to_string(file.size()) +
           " bytes, more than the " + std::to_string(room) +
           " the site's folder leaves";
  }
  for (std::size_t slash = file.find('/'); slash != std::string_view::npos;
       slash = file.find('/', slash + 1)) {
    const std::string_view folder = file.substr(0, slash);
    if (taken.contains(folder)) {
      return kCannot + std::string(folder) + " is a page, not a folder";
    }
  }
  // The pages inside `file` as a folder follow "FILE/" in byte order.
  const std::string inside = std::string(file) + "/";
  const auto next = taken.lower_bound(inside);
  // Searching from `file` without the slash could stop at "b-x", which sorts between "b" and
  // "b/bb001.htm".
  if (next != taken.end() && next->first.starts_with(inside)) {
    return kCannot + "it is the folder of the page " + next->first;
  }
  return std::nullopt;
}

std::size_t page_path_room(std::string_view root) {
  constexpr std::size_t kPathMax = PATH_MAX;  // with its NUL
  const std::size_t used = root.size() + 2;
  // Compared first because the unsigned subtraction would wrap for a long root.
  return used < kPathMax ? kPathMax - used : 0;
}

std::string url_of(std::string_view file) {
  return web::link_of_path(file);
}

}  // namespace gravesite
