/*
 * Tests how a text view turns the font names in its formats into font handles through its font
 * manager, and what it writes to its log. A counting manager fake answers the faces "Box" and
 * "Other", including as members of comma lists. For any other name it hands out a "Fallback" face.
 * It counts its searches so the tests can check that runs share lookups. The fixture builds a view
 * over that manager and a recording log with a "Box" default format. Each test sets text and
 * formats, calls Format, then reads the first line's font, the search counts or the log.
 */
#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/movie/font_manager.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_test_fonts.h"
#include "uikit/orl/text/text_view.h"

#include <gtest/gtest.h>

#include <string>

namespace Calyxa::Orl {
namespace {

// Box glyphs for every code but 'z' and U+00A0.
class GappyBoxFont : public Testing::BoxFont {
 public:
  // Gives no glyph (-1) for 'z' and the no-break space, so tests can provoke a missing-glyph
  // report and the quiet blank case; every other code gets the base box glyph.
  int32_t GetGlyphIndex(uint16_t code) const override {
    return code == 'z' || code == 0xA0 ? -1 : BoxFont::GetGlyphIndex(code);
  }
};

// Each Release drops this function's own reference once the object has been handed on, so the
// caller only releases the returned handle. The scale is the handle's size factor: the pixel-size
// test shows 1.5 turning 12 into 18.
FontHandle* MakeGappyHandle(const char* name, float scale = 1.0f) {
  auto* font = new GappyBoxFont;
  auto* resource = new FontResource(font, ResourceKey());
  font->Release();
  auto* handle = new FontHandle(nullptr, resource, name, 0, nullptr, scale);
  resource->Release();
  return handle;
}

// Knows the faces "Box" and "Other"; counts its searches and answers lists as the movie's does.
class CountingFontManager : public FontManager {
 public:
  // The three faces are made once; FindFont and GetEmptyFont hand them out with an added
  // reference, and the destructor drops the manager's own.
  CountingFontManager() : FontManager(nullptr, nullptr, nullptr, nullptr) {
    box_ = MakeGappyHandle("Box");
    other_ = MakeGappyHandle("Other");
    fallback_ = MakeGappyHandle("Fallback");
  }
  // Splits at commas only when nameIsList is set and compares each piece case-insensitively as it
  // stands, so "Missing, Nothing" tries " Nothing" with its space. Every call counts in finds.
  // Only calls given a search log count in loggedFinds and write "searched" to it, which shows
  // whether the view passes a log on.
  FontHandle* FindFont(const char* name, uint32_t flags, bool nameIsList, FontSearchLog* log) override {
    ++finds;
    if (log) {
      ++loggedFinds;
      log->Line("searched");
    }
    lastFlags = flags;
    std::string names(name ? name : "");
    size_t start = 0;
    for (;;) {
      const size_t comma = nameIsList ? names.find(',', start) : std::string::npos;
      // Without a list, comma stays npos and the whole name is one piece; for "Missing,Other" the
      // first pass takes "Missing" and the second "Other".
      const std::string one = names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (strcasecmp(one.c_str(), "Box") == 0) return box_->AddRef(), box_;
      if (strcasecmp(one.c_str(), "Other") == 0) return other_->AddRef(), other_;
      // No piece matched: null, after which the list test expects the "Fallback" face.
      if (comma == std::string::npos) return nullptr;
      start = comma + 1;
    }
  }
  FontHandle* GetEmptyFont() override { return fallback_->AddRef(), fallback_; }

  FontHandle* box_;
  FontHandle* other_;
  FontHandle* fallback_;
  // Searches of any kind; lastFlags keeps the style flags of the latest one.
  int finds = 0;
  int loggedFinds = 0;
  uint32_t lastFlags = 0;

 protected:
  // Protected, so the manager ends through Release, as TearDown does.
  ~CountingFontManager() override {
    box_->Release();
    other_->Release();
    fallback_->Release();
  }
};

class FontResolutionTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // Every test starts from a view whose default format names "Box" at 240 twips.
    manager_ = new CountingFontManager;
    log_ = new Testing::RecordingLog;
    view_ = new TextView(nullptr, manager_, log_);
    TextFormat format;
    format.InitByDefaultValues();
    format.SetFontName("Box");
    format.SetFontSizeTwips(240);
    view_->GetDocument()->SetDefaultTextFormat(format);
    ParagraphFormat paragraph;
    paragraph.InitByDefaultValues();
    view_->GetDocument()->SetDefaultParagraphFormat(paragraph);
    view_->SetViewRect(Render::RectF{0, 0, 100000, 100000});
  }
  void TearDown() override {
    // The view goes before the log and manager it was given.
    view_->Release();
    log_->Release();
    manager_->Release();
    KitTest::TearDown();
  }
  // Sets only a name, and bold when asked, on the characters from start to end.
  void Name(const char* name, int64_t start, int64_t end, bool bold = false) {
    TextFormat format;
    format.SetFontName(name);
    if (bold) format.SetBold(true);
    view_->GetDocument()->SetTextFormat(format, start, end);
  }
  void Format() {
    // Marks the view dirty so each call runs a full pass even when nothing changed, which the
    // repeated Format in the report test relies on.
    view_->SetFormatNeeded();
    view_->Format();
  }
  FontHandle* FirstFont() {
    GlyphIterator it(view_->GetLineBuffer().GetLine(0), nullptr);
    return it.GetFontHandle();
  }

  CountingFontManager* manager_ = nullptr;
  Testing::RecordingLog* log_ = nullptr;
  TextView* view_ = nullptr;
};

TEST_F(FontResolutionTest, RunsNamingTheSameFontShareOneSearch) {
  view_->GetDocument()->SetText("aabbccdd");
  Name("box", 2, 4);
  TextFormat bigger;
  bigger.SetFontName("BOX");
  bigger.SetFontSizeTwips(400);
  view_->GetDocument()->SetTextFormat(bigger, 4, 6);
  // The default "Box", "box" and "BOX" at a larger size: the single search shows the lookup
  // ignores case and size.
  Format();
  // Different formats whose names differ in case only, and a size change: one search.
  EXPECT_EQ(manager_->finds, 1);
  Name("Box", 6, 8, true);
  Format();
  EXPECT_EQ(manager_->finds, 1 + 2);  // a new pass; bold is another search
  // The bold run's search carried the bold flag.
  EXPECT_EQ(manager_->lastFlags, uint32_t(Font::Flag_Bold));
  // Every face was found, so nothing is reported.
  EXPECT_TRUE(log_->messages.empty());
}

TEST_F(FontResolutionTest, NameListsAndMissingFaces) {
  // A name with a comma is a list of faces (the format marks a name without one as a single
  // face), tried in order.
  struct Case {
    const char* name;
    const char* found;
    size_t reports;
  } cases[] = {
      {"Missing,Other", "Other", 0},
      {"Missing, Nothing", "Fallback", 1},
      {"Missing", "Fallback", 1},
  };
  for (const Case& c : cases) {
    // Each case resets the text and the view's reported flag, so one case's report cannot hold
    // back the next. It also clears the log just before Format, so only this pass counts.
    view_->GetDocument()->SetText("ab");
    view_->SetFontReported(false);
    Name(c.name, 0, 2);
    log_->messages.clear();
    Format();
    ASSERT_GT(view_->GetLineBuffer().GetLineCount(), 0u);
    ASSERT_TRUE(FirstFont());
    EXPECT_STREQ(FirstFont()->GetName(), c.found) << c.name;
    // One report when the face falls back, none when a list member is found.
    EXPECT_EQ(log_->messages.size(), c.reports) << c.name;
  }
}

TEST_F(FontResolutionTest, OneReportUntilFormatsChange) {
  // Three missing fonts and ten missing glyphs ('z').
  view_->GetDocument()->SetText("aabbcczzzzzzzzzz");
  Name("Gone1", 0, 2);
  Name("Gone2", 2, 4);
  Name("Gone3", 4, 6);
  Format();
  // Only the first missing name is reported, and that lookup's search log is part of the message.
  ASSERT_EQ(log_->messages.size(), 1u);
  EXPECT_NE(log_->messages[0].text.find("Missing font \"Gone1\""), std::string::npos) << log_->messages[0].text;
  EXPECT_NE(log_->messages[0].text.find("searched"), std::string::npos);  // the search log rides along
  // A second pass with unchanged formats stays silent.
  Format();
  EXPECT_EQ(log_->messages.size(), 1u);
  // A format applied to a range lets the next report through: here the missing glyph.
  Name("Box", 0, 6);
  // The faces are found now, so the one new report is the missing 'z' glyph.
  Format();
  ASSERT_EQ(log_->messages.size(), 2u);
  EXPECT_NE(log_->messages[1].text.find("glyph 'z' (0x7a)"), std::string::npos) << log_->messages[1].text;
}

TEST_F(FontResolutionTest, QuietCasesLogNothing) {
  // A no-break space the font lacks is drawn as a blank.
  view_->GetDocument()->SetTextWide(u"a\u00A0b");
  Format();
  EXPECT_TRUE(log_->messages.empty());
  // A view without a log never searches again for a log of its own.
  TextView* silent = new TextView(nullptr, manager_, nullptr);
  TextFormat missing;
  missing.InitByDefaultValues();
  missing.SetFontName("Gone");
  silent->GetDocument()->SetDefaultTextFormat(missing);
  silent->GetDocument()->SetText("zz");
  silent->SetViewRect(Render::RectF{0, 0, 10000, 10000});
  silent->Format();
  // No search got a log, although "Gone" is missing and 'z' has no glyph.
  EXPECT_EQ(manager_->loggedFinds, 0);
  silent->Release();
}

TEST_F(FontResolutionTest, FormatWithoutNameTakesTheDefaultFontAndReportsAnEmptyName) {
  TextFormat bare;
  bare.SetFontSizeTwips(240);
  // A format with no name still resolves, to the manager's empty font.
  EXPECT_STREQ(view_->ResolveFontHandle(bare)->GetName(), "Fallback");
  ASSERT_EQ(log_->messages.size(), 1u);
  // rfind at 0 checks that the message starts with that text.
  EXPECT_EQ(log_->messages[0].text.rfind("Missing font \"\" in \"\"", 0), 0u) << log_->messages[0].text;
}

TEST_F(FontResolutionTest, PixelSizeWithFontAndViewScales) {
  TextFormat format;
  format.SetFontSizeTwips(240);
  FontHandle* plain = MakeGappyHandle("Box");
  FontHandle* mapped = MakeGappyHandle("Box", 1.5f);
  // 240 twips give 12 pixels on the plain handle; the mapped handle's 1.5 makes 18.
  EXPECT_FLOAT_EQ(view_->GetFontSize(format, plain), 12.0f);
  EXPECT_FLOAT_EQ(view_->GetFontSize(format, mapped), 18.0f);
  // A font scale of 20 gives the same 12 as before; 40 doubles it to 24.
  view_->SetFontScale(20);
  EXPECT_FLOAT_EQ(view_->GetFontSize(format, plain), 12.0f);
  view_->SetFontScale(40);
  EXPECT_FLOAT_EQ(view_->GetFontSize(format, plain), 24.0f);
  plain->Release();
  mapped->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
