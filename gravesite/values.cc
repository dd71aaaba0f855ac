#include "gravesite/values.h"

#include <utility>

namespace gravesite {

void Values::put_list(const std::string& name, std::size_t count, Make make) {
  // The placeholders are bools: a list item that holds nothing on the heap.
  Data list(Data::type::list);
  for (std::size_t i = 0; i < count; ++i)
    list.push_back(Data(false));
  root_[name] = std::move(list);
  // The list's items stay where they are from here on: the object keeps
  // the list behind a pointer, which moving the values moves as it is.
  const Data* first = root_.get(name)->list_value().data();
  lists_.push_back({first, count, std::move(make)});
}

std::optional<Values::Data> Values::made(const Data* item) const {
  const std::less<const Data*> before;
  for (const List& list : lists_) {
    if (!before(item, list.first) && before(item, list.first + list.count)) {
      return list.make(static_cast<std::size_t>(item - list.first));
    }
  }
  return std::nullopt;
}

}  // namespace gravesite
