#include "uikit/kernel/test_support.h"
#include "uikit/kernel/wstring_buffer.h"
#include "uikit/orl/text/html_writer.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/style_sheet.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_format.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>

namespace Calyxa::Orl {
namespace {

class HtmlReaderTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    font_ = new TextFormat();
    font_->InitByDefaultValues();
    font_->SetFontName("Box");
  }
  void TearDown() override {
    font_->Release();
    KitTest::TearDown();
  }
  StyledText* NewText() {
    auto* t = new StyledText();
    t->SetDefaultTextFormat(*font_);
    ParagraphFormat p;
    p.InitByDefaultValues();
    t->SetDefaultParagraphFormat(p);
    return t;
  }
  static std::u16string Plain(const StyledText* t) {
    WStringBuffer buffer(nullptr, 0);
    t->GetTextWide(&buffer);
    return std::u16string(buffer.GetText(), buffer.GetLength());
  }
  // Reads the HTML into a fresh text and writes it again.
  std::string Reread(const std::string& html, const StyleTable* styles = nullptr) {
    StyledText* t = NewText();
    t->ParseHtml(html.data(), html.size(), false, styles);
    const std::string out = GetHtml(*t).ToCStr();
    t->Release();
    return out;
  }

  TextFormat* font_ = nullptr;
};

TEST_F(HtmlReaderTest, WritersOutputReadsBackToItself) {
  StyledText* t = NewText();
  TextFormat* bold = new TextFormat(*font_, nullptr);
  bold->SetBold(true);
  bold->SetColor(0xFF00FF00);
  TextFormat* link = new TextFormat(*font_, nullptr);
  link->SetUrl("http://h/?a=\"1\"&b");
  link->SetUnderline(true);
  auto* image = new ImageDesc;
  image->Source = "i.png";
  image->Width = 200;
  TextFormat* withImage = new TextFormat(*font_, nullptr);
  withImage->SetImageDesc(image);
  ParagraphFormat centred;
  centred.SetAlignment(ParagraphFormat::Align_Center);
  centred.AllocTabStops(3);
  centred.SetTabStop(0, 10), centred.SetTabStop(1, 20), centred.SetTabStop(2, 30);
  centred.SetFlagsWord(uint16_t(centred.GetFlags() | ParagraphFormat::Present_TabStops));
  ParagraphFormat bullet;
  bullet.SetBullet(true);
  bullet.SetLeading(4);
  t->AppendWideText(u"<&>\"' a\u00a0b \U0001F600", -1, StyledText::Break_Each, font_, &centred);
  t->AppendWideText(u"bold", -1, StyledText::Break_Each, bold);
  t->AppendWideText(u"\nsecond ", -1, StyledText::Break_Each, font_, &bullet);
  t->AppendWideText(u"link", -1, StyledText::Break_Each, link);
  t->AppendWideText(u" ", -1, StyledText::Break_Each, withImage);
  const std::string first = GetHtml(*t).ToCStr();
  ASSERT_NE(first.find("<LI ALIGN="), std::string::npos) << first;
  ASSERT_NE(first.find("<IMG SRC=\"i.png\""), std::string::npos) << first;
  EXPECT_EQ(Reread(first), first);
  t->Release();
  bold->Release();
  link->Release();
  withImage->Release();
  image->Release();
}

// Whatever the reader makes of its input, the writer's HTML of that reads back to itself.
TEST_F(HtmlReaderTest, OnePassReachesTheFixpoint) {
  const char* inputs[] = {
      // An empty paragraph before an unfinished one: found by the HTML-text fuzz target.
      ("<TEXTFORMAT TABSTOPS=\"10,20\"><P A</B></FONT><FONT FACE=\"Times New Roman\" SIZE=\"12\"></FONT></P>"
       "</TEXTFORMAT><TEXTFORMAT><LI ALIGN=\"LEFT\"><FONT"),
      "<P></P>",
      "<P></P><P></P>x",
      "a\r\nb\n",
      "<FONT LETTERSPACING=\"1.3\" SIZE=\"12.5\" COLOR=\"#123\">s</FONT><FONT LETTERSPACING=\"-0.35\">t</FONT>",
      "<A HREF=\"x\"><A HREF=\"y\">nested</A></A><IMG SRC=\"p\" WIDTH=\"-3\">",
      "<LI>one<LI>two</LI>",
  };
  for (const char* input : inputs) {
    const std::string first = Reread(input);
    EXPECT_EQ(Reread(first), first) << input;
  }
  // Inputs the HTML-text fuzz target found, kept as they were.
  const std::string folder = std::string(VISTREL_TESTDATA_DIR) + "/html_fixpoint";
  DIR* dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr);
  int files = 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(folder + "/" + entry->d_name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string input = bytes.str();
    const std::string first = Reread(std::string(input.c_str()));
    EXPECT_EQ(Reread(first), first) << entry->d_name;
    ++files;
  }
  closedir(dir);
  EXPECT_GT(files, 0);
}

TEST_F(HtmlReaderTest, TextFormatsAndParagraphs) {
  StyledText* t = NewText();
  const std::string html =
      "<P ALIGN=\"right\">a<B>b</B><FONT SIZE=\"20\" COLOR=\"#102030\">c</FONT></P><P>d<BR>e &lt;&#65;&#x42;&bogus;</P>";
  t->ParseHtml(html.data(), html.size());
  EXPECT_EQ(Plain(t), u"abc\nd\ne <AB&bogus;");
  ASSERT_EQ(t->GetParagraphCount(), 3u);
  EXPECT_EQ(t->GetParagraph(0)->GetFormat()->GetAlignment(), ParagraphFormat::Align_Right);
  EXPECT_EQ(t->GetParagraph(1)->GetFormat()->GetAlignment(), ParagraphFormat::Align_Left);
  const TextFormat* b = t->GetParagraph(0)->GetTextFormatAt(1);
  const TextFormat* c = t->GetParagraph(0)->GetTextFormatAt(2);
  ASSERT_TRUE(b && c);
  EXPECT_TRUE(b->IsBold());
  EXPECT_FALSE(c->IsBold());
  EXPECT_EQ(c->GetFontSizeTwips(), 400);
  EXPECT_EQ(c->GetColor(), 0xFF102030u);
  t->Release();
}

TEST_F(HtmlReaderTest, HostileInputStaysBounded) {
  struct Case {
    const char* name;
    std::string html;
    std::u16string plain;
  } cases[] = {
      {"deep nesting", std::string(100000, 'x').replace(0, 100000, std::string(20000, '<').replace(0, 0, "")), u""},
      {"unfinished tag", "ab<FONT SIZE=\"3", u"ab"},
      {"negative size", "<FONT SIZE=\"-5\">q</FONT>", u"q"},
      {"quote in tag", "<A HREF='x>y'>z</A>", u"z"},
      {"stray closers", "</B></P></FONT>w", u"w"},
  };
  // 20000 nested bold elements: formats past the depth bound are not stacked.
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<B>";
  deep += "k";
  cases[0].html = deep;
  cases[0].plain = u"k";
  for (const Case& c : cases) {
    StyledText* t = NewText();
    t->ParseHtml(c.html.data(), c.html.size());
    EXPECT_EQ(Plain(t), c.plain) << c.name;
    if (std::string(c.name) == "negative size") {
      EXPECT_EQ(t->GetParagraph(0)->GetTextFormatAt(0)->GetFontSizeTwips(), 0) << c.name;
    }
    t->Release();
  }
}

TEST_F(HtmlReaderTest, StylesAndCondensedWhiteSpace) {
  StyleTable styles;
  const std::string css = ".warn{color:#FF0000} p{text-align:center}";
  ASSERT_TRUE(ParseStyleSheet(&styles, css.data(), css.size()));
  StyledText* t = NewText();
  const std::string html = "<p>x  \n <span class=\"warn\">y</span></p>";
  t->ParseHtml(html.data(), html.size(), true, &styles);
  EXPECT_EQ(Plain(t), u"x y");
  EXPECT_EQ(t->GetParagraph(0)->GetFormat()->GetAlignment(), ParagraphFormat::Align_Center);
  EXPECT_EQ(t->GetParagraph(0)->GetTextFormatAt(2)->GetColor() & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(t->GetParagraph(0)->GetTextFormatAt(0)->GetColor() & 0xFFFFFF, 0u);
  t->Release();
  styles.Clear();
}

}  // namespace
}  // namespace Calyxa::Orl
