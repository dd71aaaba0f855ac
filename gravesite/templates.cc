#include "gravesite/templates.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

#include "common/diagnostic.h"
#include "gravesite/page_text.h"
#include "web/whole_file.h"

namespace gravesite {
namespace {

using kainjow::mustache::data;

// Must list the kinds in the order of the enum, because the constructor appends in this order and
// render() indexes by the enumerator's value.
constexpr PageKind kKinds[] = {PageKind::kIndex, PageKind::kArea,
                               PageKind::kGrave, PageKind::kSearch,
                               PageKind::kSearchRows};

// An unknown name gives an empty view, which the caller cannot tell from an empty built-in file.
std::string_view builtin(std::string_view name) {
  for (std::size_t i = 0; i < kBuiltinFileCount; ++i) {
    if (kBuiltinFiles[i].name == name) return kBuiltinFiles[i].text;
  }
  return {};
}

// The template file at `path`, or nothing when there is none. It is opened
// without blocking and checked before a byte is read: a FIFO would block
// the run, and a device such as /dev/zero never ends.
std::optional<std::string> read_template_file(const std::string& path) {
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return std::nullopt;
  if (fd < 0) throw SiteError{path, common::describe_errno(errno)};
  struct stat info {};
  std::string why;
  std::string bytes;
  if (::fstat(fd, &info) != 0) {
    why = common::describe_errno(errno);
  } else if (!S_ISREG(info.st_mode)) {
    why = "not a regular file: a template must be one";
  } else if (static_cast<std::uint64_t>(info.st_size) > kMaxTemplateBytes) {
    why = "larger than 1 MiB: too large for a template";
  } else if (const int error =
                 web::read_whole_file(fd, kMaxTemplateBytes, bytes);
             error != 0) {
    // EFBIG: the file grew past the limit while it was read.
    why = error == EFBIG ? "larger than 1 MiB: too large for a template"
                         : common::describe_errno(error);
  }
  ::close(fd);
  if (!why.empty()) throw SiteError{path, why};
  return bytes;
}

// The bytes a Mustache parser takes for blanks around a tag's contents
// (isspace in the C locale).
bool is_blank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back()))
    text.remove_suffix(1);
  return text;
}

// The delimiters of "=BEGIN END=" (the tag's trimmed contents) into
// `begin` and `end`; false when it names none: each must be one or more
// bytes, neither holding a blank or "=".
bool read_delimiters(std::string_view contents, std::string& begin,
                     std::string& end) {
  if (contents.size() < 5 || contents.back() != '=') return false;
  const std::string_view inner =
      trimmed(contents.substr(1, contents.size() - 2));
  const std::size_t space = inner.find(' ');
  if (space == std::string_view::npos) return false;
  const std::string_view first = inner.substr(0, space);
  const std::string_view second =
      inner.substr(inner.find_first_not_of(' ', space));
  const auto usable = [](std::string_view delimiter) {
    return std::ranges::none_of(delimiter,
                                [](char c) { return c == '=' || is_blank(c); });
  };
  if (!usable(first) || !usable(second)) return false;
  begin = first;
  end = second;
  return true;
}

// A template that does not parse, at the tag at byte `at` of `text`.
[[noreturn]] void refuse(const std::string& source, std::string_view text,
                         std::size_t at, const std::string& why) {
  const auto line =
      1 + std::count(text.begin(),
                     text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  throw SiteError{source + ":" + std::to_string(line), why};
}

// Checks `text` tag by tag as the Mustache library reads it (the same
// delimiters, triple braces and delimiter changes), so that the library
// is handed only templates it parses, nested at most kMaxNesting deep:
// its parse and render recurse once per level, and each section keeps a
// copy of its inner text.
void check_template(const std::string& source, std::string_view text) {
  struct Open {
    std::string_view name;
    std::size_t at;
  };
  std::vector<Open> open;
  std::string begin = "{{";
  std::string end = "}}";
  bool braces = true;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.compare(at, begin.size(), begin) != 0) {
      ++at;
      continue;
    }
    const std::size_t tag = at;
    std::size_t contents = tag + begin.size();
    const bool triple =
        braces && contents < text.size() && text[contents] == begin.front();
    const std::string_view close = triple ? "}}}" : std::string_view(end);
    if (triple) ++contents;
    const std::size_t closed = text.find(close, contents);
    if (closed == std::string_view::npos) {
      refuse(source, text, tag,
             "the tag " + common::quoted_text(begin) + " is not closed");
    }
    at = closed + close.size();
    const std::string_view inside =
        trimmed(text.substr(contents, closed - contents));
    if (!inside.empty() && inside.front() == '=') {
      if (!read_delimiters(inside, begin, end)) {
        refuse(source, text, tag,
               "the delimiter tag " + common::quoted_text(inside) +
                   " sets no delimiters");
      }
      braces = begin == "{{" && end == "}}";
      continue;
    }
    if (triple || inside.empty()) continue;
    const char kind = inside.front();
    const std::string_view name = trimmed(inside.substr(1));
    if (kind == '>') {
      refuse(source, text, tag,
             "the partial " + common::quoted_text(name) +
                 ": a page template takes no partials");
    }
    if (kind == '#' || kind == '^') {
      if (open.size() == kMaxNesting) {
        refuse(source, text, tag,
               "sections nested deeper than " + std::to_string(kMaxNesting));
      }
      open.push_back({name, tag});
    } else if (kind == '/') {
      if (open.empty()) {
        refuse(source, text, tag,
               "the end of section " + common::quoted_text(name) +
                   " closes no section");
      }
      if (open.back().name != name) {
        refuse(source, text, open.back().at,
               "the section " + common::quoted_text(open.back().name) +
                   " is closed by the end of " + common::quoted_text(name));
      }
      open.pop_back();
    }
  }
  if (!open.empty()) {
    refuse(source, text, open.back().at,
           "the section " + common::quoted_text(open.back().name) +
               " is not closed");
  }
}

// The values a page looks up, counted, and a list refused that is
// entered again inside one of its own items: {{#graves}}{{#graves}}
// nested 64 deep would take the number of graves to the 64th power. An
// item of a list that Values makes one at a time is made as it is entered
// and dropped as it is left.
class CountedContext : public kainjow::mustache::context<std::string> {
 public:
  struct Stop {
    std::string why;
  };

  CountedContext(const Values& values, std::uint64_t limit)
      : context(&values.root()),
        values_(&values),
        entered_{&values.root()},
        made_(1),
        limit_(limit) {}

  void push(const data* item) override {
    count();
    entered_.push_back(item);
    std::optional<data> made = values_->made(item);
    made_.push_back(made ? std::make_unique<data>(std::move(*made)) : nullptr);
    context::push(made_.back() ? made_.back().get() : item);
  }

  void pop() override {
    context::pop();
    made_.pop_back();
    entered_.pop_back();
  }

  const data* get(const std::string& name) const override {
    count();
    const data* found = context::get(name);
    if (found != nullptr && found->is_non_empty_list()) {
      const std::vector<data>& items = found->list_value();
      const std::less<const data*> before;
      for (const data* entered : entered_) {
        if (!before(entered, items.data()) &&
            before(entered, items.data() + items.size())) {
          throw Stop{"the section " + common::quoted_text(name) +
                     " repeats its list inside an item of that list"};
        }
      }
    }
    return found;
  }

  const data* get_partial(const std::string&) const override {
    return nullptr;
  }

 private:
  void count() const {
    if (++lookups_ > limit_) {
      throw Stop{"more than " + std::to_string(limit_) +
                 " values looked up for one page: sections nested over "
                 "lists that multiply"};
    }
  }

  const Values* values_;
  std::vector<const data*> entered_;         // as the lists hold them
  std::vector<std::unique_ptr<data>> made_;  // by entered_, or null
  std::uint64_t limit_;
  mutable std::uint64_t lookups_ = 0;
};

// What the library writes a page to.
struct PageSink {
  PageOut* out;
  PageSink& operator<<(const std::string& text) {
    out->append(text);
    return *this;
  }
};

}  // namespace

std::string_view template_name(PageKind kind) {
  switch (kind) {
    case PageKind::kIndex:
      return "index.html";
    case PageKind::kArea:
      return "area.html";
    case PageKind::kGrave:
      return "grave.html";
    case PageKind::kSearch:
      return "search.html";
    case PageKind::kSearchRows:
      return "search-rows.html";
  }
  return {};
}

kainjow::mustache::mustache parse_template(const std::string& source,
                                           const std::string& text) {
  check_template(source, text);
  kainjow::mustache::mustache page(text);
  // The check above refuses whatever the library would; its own message
  // gives a byte offset and stays a fallback.
  if (!page.is_valid()) throw SiteError{source, page.error_message()};
  page.set_custom_escape(escape_for_page);
  return page;
}

void render_template(kainjow::mustache::mustache& page,
                     const std::string& source, const Values& values,
                     PageOut& out, std::uint64_t lookups) {
  CountedContext context(values, lookups);
  PageSink sink{&out};
  try {
    page.render(context, sink);
  } catch (const CountedContext::Stop& stop) {
    throw SiteError{source, stop.why};
  }
  if (!page.is_valid()) throw SiteError{source, page.error_message()};
}

std::vector<std::string> unknown_template_files(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  for (; !error && entries != std::filesystem::directory_iterator();
       entries.increment(error)) {
    std::string name = entries->path().filename().string();
    const bool known = name == kStylesheetName ||
                       std::ranges::any_of(kKinds, [&](PageKind kind) {
                         return template_name(kind) == name;
                       });
    if (!known) names.push_back(std::move(name));
  }
  if (error) throw SiteError{folder, common::describe_errno(error.value())};
  std::ranges::sort(names);
  return names;
}

Templates::Templates(const std::optional<std::string>& folder) {
  // A folder that is missing would leave every built-in template in place
  // without a word.
  struct stat info {};
  if (folder && ::stat(folder->c_str(), &info) != 0) {
    throw SiteError{*folder, common::describe_errno(errno)};
  }
  if (folder && !S_ISDIR(info.st_mode)) {
    throw SiteError{*folder, common::describe_errno(ENOTDIR)};
  }
  const auto load = [&](std::string_view name, std::string& source) {
    if (folder) {
      source = *folder + "/" + std::string(name);
      if (std::optional<std::string> own = read_template_file(source))
        return *own;
    }
    source = "the built-in " + std::string(name);
    return std::string(builtin(name));
  };
  for (const PageKind kind : kKinds) {
    std::string& source = sources_.emplace_back();
    const std::string text = load(template_name(kind), source);
    pages_.push_back(parse_template(source, text));
  }
  std::string ignored;
  stylesheet_ = load(kStylesheetName, ignored);
}

void Templates::render(PageKind kind, const Values& values, PageOut& out) {
  const auto at = static_cast<std::size_t>(kind);
  render_template(pages_[at], sources_[at], values, out);
}

}  // namespace gravesite
