/*
 * Tests the HTML reader of StyledText by parsing markup with ParseHtml and checking the plain
 * text, the paragraph count and the character and paragraph formats at chosen positions. It also
 * runs round trips through GetHtml. The HtmlReaderTest fixture builds a default TextFormat in
 * SetUp, and NewText makes each fresh StyledText from it. Reread chains one parse and one write,
 * so a test can compare one pass with the next. HtmlStyleSourceTest adds a StyleTable that is
 * filled from CSS before each read and cleared between reads. The last tests call the number, hex
 * and name readers of html_numbers.h directly.
 */
#include "uikit/kernel/test_support.h"
#include "uikit/kernel/wstring_buffer.h"
#include "uikit/orl/text/html_numbers.h"
#include "uikit/orl/text/html_writer.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/style_sheet.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_format.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

// The base setup runs before font_ is made, and the base teardown runs after font_ is released, so
// font_ lives wholly inside the kit's test environment.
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
  // Returns a new StyledText that the caller must Release. Its default character format is font_
  // and its default paragraph format holds default values.
  StyledText* NewText() {
    auto* t = new StyledText();
    t->SetDefaultTextFormat(*font_);
    ParagraphFormat p;
    p.InitByDefaultValues();
    t->SetDefaultParagraphFormat(p);
    return t;
  }
  // Flattens a text to UTF-16 characters without formats; paragraph breaks come out as '\n', as
  // the expectations below show.
  static std::u16string Plain(const StyledText* t) {
    WStringBuffer buffer(nullptr, 0);
    t->GetTextWide(&buffer);
    return std::u16string(buffer.GetText(), buffer.GetLength());
  }
  // Reads the HTML into a fresh text and writes it again.
  std::string Reread(const std::string& html, const StyleTable* styles = nullptr) {
    StyledText* t = NewText();
    // false keeps white space as written, with no condensing; styles may be null.
    t->ParseHtml(html.data(), html.size(), false, styles);
    // The written HTML is copied into a std::string before the text that produced it is released.
    const std::string out = GetHtml(*t).ToCStr();
    t->Release();
    return out;
  }

  // Created in SetUp and released in TearDown, so it is null only outside a test.
  TextFormat* font_ = nullptr;
};

// Builds a text from a mix of escaped characters, a non-breaking space, bold colour, a link, an
// image, tab stops and a bullet, then checks that the written HTML reads back to exactly the same
// HTML.
TEST_F(HtmlReaderTest, WritersOutputReadsBackToItself) {
  StyledText* t = NewText();
  // Each variant is built from font_ and changes only the properties set after it.
  TextFormat* bold = new TextFormat(*font_, nullptr);
  bold->SetBold(true);
  bold->SetColor(0xFF00FF00);
  TextFormat* link = new TextFormat(*font_, nullptr);
  // The URL holds a double quote and an ampersand, which must survive inside the written HREF
  // attribute for the round trip to hold.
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
  // The tab-stop flag is ORed into the flags already set, so the alignment flag set above stays.
  centred.SetFlagsWord(uint16_t(centred.GetFlags() | ParagraphFormat::Present_TabStops));
  ParagraphFormat bullet;
  bullet.SetBullet(true);
  bullet.SetLeading(4);
  // The first run holds the characters HTML escapes, U+00A0, and a character that takes two UTF-16
  // units.
  t->AppendWideText(u"<&>\"' a\u00a0b \U0001F600", -1, StyledText::Break_Each, font_, &centred);
  t->AppendWideText(u"bold", -1, StyledText::Break_Each, bold);
  // The leading newline starts a second paragraph with the bullet format, which the writer puts
  // out as an LI element, as checked below.
  t->AppendWideText(u"\nsecond ", -1, StyledText::Break_Each, font_, &bullet);
  t->AppendWideText(u"link", -1, StyledText::Break_Each, link);
  // The image rides on a format given to a single space character.
  t->AppendWideText(u" ", -1, StyledText::Break_Each, withImage);
  const std::string first = GetHtml(*t).ToCStr();
  // These asserts stop the test if the bullet or the image is missing, since the round trip would
  // then prove nothing about them.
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
  // The first pass may change these inputs freely: malformed tags, empty paragraphs, CRLF line
  // ends, fractional and negative numbers, nested links and a negative image width.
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
    // Only the second pass must give the same HTML as the first.
    EXPECT_EQ(Reread(first), first) << input;
  }
  // Inputs the HTML-text fuzz target found, kept as they were.
  const std::string folder = std::string(VISTREL_TESTDATA_DIR) + "/html_fixpoint";
  DIR* dir = opendir(folder.c_str());
  // The folder must exist; each non-hidden file in it is one input.
  ASSERT_NE(dir, nullptr);
  int files = 0;
  while (dirent* entry = readdir(dir)) {
    // Skips '.', '..' and any hidden file.
    if (entry->d_name[0] == '.') continue;
    // Binary mode keeps bytes such as CR exactly as stored.
    std::ifstream in(folder + "/" + entry->d_name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string input = bytes.str();
    // Building the string through c_str cuts the input at its first NUL byte, so the reader sees
    // only the part before it.
    const std::string first = Reread(std::string(input.c_str()));
    EXPECT_EQ(Reread(first), first) << entry->d_name;
    ++files;
  }
  closedir(dir);
  // Without this check, an empty or misplaced folder would pass silently.
  EXPECT_GT(files, 0);
}

TEST_F(HtmlReaderTest, TextFormatsAndParagraphs) {
  StyledText* t = NewText();
  const std::string html =
      "<P ALIGN=\"right\">a<B>b</B><FONT SIZE=\"20\" COLOR=\"#102030\">c</FONT></P><P>d<BR>e &lt;&#65;&#x42;&bogus;</P>";
  t->ParseHtml(html.data(), html.size());
  // BR splits the second P, so there are three paragraphs. &lt;, decimal and hexadecimal
  // references decode, while the unknown &bogus; stays as literal text.
  EXPECT_EQ(Plain(t), u"abc\nd\ne <AB&bogus;");
  ASSERT_EQ(t->GetParagraphCount(), 3u);
  EXPECT_EQ(t->GetParagraph(0)->GetFormat()->GetAlignment(), ParagraphFormat::Align_Right);
  // A P without ALIGN is left-aligned; it does not inherit the right alignment of the P before it.
  EXPECT_EQ(t->GetParagraph(1)->GetFormat()->GetAlignment(), ParagraphFormat::Align_Left);
  // Positions count characters within the paragraph: 0 is a, 1 is b, 2 is c.
  const TextFormat* b = t->GetParagraph(0)->GetTextFormatAt(1);
  const TextFormat* c = t->GetParagraph(0)->GetTextFormatAt(2);
  ASSERT_TRUE(b && c);
  EXPECT_TRUE(b->IsBold());
  EXPECT_FALSE(c->IsBold());
  // SIZE is in points and a twip is a twentieth of a point, so 20 × 20 = 400.
  EXPECT_EQ(c->GetFontSizeTwips(), 400);
  // The reader puts a full alpha byte 0xFF above the six hex digits.
  EXPECT_EQ(c->GetColor(), 0xFF102030u);
  t->Release();
}

// The same tag text opened again reuses its format only inside the same enclosing format.
TEST_F(HtmlReaderTest, RepeatedTagsTakeTheirEnclosingFormat) {
  StyledText* t = NewText();
  const std::string html =
      "<FONT COLOR=\"#FF0000\">a</FONT><I><FONT COLOR=\"#FF0000\">b</FONT></I><FONT COLOR=\"#FF0000\">c</FONT>"
      "<FONT SIZE=\"30\"><B>d</B></FONT><B>e</B><I><B>f</B></I>";
  t->ParseHtml(html.data(), html.size());
  ASSERT_EQ(Plain(t), u"abcdef");
  struct Expect {
    bool italic, bold;
    uint32_t color;
    uint16_t twips;
  } expect[] = {{false, false, 0xFF0000, 240}, {true, false, 0xFF0000, 240}, {false, false, 0xFF0000, 240},
                {false, true, 0, 600}, {false, true, 0, 240}, {true, true, 0, 240}};
  // One character per run. 240 twips is the default 12 points. d sits inside SIZE 30, giving 30 ×
  // 20 = 600, while e repeats the same <B> tag text outside that FONT and goes back to 240.
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const TextFormat* f = t->GetParagraph(0)->GetTextFormatAt(i);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->IsItalic(), expect[i].italic);
    EXPECT_EQ(f->IsBold(), expect[i].bold);
    // Only the low 24 bits are compared, leaving out the alpha byte.
    EXPECT_EQ(f->GetColor() & 0xFFFFFF, expect[i].color);
    EXPECT_EQ(f->GetFontSizeTwips(), expect[i].twips);
  }
  t->Release();
}

// Each case must end reading with the expected text. An unfinished tag keeps the text before it,
// and a single-quoted value may hold '>'.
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
  // Replaces cases[0] with 20000 opening B tags and one character.
  for (int i = 0; i < 20000; ++i) deep += "<B>";
  deep += "k";
  cases[0].html = deep;
  cases[0].plain = u"k";
  for (const Case& c : cases) {
    StyledText* t = NewText();
    t->ParseHtml(c.html.data(), c.html.size());
    EXPECT_EQ(Plain(t), c.plain) << c.name;
    if (std::string(c.name) == "negative size") {
      // A negative SIZE yields 0 twips rather than being dropped.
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
  // true condenses white space, so the two blanks, the newline and the blank between x and the
  // span become one space, giving "x y".
  t->ParseHtml(html.data(), html.size(), true, &styles);
  EXPECT_EQ(Plain(t), u"x y");
  EXPECT_EQ(t->GetParagraph(0)->GetFormat()->GetAlignment(), ParagraphFormat::Align_Center);
  // Position 2 is y inside the span; position 0, x, keeps the default colour 0.
  EXPECT_EQ(t->GetParagraph(0)->GetTextFormatAt(2)->GetColor() & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(t->GetParagraph(0)->GetTextFormatAt(0)->GetColor() & 0xFFFFFF, 0u);
  t->Release();
  styles.Clear();
}

// Each case reads with its own line mode and white-space mode. Every read, even of the empty
// input, must leave at least one paragraph.
TEST_F(HtmlReaderTest, ForgivingReadingTable) {
  struct Case {
    std::string html;
    std::u16string plain;
    bool multiline;
    bool condense;
  } cases[] = {
      // Entities fold case; numeric ones may end the input without ';'; others stay text.
      {"&QUOT;&Nbsp;&aMp;", u"\"\u00A0&", true, false},
      {"&#65;&#x41;&#X41;", u"AAA", true, false},
      {"x&#65", u"xA", true, false},
      {"&#6a;&copy;&#;&#x1F600;", u"&#6a;&copy;&#;\U0001F600", true, false},
      {"a&#0;b&#x;c", u"abc", true, false},  // a reference to NUL adds nothing
      {"&lt;b&gt;", u"<b>", true, false},
      // An unquoted value or a value without its closing quote stops the reading.
      {"a<font color=#ff0000>x</font>", u"a", true, false},
      {"a<font color='#ff0000'>x</font>", u"ax", true, false},
      {"a<font face=\"x>y</font>", u"a", true, false},
      // A "/" must end the start tag; an end tag holds only its name.
      {"a<b / >x", u"a", true, false},
      {"a<b>x</b >y", u"ax", true, false},
      {"a<br/>b", u"a\nb", true, false},
      // A P inside an open P starts a paragraph; a single-line field takes no breaks from tags.
      {"<p>one<p>two", u"one\ntwo", true, false},
      {"<p>one<p>two", u"onetwo", false, false},
      {"a<br>b<SBR>c", u"a\nb\nc", true, false},
      {"a<br>b<sbr>c", u"abc", false, false},
      {"<li>a</li><li>b</li>", u"a\nb", true, false},
      {"x<li>a", u"x\na", true, false},
      {"a<tab>b", u"a\tb", true, false},
      // Condensed white space: blank text before any text is dropped, the rest keeps one blank.
      {"  <p> a   b </p>", u" a b ", true, true},
      {"<!-- note -->x", u"x", true, false},
      {"<!DOCTYPE html>x", u"", true, false},
      {std::string("a\0b", 3), u"a", true, false},
      {"", u"", true, false},
  };
  for (const Case& c : cases) {
    StyledText* t = NewText();
    // Argument order: data, length, condense white space, style table, multiline.
    t->ParseHtml(c.html.data(), c.html.size(), c.condense, nullptr, c.multiline);
    EXPECT_EQ(Plain(t), c.plain) << c.html << (c.multiline ? " (multiline)" : " (single line)");
    EXPECT_GE(t->GetParagraphCount(), 1u) << c.html;
    t->Release();
  }
}

TEST_F(HtmlReaderTest, StrayEndTagsEndNothing) {
  StyledText* t = NewText();
  const std::string html = "<b>bold<i>both</b>italic</i>after";
  t->ParseHtml(html.data(), html.size());
  ASSERT_EQ(Plain(t), u"boldbothitalicafter");
  // Positions: bold 0-3, both 4-7, italic 8-13, after 14-18. So 9 falls in italic and 15 in after.
  const Paragraph* p = t->GetParagraph(0);
  // "</b>" does not name the innermost element and is ignored: "italic" stays bold and italic;
  // "</i>" closes the inner element and the outer "<b>" stays open to the end.
  EXPECT_TRUE(p->GetTextFormatAt(9)->IsBold());
  EXPECT_TRUE(p->GetTextFormatAt(9)->IsItalic());
  EXPECT_TRUE(p->GetTextFormatAt(15)->IsBold());
  EXPECT_FALSE(p->GetTextFormatAt(15)->IsItalic());
  t->Release();
}

TEST_F(HtmlReaderTest, AttributeNumbers) {
  struct Case {
    std::string attributes;
    float letterSpacing;  // twips
    uint16_t size;        // twips
    uint32_t color;
  } cases[] = {
      {"LETTERSPACING=\"1,5\"", 30, 240, 0xFF000000u},
      {"LETTERSPACING=\"1.5\"", 30, 240, 0xFF000000u},
      {"LETTERSPACING=\"1.25\"", 25, 240, 0xFF000000u},
      {"LETTERSPACING=\"1.5px\"", 0, 240, 0xFF000000u},  // not a number: ignored
      {"SIZE=\"99999999999999999999\"", 0, 0xFFFF, 0xFF000000u},
      {"SIZE=\"12px\"", 0, 240, 0xFF000000u},
      {"COLOR=\"#0a0B0c\"", 0, 240, 0xFF0A0B0Cu},
      {"COLOR=\"0a0b0c\"", 0, 240, 0xFF000000u},  // a colour needs its '#'
      {"COLOR=\"#12345678\"", 0, 240, 0xFF345678u},
  };
  // Worked values: "1,5" reads the comma as a decimal point, 1.5 × 20 = 30 twips, and 1.25 gives
  // 25. The huge SIZE saturates at 0xFFFF. "12px" is not a number, so the default 240 stays.
  // "#12345678" keeps its low six digits under alpha 0xFF.
  for (const Case& c : cases) {
    StyledText* t = NewText();
    const std::string html = "<FONT " + c.attributes + ">x</FONT>";
    t->ParseHtml(html.data(), html.size());
    const TextFormat* f = t->GetParagraph(0)->GetTextFormatAt(0);
    ASSERT_TRUE(f) << c.attributes;
    // A spacing not marked present counts as 0, so an ignored value shows up as 0.
    EXPECT_FLOAT_EQ(f->IsPresent(TextFormat::Present_LetterSpacing) ? f->GetLetterSpacing() : 0.0f, c.letterSpacing)
        << c.attributes;
    EXPECT_EQ(f->GetFontSizeTwips(), c.size) << c.attributes;
    EXPECT_EQ(f->GetColor(), c.color) << c.attributes;
    t->Release();
  }
}

// Adds a StyleTable that tests Clear between reads, so each read sees only the sheet it was given;
// TearDown clears it as well.
class HtmlStyleSourceTest : public HtmlReaderTest {
 protected:
  // Parses the CSS into styles_, then reads the HTML with that table and no white-space
  // condensing. The caller owns the returned text.
  StyledText* Read(const std::string& css, const std::string& html, bool multiline = true) {
    // EXPECT rather than ASSERT, so the HTML is still read when the sheet fails.
    EXPECT_TRUE(ParseStyleSheet(&styles_, css.data(), css.size()));
    StyledText* t = NewText();
    t->ParseHtml(html.data(), html.size(), false, &styles_, multiline);
    return t;
  }
  // Character format at an absolute position across paragraphs; null is passed because the
  // paragraph format is not wanted.
  static const TextFormat* At(const StyledText* t, int64_t position) {
    const TextFormat* format = nullptr;
    t->GetTextAndParagraphFormatAt(position, &format, nullptr);
    return format;
  }
  void TearDown() override {
    styles_.Clear();
    HtmlReaderTest::TearDown();
  }
  StyleTable styles_;
};

TEST_F(HtmlStyleSourceTest, LinksTakeTheirStyles) {
  StyledText* t = Read("a{color:#0000FF} a:link{text-decoration:underline}", "<a href=\"u\">x</a><a>y</a>z");
  // Positions 0, 1 and 2 are x, y and z.
  EXPECT_EQ(At(t, 0)->GetColor() & 0xFFFFFF, 0x0000FFu);
  EXPECT_TRUE(At(t, 0)->IsUnderline());
  // Without a target the element is still a link's style, not a link's: no "a:link".
  EXPECT_EQ(At(t, 1)->GetColor() & 0xFFFFFF, 0x0000FFu);
  EXPECT_FALSE(At(t, 1)->IsUnderline());
  EXPECT_EQ(At(t, 2)->GetColor() & 0xFFFFFF, 0u);
  t->Release();
}

TEST_F(HtmlStyleSourceTest, WhichElementsAskForWhichStyles) {
  const std::string css =
      "span{color:#00FF00} b{color:#00FF00} .c{color:#FF0000; text-align:right} p{text-align:center} "
      "li{color:#0000FF} mine{color:#123456; text-align:justify}";
  // Positions 0, 1 and 2 are s, c and b.
  StyledText* t = Read(css, "<span>s</span><span class=\"c\">c</span><b>b</b>");
  // A span's class lends its characters' looks only; element styles of SPAN and B are not asked.
  EXPECT_EQ(At(t, 0)->GetColor() & 0xFFFFFF, 0u);
  EXPECT_EQ(At(t, 1)->GetColor() & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(At(t, 2)->GetColor() & 0xFFFFFF, 0u);
  // The class's text-align does not reach the paragraph through a span.
  EXPECT_EQ(t->GetParagraph(0)->GetFormat()->GetAlignment(), ParagraphFormat::Align_Left);
  t->Release();
  styles_.Clear();
  // P: its element style, then its ALIGN, then its class.
  struct Case {
    const char* html;
    ParagraphFormat::Align align;
  } cases[] = {
      {"<p>x</p>", ParagraphFormat::Align_Center},
      {"<p align=\"left\">x</p>", ParagraphFormat::Align_Left},
      {"<p align=\"left\" class=\"c\">x</p>", ParagraphFormat::Align_Right},
      {"<mine>x</mine>", ParagraphFormat::Align_Justify},
  };
  // The class is applied last, so it beats ALIGN, which beats the element style. An unknown
  // element takes its own style's alignment.
  for (const Case& c : cases) {
    t = Read(css, c.html);
    EXPECT_EQ(t->GetParagraph(0)->GetFormat()->GetAlignment(), c.align) << c.html;
    t->Release();
    styles_.Clear();
  }
  // Position 1 is the break between the two paragraphs, so position 2 is l. LI gives its paragraph
  // a bullet and takes the li colour.
  t = Read(css, "<mine>m</mine><li>l</li>");
  EXPECT_EQ(At(t, 0)->GetColor() & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(At(t, 2)->GetColor() & 0xFFFFFF, 0x0000FFu);
  EXPECT_TRUE(t->GetParagraph(1)->GetFormat()->IsBullet());
  t->Release();
}

TEST_F(HtmlStyleSourceTest, DisplayModesOfUnknownElements) {
  const std::string css = "hide{display:none} blk{display:block} inl{display:inline}";
  struct Case {
    const char* html;
    bool multiline;
    std::u16string plain;
  } cases[] = {
      {"a<hide>b<b>c</b></hide>d", true, u"a\nd"},
      {"a<hide>b<br>c</hide>d", true, u"a\nd"},
      {"a<blk>b</blk>c", true, u"ab\nc"},
      {"a<inl>b</inl>c", true, u"abc"},
      {"a<hide>b</hide>c<blk>d</blk>e", false, u"acde"},
      // Never closed: nothing is hidden.
      {"a<hide>b", true, u"ab"},
  };
  // A display:none element drops its contents, BR included, but only once it is closed. Block
  // elements break lines only in multiline mode.
  for (const Case& c : cases) {
    StyledText* t = Read(css, c.html, c.multiline);
    EXPECT_EQ(Plain(t), c.plain) << c.html;
    t->Release();
    styles_.Clear();
  }
}

// After reading, the default text format is what new typing at the end would get.
TEST_F(HtmlStyleSourceTest, TypingFormatsAfterReading) {
  StyledText* t = NewText();
  std::string html = "<font size=\"30\">abc";
  t->ParseHtml(html.data(), html.size());
  // The innermost open element gives what typing gets.
  EXPECT_EQ(t->GetDefaultTextFormat()->GetFontSizeTwips(), 600);
  t->Release();
  t = NewText();
  html = "<b>x</b><img src=\"i\">";
  t->ParseHtml(html.data(), html.size());
  // Once B is closed and IMG has ended, typing gets neither bold nor the image.
  EXPECT_FALSE(t->GetDefaultTextFormat()->IsBold());
  EXPECT_EQ(t->GetDefaultTextFormat()->GetImageDesc(), nullptr);
  t->Release();
  // An empty last paragraph, and the empty lines before it, take the format met last (an end
  // tag meets none), so that the caret there is as tall as the text before it.
  t = NewText();
  html = "<font size=\"30\">x</font><br>\n";
  t->ParseHtml(html.data(), html.size());
  // x, the empty line from BR, and the empty paragraph after the final newline make three
  // paragraphs.
  ASSERT_EQ(t->GetParagraphCount(), 3u);
  EXPECT_EQ(t->GetParagraph(0)->GetTextFormatAt(0)->GetFontSizeTwips(), 600);
  EXPECT_EQ(t->GetParagraph(1)->GetTextFormatAt(0)->GetFontSizeTwips(), 600);
  EXPECT_EQ(t->GetParagraph(2)->GetTextFormatAt(0)->GetFontSizeTwips(), 600);
  t->Release();
}

TEST(HtmlNumbersTest, ReadersTakeOnlyTheirForms) {
  struct IntCase {
    const char* text;
    bool ok;
    int64_t value;
  } ints[] = {{"12", true, 12}, {"+7", true, 7}, {"-30", true, -30}, {"", false, 0}, {"-", false, 0},
              {"1 ", false, 0}, {"1.5", false, 0}, {"99999999999999999999", true, int64_t(1) << 40}};
  for (const IntCase& c : ints) {
    int64_t v = 0;
    EXPECT_EQ(ParseHtmlInt(c.text, std::strlen(c.text), &v), c.ok) << c.text;
    // A number too long saturates, well inside 64 bits.
    if (c.ok) {
      // Small values must match exactly; the overlong one must be at least 2^40 and below 2^48.
      EXPECT_TRUE(c.value < 100 ? v == c.value : (v >= c.value && v < (int64_t(1) << 48))) << c.text;
    }
  }
  struct NumberCase {
    const char* text;
    bool ok;
    double value;
  } numbers[] = {{"1.25", true, 1.25}, {"1,5", true, 1.5}, {"-2.5", true, -2.5}, {"3", true, 3}, {"1.", true, 1},
                 {".", false, 0}, {"1.2.3", false, 0}, {"1e3", false, 0}, {"", false, 0}};
  for (const NumberCase& c : numbers) {
    double v = 0;
    EXPECT_EQ(ParseHtmlNumber(c.text, std::strlen(c.text), &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  uint32_t hex = 0;
  EXPECT_TRUE(ParseHtmlHex("fF00aB", 6, &hex));
  EXPECT_EQ(hex, 0xFF00ABu);
  // Nine digits overflow 32 bits, so only the low eight remain: 0x23456789.
  EXPECT_TRUE(ParseHtmlHex("123456789", 9, &hex));  // into 32 bits
  EXPECT_EQ(hex, 0x23456789u);
  EXPECT_FALSE(ParseHtmlHex("", 0, &hex));
  // ParseHtmlHex takes no leading '#'; callers handle it.
  EXPECT_FALSE(ParseHtmlHex("#ff", 3, &hex));
  EXPECT_FALSE(ParseHtmlHex("fg", 2, &hex));
  // Names fold case; a shorter equal prefix comes first.
  EXPECT_EQ(CompareHtmlName(u"TextFormat", 10, "TEXTFORMAT"), 0);
  EXPECT_LT(CompareHtmlName(u"B", 1, "BR"), 0);
  EXPECT_GT(CompareHtmlName(u"br", 2, "B"), 0);
  // Folding case puts "a" before "B", where a plain byte order would not.
  EXPECT_LT(CompareHtmlName(u"a", 1, "B"), 0);
  EXPECT_EQ(CompareHtmlNames(u"Span", 4, u"sPAN", 4), 0);
  EXPECT_LT(CompareHtmlNames(u"li", 2, u"LIX", 3), 0);
  EXPECT_GT(CompareHtmlNames(u"u", 1, u"TAB", 3), 0);
}

TEST_F(HtmlReaderTest, WideInputReadsAsItsUtf8) {
  const std::u16string html = u"<b>\u00E9t\U0001F600</b><br>x\xD800y";
  StyledText* t = NewText();
  // Only a positive result is required of the wide-input overload here.
  EXPECT_GT(t->ParseHtml(html.data(), html.size()), 0);
  // Units pass through, a lone surrogate too.
  EXPECT_EQ(Plain(t), std::u16string(u"\u00E9t\U0001F600\nx") + char16_t(0xD800) + u"y");
  EXPECT_TRUE(t->GetParagraph(0)->GetTextFormatAt(0)->IsBold());
  t->Release();
  // A NUL ends the reading.
  const char16_t withNul[] = {u'a', 0, u'b'};
  t = NewText();
  t->ParseHtml(withNul, 3);
  EXPECT_EQ(Plain(t), u"a");
  t->Release();
}

TEST_F(HtmlReaderTest, TabStopsTakeOneSlotPerComma) {
  struct Case {
    const char* value;
    std::vector<uint32_t> stops;
  } cases[] = {
      {"10,20", {10, 20}},
      {" [ 10 , 20 ]", {10, 20}},
      // Reading ends at a character that is no number; the slots it did not reach are 0.
      {"10,x,30", {10, 0, 0}},
      {"5,,7", {5, 0, 7}},
      {"", {0}},
      {"[1,2]3,4", {1, 2}},
      {"99999999999", {1000000000u}},
  };
  // Each comma opens a slot, so "5,,7" gives three stops and "" gives one stop of 0. An overlong
  // number is capped at 1000000000.
  for (const Case& c : cases) {
    StyledText* t = NewText();
    const std::string html = std::string("<textformat tabstops=\"") + c.value + "\">x</textformat>";
    t->ParseHtml(html.data(), html.size());
    const ParagraphFormat* format = t->GetParagraph(0)->GetFormat();
    ASSERT_NE(format, nullptr) << c.value;
    EXPECT_TRUE(format->IsPresent(ParagraphFormat::Present_TabStops)) << c.value;
    uint32_t count = 0;
    const uint32_t* stops = format->GetTabStops(&count);
    EXPECT_EQ(std::vector<uint32_t>(stops, stops + count), c.stops) << c.value;
    t->Release();
  }
  // The count is capped: a list of commas takes no more than 1024 slots.
  StyledText* t = NewText();
  // 5000 commas would ask for 5001 slots; the count stops at 1024.
  const std::string html = "<textformat tabstops=\"" + std::string(5000, ',') + "\">x</textformat>";
  t->ParseHtml(html.data(), html.size());
  uint32_t count = 0;
  t->GetParagraph(0)->GetFormat()->GetTabStops(&count);
  EXPECT_EQ(count, 1024u);
  t->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
