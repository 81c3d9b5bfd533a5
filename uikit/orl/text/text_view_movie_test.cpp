// The whole path of an HTML input field in a movie from the project's SWF writer: a DefineFont3 of
// box glyphs (the text tests' box font, as the font tag stores it) and a DefineEditText holding
// HTML with a centred paragraph, a tab and a bullet, placed by the timeline. The lines the field's
// view lays out, and the line starts the renderer gets, stand where the Python wrap model puts
// them; keys sent through the host's events type into the field up to its limit, and the next
// capture shows them.

#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/movie/input_event.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/test_swf_font_writer.h"
#include "uikit/orl/test_swf_text_writer.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/test_captured_layout.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/text/text_layout.h"
#include "uikit/orl/text/text_view.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

// The box font's characters, in glyph order: letters half an em, the blank a quarter.
constexpr char16_t kCodes[] = {u' ', u'a', u'b', u'c', u'\u2022'};
constexpr int kAreaPixels = 200;  // the text area's width

Testing::SwfBytes BoxFontTag() {
  Testing::SwfFont2 f;
  f.Id = 1;
  f.Name = "Box";
  for (char16_t code : kCodes) {
    const int32_t advance = code == u' ' ? 5120 : 10240;  // twentieths of the 1024-unit em
    Testing::SwfGlyphRecords g(75);
    g.Rect(0, -16000, advance, 0);
    f.Glyphs.push_back(g.Finish());
    f.Codes.push_back(code);
    f.Advances.push_back(uint16_t(advance));
  }
  f.Ascent = 16000;
  f.Descent = 4480;
  return f.Tag();
}

struct ModelLine {
  int64_t Start = 0, Length = 0, X = 0, Width = 0, Height = 0, Y = 0;
};

// The wrap model's lines of one paragraph ("size width align indent left right block spacing").
std::vector<ModelLine> ModelLines(const std::string& settings, const std::string& text) {
  char path[] = "/tmp/vistrel_movie_model_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  std::ofstream(path) << settings << '|' << text << '\n';
  const Testing::ChildResult run =
      Testing::RunChildProcess({Testing::Python3(), std::string(VISTREL_TESTDATA_DIR) + "/wrap_model.py", path});
  std::remove(path);
  std::vector<ModelLine> lines;
  std::istringstream out(run.Output);
  for (std::string line; run.ExitCode == 0 && std::getline(out, line) && line != "end";) {
    if (line.rfind("hits", 0) == 0) continue;
    ModelLine m;
    std::istringstream(line) >> m.Start >> m.Length >> m.X >> m.Width >> m.Height >> m.Y;
    lines.push_back(m);
  }
  return lines;
}

class TextViewMovieTest : public Testing::OneFrameMovieTest {
 protected:
  void SetUp() override {
    OneFrameMovieTest::SetUp();
    Testing::SwfMovie m;
    m.FrameCount = 1;
    m.XMax = 400 * 20;
    m.Tags.push_back(Testing::SwfFileAttributesTag(0x08));
    m.Tags.push_back(BoxFontTag());
    Testing::SwfEditText field;
    field.id = 2;
    field.xMax = kAreaPixels * 20 + 80;
    field.yMax = 2000;
    field.fontId = 1;
    field.fontHeight = 240;
    field.html = field.multiline = field.wordWrap = field.hasText = true;
    field.maxLength = int32_t(std::u16string(kShown).size()) + 2;
    field.initialText = "<P ALIGN=\"CENTER\">ab ab</P><P>ab\tc</P><LI>ba</LI>";
    m.Tags.push_back(field.Tag());
    m.Tags.push_back(Testing::SwfPlaceObject2Tag(1, 2, 1000, 600));
    Sprite* main = PlayOneFrame(&m);
    ASSERT_NE(main, nullptr);
    DisplayObject* placed = main->GetDisplayList().GetDisplayObjectAtDepth(1);
    ASSERT_TRUE(placed && placed->GetType() == DisplayObject::Type_TextField);
    field_ = static_cast<TextField*>(placed);
  }
  void Send(const InputEvent& e) { EXPECT_EQ(movie_->HandleEvent(e), 3u); }
  void Click(float x, float y) {
    for (uint32_t type : {InputEvent::MouseMove, InputEvent::MouseDown, InputEvent::MouseUp}) {
      InputEvent e;
      e.EventType = type;
      e.Mouse = InputEvent::MouseFields{x, y, 0, 0, 0};
      Send(e);
      Step();
    }
  }
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) {
      InputEvent e;
      e.EventType = InputEvent::KeyDown;
      e.Key = InputEvent::KeyFields{uint32_t(*p - 'a' + 'A'), 0, uint32_t(*p), 0};
      Send(e);
      e.EventType = InputEvent::KeyUp;
      e.Key.CharCode = 0;
      Send(e);
      Step();
    }
  }
  const TextLayout* CapturedLayout() {
    return Testing::CapturedLayout(movie_, field_);
  }

  static constexpr const char16_t* kShown = u"ab ab\nab\tc\nba";
  TextField* field_ = nullptr;
};

TEST_F(TextViewMovieTest, AnHtmlFieldLaysOutAsTheModelSaysAndTakesKeysUpToItsLimit) {
  TextView* view = field_->GetView();
  ASSERT_EQ(view->GetNumLines(), 3u);
  // The model's paragraphs: centred; left with a tab; the bullet's text 700 twips in (35 pixels),
  // the bullet itself hanging 300 twips before it.
  const std::string area = std::to_string(kAreaPixels);
  const std::vector<std::vector<ModelLine>> model = {
      ModelLines("12 " + area + " 3 0 0 0 0 0", "ab ab"),
      ModelLines("12 " + area + " 0 0 0 0 0 0", "ab~c"),
      ModelLines("12 " + area + " 0 0 35 0 0 0", "ba"),
  };
  int64_t start = 0, y = 0;
  std::vector<std::pair<float, float>> expectedStarts;  // field-space x and baseline of each line
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(model[i].size(), 1u) << i;
    const ModelLine& m = model[i][0];
    const Line* line = view->GetLineBuffer().GetLine(i);
    const int32_t bullet = i == 2 ? 300 : 0;
    EXPECT_EQ(line->GetTextPosition(), start + m.Start) << i;
    EXPECT_EQ(int64_t(line->GetTextLength()), m.Length) << i;
    EXPECT_EQ(line->GetX() + bullet, m.X) << i;
    EXPECT_EQ(line->GetWidth() - bullet, m.Width) << i;
    EXPECT_EQ(int64_t(line->GetHeight()), m.Height) << i;
    EXPECT_EQ(line->GetY(), y + m.Y) << i;
    expectedStarts.emplace_back(40.0f + float(line->GetX()), 40.0f + float(y + m.Y) + 188.0f);
    start += m.Length;
    y += m.Height;
  }
  EXPECT_EQ(view->GetLineBuffer().GetLine(2)->GetGlyphs()[0].GetCharCount(), 0u);  // the bullet

  // What the renderer gets: each line starts where the model puts it (within a pixel).
  const TextLayout* layout = CapturedLayout();
  ASSERT_NE(layout, nullptr);
  std::vector<std::pair<float, float>> starts;
  uint8_t r[32];
  for (const uint8_t* p = layout->GetRecords(); p;) {
    const uint8_t* next = layout->ReadRecord(p, r);
    if (!next) break;
    if (r[0] == TextLayout::Record_LineStart) {
      float x, baseline;
      std::memcpy(&x, r + 4, 4);
      std::memcpy(&baseline, r + 8, 4);
      starts.emplace_back(x, baseline);
    }
    p = next;
  }
  ASSERT_EQ(starts.size(), expectedStarts.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    EXPECT_NEAR(starts[i].first, expectedStarts[i].first, 20) << i;
    EXPECT_NEAR(starts[i].second, expectedStarts[i].second, 20) << i;
  }

  // Keys through the host: a click in the field gives it the keyboard; of three typed letters
  // the limit takes two, and the next capture shows them.
  Click(60, 40);
  ASSERT_EQ(movie_->GetFocusedObject(0), field_);
  Type("cca");
  const int64_t limit = int64_t(std::u16string(kShown).size()) + 2;
  EXPECT_EQ(view->GetTextLength(), limit);
  const std::string text = field_->GetText(false).ToCStr();
  EXPECT_EQ(std::count(text.begin(), text.end(), 'c'), 3) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), 'a'), 4) << text;
  layout = CapturedLayout();
  ASSERT_NE(layout, nullptr);
  size_t visible = 0;
  for (const uint8_t* p = layout->GetRecords(); p;) {
    const uint8_t* next = layout->ReadRecord(p, r);
    if (!next) break;
    if (r[0] == TextLayout::Record_Glyph && !(r[1] & TextLayout::Glyph_Invisible)) ++visible;
    p = next;
  }
  // Every character but the tab and the breaks has ink, and the bullet too.
  const size_t inked = size_t(std::count_if(text.begin(), text.end(), [](char c) { return c != '\t' && c != '\n' && c != '\r'; }));
  EXPECT_EQ(visible, inked + 1);
}

}  // namespace
}  // namespace Calyxa::Orl
