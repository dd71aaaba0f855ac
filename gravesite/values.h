// gravesite/values.h: the values a page's template is rendered with.
//
// A Mustache data object whose lists that grow with the data (a grave's
// register rows, an area's map lines and graves, the search rows) are made
// one item at a time: such a list holds a placeholder for each item, and
// the render makes the item as it enters it and drops it as it leaves
// (gravesite/templates.h). The page of a grave with a million register
// rows then holds the values of one row at a time, not of a million.
#pragma once
#include <cstddef>
#include <functional>
#include <kainjow/mustache.hpp>
#include <optional>
#include <string>
#include <vector>

namespace gravesite {

class Values {
 public:
  using Data = kainjow::mustache::data;
  using Make = std::function<Data(std::size_t)>;

  Values() = default;
  // Values whose lists are all made already. Implicit, so that a plain
  // data object is rendered as it stands.
  Values(Data root) : root_(std::move(root)) {}

  // Moved, never copied: the placeholders are known by their addresses,
  // which a move keeps and a copy would not.
  Values(Values&&) = default;
  Values& operator=(Values&&) = default;
  Values(const Values&) = delete;
  Values& operator=(const Values&) = delete;

  [[nodiscard]] Data& root() {
    return root_;
  }
  [[nodiscard]] const Data& root() const {
    return root_;
  }

  // Sets `name` of the root object to a list of `count` items, the i-th
  // made by make(i) when the render enters it. What `make` refers to must
  // outlive every render of these values.
  void put_list(const std::string& name, std::size_t count, Make make);

  // The item that `item` stands for, made, when it is a placeholder of a
  // list of put_list; nothing otherwise.
  [[nodiscard]] std::optional<Data> made(const Data* item) const;

 private:
  struct List {
    const Data* first;
    std::size_t count;
    Make make;
  };
  Data root_;
  std::vector<List> lists_;
};

}  // namespace gravesite
