#include "gravesite/site_links.h"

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
  const std::size_t dot = name.rfind('.');
  page.identifier = std::string(
      dot == 0 || dot == std::string::npos ? name : name.substr(0, dot));
  page.url = url_of(page.file);
  return page;
}

std::string url_of(std::string_view file) {
  return web::link_of_path(file);
}

}  // namespace gravesite
