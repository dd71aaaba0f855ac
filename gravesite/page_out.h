// gravesite/page_out.h: where a page is rendered to.
#pragma once
#include <string>
#include <string_view>

namespace gravesite {

// Takes a page piece by piece as the render makes it, so that a page as
// large as the register need not be held whole.
class PageOut {
 public:
  virtual ~PageOut() = default;
  virtual void append(std::string_view text) = 0;
};

// A page rendered into a string.
class TextOut : public PageOut {
 public:
  explicit TextOut(std::string& text) : text_(&text) {}
  void append(std::string_view text) override {
    text_->append(text);
  }

 private:
  std::string* text_;
};

}  // namespace gravesite
