/*
 * Checks the HTML writer against exact expected strings. The fixture gives each test a fresh
 * StyledText and a base TextFormat (face Box, 240 twips, colour 0xFF112233) whose FONT tag is
 * kFont. Tests append UTF-16 runs with formats derived from the base through Copy and compare
 * GetHtml's output, covering font sharing, paragraph attributes, images, escaping and present
 * bits. The last test writes the output to a temporary file and runs a Python script whose JSON
 * report must show each parser reading back the same tags, text and attributes.
 */
#include "uikit/orl/text/html_writer.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace Calyxa::Orl {
namespace {

class HtmlWriterTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    text_ = new StyledText();
    font_ = new TextFormat();
    font_->SetFontName("Box");
    font_->SetFontSizeTwips(240);
    font_->SetColor(0xFF112233);
  }
  // Both objects are counted and the fixture holds one reference to each, so they are released,
  // not deleted.
  void TearDown() override {
    font_->Release();
    text_->Release();
    KitTest::TearDown();
  }
  void Append(const std::u16string& units, const TextFormat* format, const ParagraphFormat* paragraph = nullptr) {
    text_->AppendWideText(units.data(), ptrdiff_t(units.size()), StyledText::Break_Each, format, paragraph);
  }
  // Each copy starts from the base format, so a test changes just the attributes under check.
  TextFormat* Copy() { return new TextFormat(*font_, nullptr); }
  std::string Html() { return GetHtml(*text_).ToCStr(); }

  StyledText* text_ = nullptr;
  TextFormat* font_ = nullptr;
};

// The FONT tag the base format produces: 240 twips give size 12, and the colour keeps only its RGB
// bits.
const char kFont[] = "<FONT FACE=\"Box\" SIZE=\"12\" COLOR=\"#112233\" KERNING=\"0\">";

// Both an empty StyledText and one holding only an empty run must write nothing.
TEST_F(HtmlWriterTest, EmptyDocumentWritesNothing) {
  EXPECT_EQ(Html(), "");
  Append(u"", font_);
  EXPECT_EQ(Html(), "");
}

// The bold copy matches the base font tag, so the two runs share one FONT and only B is added.
TEST_F(HtmlWriterTest, RunsThatDifferOnlyInBoldShareOneFont) {
  TextFormat* bold = Copy();
  bold->SetBold(true);
  Append(u"ab", font_);
  Append(u"cd", bold);
  EXPECT_EQ(Html(), std::string("<TEXTFORMAT><P ALIGN=\"LEFT\">") + kFont + "ab<B>cd</B></FONT></P></TEXTFORMAT>");
  bold->Release();
}

// Each case fills a ParagraphFormat and names the opening tags it must produce.
TEST_F(HtmlWriterTest, ParagraphAttributes) {
  struct Case {
    const char* name;
    void (*set)(ParagraphFormat*);
    const char* open;
  } cases[] = {
      {"tab stops",
       [](ParagraphFormat* p) {
         p->AllocTabStops(3);
         p->SetTabStop(0, 10), p->SetTabStop(1, 20), p->SetTabStop(2, 30);
         // The writer writes TABSTOPS only when the present bit is set, so the case sets that bit
         // in the flags word.
         p->SetFlagsWord(uint16_t(p->GetFlags() | ParagraphFormat::Present_TabStops));
       },
       "<TEXTFORMAT TABSTOPS=\"10,20,30\"><P ALIGN=\"LEFT\">"},
      {"centre without its present bit", [](ParagraphFormat* p) { p->SetFlagsWord(uint16_t(3 << 9)); },
       "<TEXTFORMAT><P ALIGN=\"CENTER\">"},
      {"all numbers, bullet",
       [](ParagraphFormat* p) {
         p->SetIndent(-5), p->SetBlockIndent(7), p->SetLeftMargin(1), p->SetRightMargin(2), p->SetLeading(-3);
         p->SetBullet(true);
         p->SetAlignment(ParagraphFormat::Align_Justify);
       },
       "<TEXTFORMAT INDENT=\"-5\" BLOCKINDENT=\"7\" LEFTMARGIN=\"1\" RIGHTMARGIN=\"2\" LEADING=\"-3\"><LI "
       "ALIGN=\"JUSTIFY\">"},
  };
  for (const Case& c : cases) {
    // Cleared between cases so each output holds exactly one paragraph.
    text_->Clear();
    ParagraphFormat format;
    c.set(&format);
    Append(u"x", font_, &format);
    // The closing tag follows the block element: LI for the bullet case, P otherwise.
    const std::string close = std::string(c.open).find("<LI") != std::string::npos ? "</LI>" : "</P>";
    EXPECT_EQ(Html(), std::string(c.open) + kFont + "x</FONT>" + close + "</TEXTFORMAT>") << c.name;
  }
}

// Expected: WIDTH 10, HEIGHT 5 and HSPACE 2 from twips divided by 20, no VSPACE since it is zero,
// the quote and < escaped in SRC, & escaped in HREF, and the image run's space missing.
TEST_F(HtmlWriterTest, ImageInsideLinkDropsTheRunsUnits) {
  auto* image = new ImageDesc;
  image->Source = "pic\"<.png";
  image->Width = 200;
  image->Height = 100;
  image->HSpace = 40;
  image->Id = "i1";
  image->Alignment = ImageDesc::Align_Left;
  TextFormat* withImage = Copy();
  withImage->SetImageDesc(image);
  withImage->SetUrl("http://x/?a=1&b=2");
  // Appending lays the given format over the last run's, so the plain run says what it drops.
  TextFormat* plain = Copy();
  plain->SetImageDesc(nullptr);
  plain->SetUrl("");
  Append(u"a", font_);
  Append(u" ", withImage);
  Append(u"b", plain);
  plain->Release();
  EXPECT_EQ(Html(), std::string("<TEXTFORMAT><P ALIGN=\"LEFT\">") + kFont +
                        "a<A HREF=\"http://x/?a=1&amp;b=2\"><IMG SRC=\"pic&quot;&lt;.png\" WIDTH=\"10\" HEIGHT=\"5\" "
                        "HSPACE=\"2\" ID=\"i1\" ALIGN=\"left\"></A>b</FONT></P></TEXTFORMAT>");
  withImage->Release();
  image->Release();
}

TEST_F(HtmlWriterTest, CharactersAreEscapedAndEncoded) {
  // The "\n" splits the text into two paragraphs, and U+1F600 comes out as the four bytes F0 9F 98
  // 80.
  Append(u"<&>\"'\u00a0\U0001F600\n2", font_);
  const std::string html = Html();
  EXPECT_EQ(html, std::string("<TEXTFORMAT><P ALIGN=\"LEFT\">") + kFont +
                      "&lt;&amp;&gt;&quot;&apos;&nbsp;\xF0\x9F\x98\x80</FONT></P></TEXTFORMAT><TEXTFORMAT><P "
                      "ALIGN=\"LEFT\">" +
                      kFont + "2</FONT></P></TEXTFORMAT>");
  // A lone surrogate does not reach the bytes.
  text_->Clear();
  // A lone high surrogate between two letters must come out as EF BF BD, the UTF-8 of U+FFFD.
  Append(std::u16string(u"a") + char16_t(0xD800) + u"b", font_);
  EXPECT_NE(Html().find("a\xEF\xBF\xBD" "b"), std::string::npos);
}

TEST_F(HtmlWriterTest, FontAttributesFollowPresentBits) {
  // A fresh format has no face, size or colour present, so FONT carries only the attributes set
  // here plus KERNING.
  TextFormat* f = new TextFormat();
  f->SetLetterSpacing(30);  // 1.5 px
  f->SetAlpha(0x80);
  f->SetKerning(true);
  f->SetUnderline(true);
  f->SetItalic(true);
  f->SetUrl("u");
  Append(u"z", f);
  // The link opens first, then I, then U, and they close in reverse order.
  EXPECT_EQ(Html(),
            "<TEXTFORMAT><P ALIGN=\"LEFT\"><FONT LETTERSPACING=\"1.500000\" ALPHA=\"#80\" KERNING=\"1\"><A "
            "HREF=\"u\"><I><U>z</U></I></A></FONT></P></TEXTFORMAT>");
  f->Release();
}

// Python's html.parser (and lxml when present) read the same text, attributes and tag order back.
TEST_F(HtmlWriterTest, IndependentParsersReadTheTextBack) {
  // The face name and the URL contain every escaped character, so the parsers must undo each
  // entity inside attributes.
  TextFormat* face = Copy();
  face->SetFontName("A\"<&>'B");
  TextFormat* bold = Copy();
  bold->SetBold(true);
  TextFormat* link = Copy();
  link->SetUrl("http://h/?q=\"<&>'");
  link->SetBold(false);
  ParagraphFormat tabs;
  tabs.AllocTabStops(2);
  tabs.SetTabStop(0, 5), tabs.SetTabStop(1, 9);
  tabs.SetFlagsWord(uint16_t(tabs.GetFlags() | ParagraphFormat::Present_TabStops));
  Append(u"<&>\"' x\u00a0y \U0001F600", face, &tabs);
  Append(u"bold", bold);
  Append(u"link", link);
  const std::string html = Html();
  // The output goes to a unique temporary file that the script reads by path.
  char path[] = "/tmp/vistrel_html_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path, std::ios::binary) << html;
  const std::string script = std::string(VISTREL_TESTDATA_DIR) + "/html_check.py";
  const Testing::ChildResult run = Testing::RunChildProcess({Testing::Python3(), script, path});
  // Removed before the assertions, so a failing check leaves no file behind.
  std::remove(path);
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_NE(run.Output.find("\"strict_utf8\": true"), std::string::npos) << run.Output;
  // Start tags in order: the bold run's face differs from the first run's, so a second FONT opens,
  // and the link run shares it.
  const std::string tags = "[\"TEXTFORMAT\", \"P\", \"FONT\", \"FONT\", \"B\", \"A\"]";
  // The text is compared in the script's JSON escaping, where U+1F600 appears as its surrogate
  // pair.
  const std::string text = "\"<&>\\\"' x\\u00a0y \\ud83d\\ude00boldlink\"";
  const std::string attrs =
      "[\"5,9\", \"LEFT\", \"A\\\"<&>'B\", \"12\", \"#112233\", \"0\", \"Box\", \"12\", \"#112233\", \"0\", "
      "\"http://h/?q=\\\"<&>'\"]";
  const std::string expected = "{\"tags\": " + tags + ", \"text\": " + text + ", \"attrs\": " + attrs + "}";
  EXPECT_NE(run.Output.find("\"html.parser\": " + expected), std::string::npos) << run.Output;
  // lxml is optional and reported as null when missing; only then is its check skipped.
  if (run.Output.find("\"lxml\": null") == std::string::npos) {
    EXPECT_NE(run.Output.find("\"lxml\": " + expected), std::string::npos) << run.Output;
  }
  face->Release();
  bold->Release();
  link->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
