/*
 * Tests the style-sheet parser, its table and its tokenizer. A fixture owns one StyleTable, clears
 * it on teardown, and turns its contents into sorted lines of the form "kind name property value",
 * so results compare as plain strings. Case tables feed CSS to ParseStyleSheet and check both the
 * return value and that dump. Other tests cover removal by kind, the script-side setStyle helpers
 * and the token kinds. The last test compares the dump with a Python model, built on tinycss2,
 * that prints the same form.
 */
#include "uikit/orl/text/style_sheet.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace Calyxa::Orl {
namespace {

// The table is cleared in TearDown, before the base teardown runs, so no style outlives its test.
class StyleSheetTest : public Testing::KitTest {
 protected:
  void TearDown() override {
    table_.Clear();
    KitTest::TearDown();
  }
  // Passes the explicit size, so the parse covers exactly the string's bytes through the UTF-8
  // overload.
  bool Parse(const std::string& css) { return ParseStyleSheet(&table_, css.data(), css.size()); }
  const Style* Tag(const char* name) const { return table_.GetStyle(StyleTable::Kind_Tag, name); }
  const Style* Class(const char* name) const { return table_.GetStyle(StyleTable::Kind_Class, name); }

  // The table's properties in the model's form.
  std::string Dump() const {
    // Each present property becomes one line. Color is masked to its low 24 bits, and font size is
    // reported in twips, so "12px" shows as 240.
    std::vector<std::string> lines;
    for (size_t i = 0; i < table_.GetCount(); ++i) {
      const std::string prefix =
          std::to_string(table_.GetKindAt(i)) + " " + std::string(table_.GetNameAt(i).ToCStr()) + " ";
      const TextFormat& t = table_.GetStyleAt(i)->Text;
      const ParagraphFormat& p = table_.GetStyleAt(i)->Paragraph;
      auto add = [&](const char* property, const std::string& value) { lines.push_back(prefix + property + " " + value); };
      if (t.IsPresent(TextFormat::Present_Color)) add("color", std::to_string(t.GetColor() & 0xFFFFFF));
      if (t.IsPresent(TextFormat::Present_FontSize)) add("font-size", std::to_string(t.GetFontSizeTwips()));
      if (t.IsPresent(TextFormat::Present_Bold)) add("font-weight", t.IsBold() ? "1" : "0");
      if (t.IsPresent(TextFormat::Present_Italic)) add("font-style", t.IsItalic() ? "1" : "0");
      if (t.IsPresent(TextFormat::Present_Underline)) add("text-decoration", t.IsUnderline() ? "1" : "0");
      if (t.IsPresent(TextFormat::Present_FontName)) add("font-family", t.GetFontName().ToCStr());
      if (p.IsPresent(ParagraphFormat::Present_Align)) add("text-align", std::to_string(int(p.GetAlignment())));
      if (p.IsPresent(ParagraphFormat::Present_LeftMargin)) add("margin-left", std::to_string(p.GetLeftMargin()));
      if (p.IsPresent(ParagraphFormat::Present_RightMargin)) add("margin-right", std::to_string(p.GetRightMargin()));
      if (p.IsPresent(ParagraphFormat::Present_Leading)) add("leading", std::to_string(p.GetLeading()));
      if (p.IsPresent(ParagraphFormat::Present_Indent)) add("text-indent", std::to_string(p.GetIndent()));
    }
    // Sorting makes the output independent of both table order and property order, so it can match
    // the model's output line for line.
    std::sort(lines.begin(), lines.end());
    std::string out;
    // Lines are joined with newlines and no trailing one; the model's output is trimmed the same
    // way before the comparison.
    for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
  }

  StyleTable table_;
};

// Each case runs on a cleared table. Some traced results: "p{font-size:4000}" is capped at 65535.
// "#F00", a size of zero and a negative size leave no property. "ital" counts as italic and "c" as
// alignment 3. Later declarations of a property win within a block, but a second "p" block leaves
// only the properties set in it. Tag names keep their case, and duplicate selectors make one entry
// each.
TEST_F(StyleSheetTest, RulesAndTheirEffects) {
  struct Case {
    const char* css;
    bool ok;
    const char* dump;
  } cases[] = {
      {"a:hover{color:#FF0000}", true, "0 a:hover color 16711680"},
      {".c, p {font-size:12px}", true, "0 p font-size 240\n1 c font-size 240"},
      {"p{color:#F00}", true, ""},
      {"p{font-size:0}", true, ""},
      {"p{font-size:4000}", true, "0 p font-size 65535"},
      {"p{font-size:-12}", true, ""},
      {"p{color:#000001} / q{color:#000002", true, "0 p color 1"},
      {"p font-size:12", false, ""},
      {"p{font-style:ital;text-align:c}", true, "0 p font-style 1\n0 p text-align 3"},
      {"p{font-style:ITALIC;font-weight:bolder;text-align:j}", true,
       "0 p font-style 1\n0 p font-weight 1\n0 p text-align 2"},
      {"P{color:#000001} p{color:#000002}", true, "0 P color 1\n0 p color 2"},
      {"p{font-size:10} p{color:#000001}", true, "0 p color 1"},
      {"p{font-size:12;font-size:;}", true, "0 p font-size 240"},
      {"p{font-family: \"Times New\", Arial Bold,x}", true, "0 p font-family Times New,Arial,x"},
      {"p{font-family: \"\", Arial}", true, ""},
      {"p{margin-left:-5;margin-right:70000;leading:-3;text-indent:2.5}", true,
       "0 p leading -3\n0 p margin-left 0\n0 p margin-right 65535\n0 p text-indent 2"},
      // Zero is a value: it replaces an earlier one in the block and stands on its own.
      {"p{margin-left:10;margin-left:0;leading:4;leading:0;margin-right:0;text-indent:0}", true,
       "0 p leading 0\n0 p margin-left 0\n0 p margin-right 0\n0 p text-indent 0"},
      {"p /* note */ {color:#000001}", false, "0 p"},
      {"p{font-weight:}", true, ""},
      {"p{font-weight: }", true, ""},
      {"p:{color:#000001}", false, ""},
      {".c, .c, p, .c {font-size:12}", true, "0 p font-size 240\n1 c font-size 240"},
  };
  for (const Case& c : cases) {
    table_.Clear();
    EXPECT_EQ(Parse(c.css), c.ok) << c.css;
    std::string dump = Dump();
    // A selector met before a syntax error stays, empty.
    if (std::string(c.dump) == "0 p") {
      EXPECT_NE(Tag("p"), nullptr) << c.css;
      continue;
    }
    EXPECT_EQ(dump, c.dump) << c.css;
  }
}

// Eighteen malformed sheets each run on a cleared table. Only a clean return is required for them;
// three results are then pinned below.
TEST_F(StyleSheetTest, MalformedSheetsFailWithoutHarm) {
  const char* sheets[] = {"{", "p{", "p{a", "p{a:", "p{a:b", "p{a b}", "}", "p,,q{}", "\"unterminated", "p{color:#",
                          "/* open", "p{x:\"open}", "-1{}", "#abc{}", "p{;}", "p{:}", ".{}", "a:1{}"};
  for (const char* css : sheets) {
    table_.Clear();
    Parse(css);  // the answer varies; what matters is a clean stop
  }
  // "p{;}" and a stray "}" must fail, while an unclosed comment at the end of the text still
  // counts as success.
  EXPECT_FALSE(Parse("p{;}"));
  EXPECT_FALSE(Parse("}"));
  EXPECT_TRUE(Parse("/* open"));
}

// The kind is part of the key: "note" exists as a class, so removing it as a tag fails. The
// char16_t lookup finds the same entries as the byte one.
TEST_F(StyleSheetTest, RemoveAndClear) {
  ASSERT_TRUE(Parse(".note{color:#000001} p{color:#000002} q{color:#000003}"));
  EXPECT_EQ(table_.GetCount(), 3u);
  EXPECT_TRUE(table_.RemoveStyle(StyleTable::Kind_Class, "note"));
  EXPECT_FALSE(table_.RemoveStyle(StyleTable::Kind_Tag, "note"));
  EXPECT_EQ(Class("note"), nullptr);
  ASSERT_NE(Tag("q"), nullptr);
  EXPECT_EQ(Tag("q")->Text.GetColor() & 0xFFFFFF, 3u);
  EXPECT_EQ(table_.GetStyle(StyleTable::Kind_Tag, u"p")->Text.GetColor() & 0xFFFFFF, 2u);
  table_.Clear();
  EXPECT_EQ(table_.GetCount(), 0u);
}

TEST_F(StyleSheetTest, ScriptSetStyleResetsAndRemoves) {
  ASSERT_TRUE(Parse(".note{color:#000001;font-size:10}"));
  // The leading dot selects the class kind. The style is reset before refilling, so the color and
  // size from the parse are gone and only the weight remains.
  EXPECT_TRUE(SetStyleText(&table_, ".note", "font-weight:bold"));
  EXPECT_EQ(Dump(), "1 note font-weight 1");
  // Without a dot the name means a tag style, and none exists.
  EXPECT_FALSE(RemoveNamedStyle(&table_, "note"));
  EXPECT_TRUE(RemoveNamedStyle(&table_, ".note"));
  EXPECT_EQ(table_.GetCount(), 0u);
}

// The expected kinds show that hyphens and digits continue an identifier. A comment yields a
// WhiteSpace token, "-2.5" is one Number, "#0aF" is a Hash, "@" is Other, and the two non-ASCII
// characters form one identifier.
TEST_F(StyleSheetTest, TokenizerKinds) {
  const std::u16string text = u"a-1 \"s\" /*c*/ -2.5 #0aF ,{};: @ \u4e2d\u0661 / x";
  StyleSheetTokenizer tokenizer(text.data(), text.size());
  std::vector<int> kinds;
  for (StyleSheetToken t = tokenizer.Next(); t.TokenKind != StyleSheetToken::End; t = tokenizer.Next()) {
    kinds.push_back(t.TokenKind);
  }
  using T = StyleSheetToken;
  const std::vector<int> expected = {T::Identifier, T::WhiteSpace, T::QuotedString, T::WhiteSpace, T::WhiteSpace,
                                     T::WhiteSpace, T::Number,     T::WhiteSpace,   T::Hash,       T::WhiteSpace,
                                     T::Comma,      T::OpenBrace,  T::CloseBrace,   T::Semicolon,  T::Colon,
                                     T::WhiteSpace, T::Other,      T::WhiteSpace,   T::Identifier, T::WhiteSpace};
  // The list stops before the lone "/": the tokenizer reports End there and keeps doing so, so "
  // x" is never read.
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(tokenizer.Next().TokenKind, StyleSheetToken::End);
}

// tinycss2 reads the same selectors and declarations from well-formed sheets.
TEST_F(StyleSheetTest, AgreesWithTinycss2OnWellFormedSheets) {
  // Needs python3 with tinycss2 and skips otherwise. The css_model.py script from the test data
  // directory prints each sheet in the dump form.
  const Testing::ChildResult probe = Testing::RunChildProcess({Testing::Python3(), "-c", "import tinycss2"});
  if (probe.ExitCode != 0) GTEST_SKIP() << "python3-tinycss2 is not installed";
  const char* sheets[] = {
      "a:hover{color:#FF0000}",
      "p, .c { font-size: 12px; font-weight: bold; text-align: center }",
      ("h1 { font-family: \"Times New Roman\", Arial; color: #00ff80 }\n"
       ".note{font-style:italic;text-decoration:underline;margin-left:10;margin-right:4;leading:3;text-indent:7}"),
      "li{font-weight:normal} li{font-style:normal;text-align:right} /* done */",
  };
  for (const char* css : sheets) {
    table_.Clear();
    ASSERT_TRUE(Parse(css)) << css;
    // Each sheet goes to a fresh file made by mkstemp. Its descriptor is closed and the file is
    // rewritten through a stream.
    char path[] = "/tmp/vistrel_css_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << css;
    const std::string script = std::string(VISTREL_TESTDATA_DIR) + "/css_model.py";
    Testing::ChildResult run = Testing::RunChildProcess({Testing::Python3(), script, path});
    // The file is removed before the exit code is asserted, so a failed run leaves no file behind.
    std::remove(path);
    ASSERT_EQ(run.ExitCode, 0) << css;
    while (!run.Output.empty() && run.Output.back() == '\n') run.Output.pop_back();
    EXPECT_EQ(Dump(), run.Output) << css;
  }
}

}  // namespace
}  // namespace Calyxa::Orl
