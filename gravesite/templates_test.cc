/*
 * Tests Templates with its built-in files and with temporary folders that play the site keeper's.
 * The tests write files into a Folder, construct Templates from its path and compare rendered
 * pages, or expect the constructor to throw. Construction is where files are read, so each file
 * has to be put in place before it.
 */
#include "gravesite/templates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "gravesite/page_values.h"

namespace gravesite {
namespace {

using kainjow::mustache::data;

// A temporary directory that lives as long as the object and goes with all it holds.
class Folder {
 public:
  Folder() {
    std::string pattern = testing::TempDir() + "templates-XXXXXX";
    // mkdtemp() replaces the XXXXXX in place, so the path is final only after this call.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~Folder() {
    // With an error_code a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  void put(const std::string& name, const std::string& text) const {
    // The temporary stream is closed at the end of the statement, so the file is complete when
    // Templates reads it.
    std::ofstream(path_ + "/" + name, std::ios::binary) << text;
  }
  const std::string& path() const {
    return path_;
  }

 private:
  std::string path_;
};

std::string rendered(Templates& t, PageKind kind, const data& values) {
  std::string out;
  t.render(kind, values, out);
  return out;
}

TEST(Templates, BuiltInPagesEscapeEveryValue) {
  Templates t(std::nullopt);
  const Site site{"<b>\"Graves\"</b> & co", "gravesite"};
  const std::string page =
      rendered(t, PageKind::kIndex, index_values(site, {}));
  EXPECT_NE(std::string::npos,
            page.find("<title>&lt;b&gt;&quot;Graves&quot;&lt;/b&gt; &amp; co"
                      "</title>"));
  // Searches the whole page, so the raw title may not slip through outside <title> either.
  EXPECT_EQ(std::string::npos, page.find("<b>"));
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">"));
  EXPECT_NE(std::string::npos, t.stylesheet().find("body {"));
}

TEST(Templates, TheKeepersOwnReplaceTheirBuiltInOnes) {
  Folder folder;
  // Two braces escape the value and three do not, so "A<1>" comes out once as "A&lt;1&gt;" and
  // once unchanged.
  folder.put("grave.html", "<p>{{grave.alt}}</p>{{{grave.alt}}}\n");
  folder.put("style.css", "p { color: red }\n");
  Templates t(folder.path());
  data values;
  data grave;
  grave.set("alt", "A<1>");
  values.set("grave", grave);
  EXPECT_EQ("<p>A&lt;1&gt;</p>A<1>\n", rendered(t, PageKind::kGrave, values));
  EXPECT_EQ("p { color: red }\n", t.stylesheet());
  EXPECT_TRUE(rendered(t, PageKind::kIndex, values)
                  .starts_with("<!DOCTYPE html>"));  // still the built-in
}

TEST(Templates, ATemplateThatDoesNotParseNamesItsFile) {
  Folder folder;
  // The section is opened and never closed, which the constructor finds before anything is
  // rendered.
  folder.put("area.html", "{{#areas}}<p>\n");
  try {
    Templates t(folder.path());
    FAIL() << "no error";
  } catch (const SiteError& error) {
    EXPECT_EQ(folder.path() + "/area.html", error.file);
    EXPECT_NE(std::string::npos, error.why.find("areas")) << error.why;
  }
}

TEST(Templates, AnUnreadableFolderIsAnError) {
  Folder folder;
  // The two bad paths fail at different checks: "/x" exists but is a regular file, while "/none"
  // already fails in stat().
  folder.put("x", "");
  EXPECT_THROW(Templates(folder.path() + "/x"), SiteError);  // not a folder
  EXPECT_THROW(Templates(folder.path() + "/none"), SiteError);
  // A folder that does not hold a template leaves the built-in one.
  EXPECT_NO_THROW(Templates(folder.path()));
}

}  // namespace
}  // namespace gravesite
