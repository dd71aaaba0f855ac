/*
 * Exercises page templates end to end: parsing their text, loading a keeper's files over the
 * built-in ones, and rendering them with values made whole or one item at a time. Tests that need
 * files write them into a temporary directory first and only then construct Templates, because the
 * constructor is where a bad file or folder is reported. Tests of parsing and limits skip the disk
 * and pass text straight to parse_template, then to render_template with a string as sink.
 * Failures arrive as SiteError, whose file and why are compared with the expected place and
 * reason.
 */
#include "gravesite/templates.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gravesite/page_values.h"

namespace gravesite {
namespace {

using kainjow::mustache::data;

// Owns one uniquely named directory for the length of a test; the destructor removes it with all
// its contents, whatever the test put there.
class Folder {
 public:
  Folder() {
    // mkdtemp overwrites the six X in place, so the pattern has to be a writable string, and path_
    // can take it only after the call.
    std::string pattern = testing::TempDir() + "templates-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    // The error_code form reports a failed removal without throwing, since an exception leaving a
    // destructor would end the test program.
    std::filesystem::remove_all(path_, ignored);
  }
  void put(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of this statement, so the whole text is on disk when
    // put returns. Binary mode keeps the bytes as given, which the size tests count on.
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
  // Looks through the whole page, not just the title: one place that put the name in unescaped
  // would leave a raw tag.
  EXPECT_EQ(std::string::npos, page.find("<b>"));
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">"));
  EXPECT_NE(std::string::npos, t.stylesheet().find("body {"));
}

TEST(Templates, TheKeepersOwnReplaceTheirBuiltInOnes) {
  Folder folder;
  // Double braces escape and triple braces do not, so the one value A<1> must come out in both
  // forms.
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

// A value in a keeper's template stays text wherever it is put: in an
// element, and between double or single quotes of an attribute.
TEST(Templates, AValueCannotLeaveItsQuotes) {
  Folder folder;
  folder.put("grave.html",
             "<input title='{{grave.alt}}'><a title=\"{{grave.alt}}\">"
             "{{grave.alt}}</a>");
  Templates t(folder.path());
  data grave;
  // Holds both kinds of quote, so each of the two attributes meets the one that would end it if it
  // were left as it is.
  grave.set("alt", "x' autofocus onfocus='window.__pwn=1\" <b>");
  data values;
  values.set("grave", grave);
  const std::string kValue =
      "x&#39; autofocus onfocus=&#39;window.__pwn=1&quot; &lt;b&gt;";
  EXPECT_EQ("<input title='" + kValue + "'><a title=\"" + kValue + "\">" +
                kValue + "</a>",
            rendered(t, PageKind::kGrave, values));
}

// Each template that does not parse names its line; every one refused for
// its tags is one the Mustache library refuses too, so the check before it
// leaves the library nothing to find.
TEST(ParseTemplate, ATemplateThatDoesNotParseNamesItsLine) {
  std::string deep;
  std::string sixteen_thousand;
  for (int i = 0; i < 65; ++i)
    deep += "{{#a}}\n";
  for (int i = 0; i < 16000; ++i)
    sixteen_thousand += "{{#a}}";
  const struct {
    std::string text;
    int line;
    const char* why;
    // False for the partial and the two deep texts, which parse_template refuses by rules of its
    // own; the library is not asked about those.
    bool library_refuses;
  } kRows[] = {
      {"a\n{{#areas}}<p>\n",          2,  "the section \"areas\" is not closed", true },
      {"\n{{/x}}",                    2,  "the end of section \"x\" closes no",  true },
      {"{{#a}}\n\n{{/b}}",            1,  "\"a\" is closed by the end of \"b\"", true },
      {"x\n\n{{name",                 3,  "the tag \"{{\" is not closed",        true },
      {"{{{a}}",                      1,  "the tag \"{{\" is not closed",        true },
      {"{{=<% %>=}}\n<%#a%>\n{{/a}}", 2,  "the section \"a\" is not closed",
       true                                                                           },
      {"{{= x =}}",                   1,  "\"= x =\" sets no delimiters",        true },
      {"{{=a= b=}}",                  1,  "sets no delimiters",                  true },
      {"\n\n{{> header }}",           3,  "the partial \"header\": a page",      false},
      {deep,                          65, "sections nested deeper than 64",      false},
      {sixteen_thousand,              1,  "sections nested deeper than 64",      false},
  };
  for (const auto& r : kRows) {
    try {
      (void)parse_template("t.html", r.text);
      // Cut to 40 bytes because the longest row is 96000 bytes of tags.
      ADD_FAILURE() << "no error: " << r.text.substr(0, 40);
    } catch (const SiteError& error) {
      EXPECT_EQ("t.html:" + std::to_string(r.line), error.file) << r.why;
      EXPECT_NE(std::string::npos, error.why.find(r.why)) << error.why;
    }
    if (r.library_refuses) {
      EXPECT_FALSE(kainjow::mustache::mustache(r.text).is_valid()) << r.why;
    }
  }
  // Each pass wraps the text in one more section, giving exactly 64 levels, the deepest that is
  // still accepted.
  std::string nested;
  for (int i = 0; i < 64; ++i)
    nested = "{{#a}}" + nested + "{{/a}}";
  // Text that only looks like tags must pass: a comment ends at its first closing braces, so the
  // section named in it never opens, and while the delimiters are <% and %> the end of b is plain
  // text.
  for (const std::string& text :
       {nested, std::string("{{{a}}} {{& a}} {{! {{#x}} }}"),
        std::string("{{=<% %>=}}<%#a%>{{/b}}<%/a%><%={{ }}=%>{{#c}}{{/c}}"),
        std::string("{{ # a }}{{/a }}{{^b}}{{/b}}"), std::string("}}{")}) {
    EXPECT_NO_THROW((void)parse_template("t.html", text)) << text;
    EXPECT_TRUE(kainjow::mustache::mustache(text).is_valid()) << text;
  }
}

// A file that is no regular file, or is too large, is refused before a
// byte is read from it: a FIFO with no writer would block the run for
// good, and /dev/zero never ends.
TEST(Templates, OnlyARegularFileOfAtMostOneMebibyte) {
  Folder folder;
  const std::string grave = folder.path() + "/grave.html";
  const struct {
    const char* what;
    // Run only when its row's turn comes, since all rows create their entry at the same path.
    std::function<void()> make;
    const char* why;
  } kRows[] = {
      {"FIFO",              [&] { ASSERT_EQ(0, ::mkfifo(grave.c_str(), 0600)); },
       "not a regular file"},
      {"link to /dev/zero",
       [&] { std::filesystem::create_symlink("/dev/zero", grave); },
       "not a regular file"},
      {"folder",            [&] { std::filesystem::create_directory(grave); },
       "not a regular file"},
      {"1 MiB and a byte",
       [&] { folder.put("grave.html", std::string((1 << 20) + 1, 'x')); },
       "larger than 1 MiB" },
  };
  for (const auto& r : kRows) {
    // Clears what the row before left, as mkfifo, the link and the folder need the name free. A
    // link is removed itself, not followed, and a missing entry is no error.
    std::filesystem::remove_all(grave);
    r.make();
    try {
      Templates t(folder.path());
      ADD_FAILURE() << r.what << ": no error";
    } catch (const SiteError& error) {
      EXPECT_EQ(grave, error.file) << r.what;
      EXPECT_TRUE(error.why.starts_with(r.why)) << r.what << ": " << error.why;
    }
  }
  std::filesystem::remove_all(grave);
  // Exactly 1048576 bytes, the largest size accepted; the last row above was one byte more.
  folder.put("grave.html", std::string(1 << 20, 'x'));
  EXPECT_NO_THROW(Templates(folder.path()));
}

// A list entered again inside one of its own items would multiply the
// work by its length at each level; lookups past the limit stop too.
TEST(RenderTemplate, SectionsThatMultiplyStop) {
  data item;
  item.set("v", "x");
  kainjow::mustache::list items(3, item);
  data values;
  values.set("items", items);
  // Equal items under a second name: one list may be nested in the other, giving 3 x 3 = 9 items,
  // while a list nested in itself is refused.
  values.set("others", items);
  const auto render = [&](const std::string& text, std::uint64_t lookups) {
    kainjow::mustache::mustache page = parse_template("t.html", text);
    std::string out;
    TextOut sink(out);
    render_template(page, "t.html", values, sink, lookups);
    return out;
  };
  EXPECT_EQ("xxx", render("{{#items}}{{v}}{{/items}}", kMaxLookups));
  EXPECT_EQ("xxxxxxxxx",
            render("{{#items}}{{#others}}{{v}}{{/others}}{{/items}}", 100));
  // Given the full number of lookups, so that the repeated list is what stops the render and not
  // the limit.
  try {
    (void)render("{{#items}}{{#items}}{{v}}{{/items}}{{/items}}", kMaxLookups);
    ADD_FAILURE() << "no error";
  } catch (const SiteError& error) {
    EXPECT_EQ("t.html", error.file);
    EXPECT_EQ(
        "the section \"items\" repeats its list inside an item of that list",
        error.why);
  }
  // The template that gave nine items within 100 lookups runs out at 20.
  EXPECT_THROW(
      (void)render("{{#items}}{{#others}}{{v}}{{/others}}{{/items}}", 20),
      SiteError);
}

// Each item of a list made one at a time is made as the render enters it,
// and the page is what the same values made whole give.
TEST(RenderTemplate, ListsMadeOneItemAtATime) {
  // Declared before the values because the maker below refers to it and must not outlive it.
  std::vector<std::size_t> made;
  Values values;
  values.root().set("title", "T");
  values.put_list("rows", 3, [&made](std::size_t i) {
    made.push_back(i);
    data row;
    row.set("v", std::to_string(i));
    return row;
  });
  values.put_list("none", 0, [](std::size_t) { return data(); });
  const auto render = [&](const std::string& text) {
    kainjow::mustache::mustache page = parse_template("t.html", text);
    std::string out;
    TextOut sink(out);
    render_template(page, "t.html", values, sink);
    return out;
  };
  // A row has no title of its own, so the name is found in the root object. The inverted section
  // of rows stays silent because placeholders already make the list non-empty.
  EXPECT_EQ("T:[0 T][1 T][2 T] none.",
            render("{{title}}:{{#rows}}[{{v}} {{title}}]{{/rows}}"
                   "{{^rows}}no rows{{/rows}} {{^none}}none{{/none}}."));
  // Each index once and in order shows that the inverted section made no item. Checked before the
  // next render, which could add more.
  EXPECT_EQ((std::vector<std::size_t>{0, 1, 2}), made);
  EXPECT_THROW((void)render("{{#rows}}{{#rows}}{{v}}{{/rows}}{{/rows}}"),
               SiteError);
}

TEST(UnknownTemplateFiles, EveryNameNoPageTakes) {
  Folder folder;
  for (const char* name :
       {"grave.html", "style.css", "grave.htm", "notes.txt", "Index.html"}) {
    folder.put(name, "");
  }
  std::filesystem::create_directory(folder.path() + "/old");
  EXPECT_EQ(
      (std::vector<std::string>{"Index.html", "grave.htm", "notes.txt", "old"}),
      unknown_template_files(folder.path()));
  EXPECT_THROW((void)unknown_template_files(folder.path() + "/none"),
               SiteError);
}

TEST(Templates, AnUnreadableFolderIsAnError) {
  Folder folder;
  // Serves twice: as a path that is no folder, and at the end as the only entry of a folder
  // without templates.
  folder.put("x", "");
  EXPECT_THROW(Templates(folder.path() + "/x"), SiteError);  // not a folder
  EXPECT_THROW(Templates(folder.path() + "/none"), SiteError);
  // A folder that does not hold a template leaves the built-in one.
  EXPECT_NO_THROW(Templates(folder.path()));
}

}  // namespace
}  // namespace gravesite
