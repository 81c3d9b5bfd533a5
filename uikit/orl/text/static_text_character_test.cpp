// Static texts made from writer-made DefineText tags: the lines their runs become (size words,
// line forms, positions, fonts with layout metrics), fonts that cannot be found or come from
// another movie, the layout drawn into the text node with filters, highlights and advanced
// anti-aliasing, the matrices, bounds and hits, a static text placed by a movie's timeline, and
// the lines of DejaVu Sans runs against an independent reader.

#include "uikit/orl/text/static_text_character.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/test_swf_font_writer.h"
#include "uikit/orl/test_swf_text_writer.h"
#include "uikit/orl/text/highlighter.h"
#include "uikit/orl/text/text_character.h"
#include "uikit/orl/text/text_layout.h"
#include "uikit/orl/text/tree_text_data.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/context/test_tree.h"
#include "uikit/render/context/tree_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

using Testing::SwfBytes;
using Testing::SwfText;
using Testing::SwfTextRun;

// A DefineFont3 `id` of one glyph with advance 600; `descent` (em units x 20) with layout.
SwfBytes FontTag(uint16_t id, bool layout, int16_t descent = 0) {
  Testing::SwfFont2 f;
  f.Id = id;
  f.HasLayout = layout;
  f.Codes = {'A'};
  Testing::SwfGlyphRecords g(75);
  g.Rect(0, -700, 600, 0);
  f.Glyphs = {g.Finish()};
  f.Advances = {600};
  f.Descent = descent;
  return f.Tag();
}

SwfTextRun StyledRun(int32_t fontId, uint16_t height, int32_t x, int32_t y,
                     std::vector<std::pair<uint32_t, int32_t>> glyphs,
               int64_t color = 0x112233FF) {
  SwfTextRun r;
  r.fontId = fontId;
  r.height = height;
  r.x = x;
  r.y = y;
  r.color = color;
  r.glyphs = std::move(glyphs);
  return r;
}

std::vector<std::pair<uint32_t, int32_t>> Glyphs(size_t count, int32_t advance = 100) {
  return std::vector<std::pair<uint32_t, int32_t>>(count, {0, advance});
}

// The records of a layout as text: "start x y", "font size", "color AARRGGBB", "g index advance",
// "bg AARRGGBB".
std::vector<std::string> LayoutRecords(const TextLayout* layout) {
  std::vector<std::string> out;
  uint8_t r[32];
  for (const uint8_t* p = layout->GetRecords(); p;) {
    const uint8_t* next = layout->ReadRecord(p, r);
    if (!next) break;
    float a, b;
    uint32_t u;
    uint16_t index;
    char line[64];
    switch (r[0]) {
      case TextLayout::Record_LineStart:
        std::memcpy(&a, r + 4, 4);
        std::memcpy(&b, r + 8, 4);
        std::snprintf(line, sizeof(line), "start %g %g", double(a), double(b));
        break;
      case TextLayout::Record_Font:
        std::memcpy(&a, r + 4, 4);
        std::snprintf(line, sizeof(line), "font %g", double(a));
        break;
      case TextLayout::Record_Color:
        std::memcpy(&u, r + 4, 4);
        std::snprintf(line, sizeof(line), "color %08X", u);
        break;
      case TextLayout::Record_Glyph:
        std::memcpy(&index, r + 2, 2);
        std::memcpy(&a, r + 4, 4);
        std::snprintf(line, sizeof(line), "g %u %g", unsigned(index), double(a));
        break;
      case TextLayout::Record_Background:
        std::memcpy(&u, r + 4, 4);
        std::snprintf(line, sizeof(line), "bg %08X", u);
        break;
      default:
        line[0] = 0;
        break;
    }
    if (line[0]) out.push_back(line);
    p = next;
  }
  return out;
}

class StaticTextTest : public Testing::MovieTestBase {
 protected:
  void TearDown() override {
    if (movie_) movie_->Release();
    if (def_) def_->Release();
    MovieTestBase::TearDown();
  }
  // A one-frame ActionScript 3 movie of the tags, played.
  void LoadTags(std::vector<SwfBytes> tags) {
    Testing::SwfMovie movie;
    movie.Tags.push_back(Testing::SwfFileAttributesTag(0x08));
    for (SwfBytes& tag : tags) movie.Tags.push_back(std::move(tag));
    movie.Tags.push_back(Testing::SwfShowFrameTag());
    movie.Tags.push_back(Testing::SwfEndTag());
    def_ = FromBytes(movie.Bytes(), LoaderImpl::Load_WaitCompletion);
    ASSERT_NE(def_, nullptr) << Messages();
    movie_ = Play(def_);
    ASSERT_NE(movie_, nullptr);
  }
  TextCharacter* Text(uint32_t id) const {
    ResourceHandle handle;
    if (!def_->GetDataDef()->GetResourceHandle(id, &handle)) return nullptr;
    Resource* r = handle.GetResource();
    return r && r->GetResourceTypeCode() == ResourceType_TextDef ? static_cast<TextCharacter*>(r) : nullptr;
  }
  // A static text of definition `id`; `shown` gives it the movie, so that it has a text node.
  StaticTextCharacter* Make(uint32_t id, bool shown = true) {
    TextCharacter* text = Text(id);
    EXPECT_NE(text, nullptr);
    if (!text) return nullptr;
    return new StaticTextCharacter(text, def_, shown ? movie_->GetScriptRoot() : nullptr, nullptr, int32_t(id));
  }
  static const TextLayout* LayoutOf(StaticTextCharacter* text) {
    Render::TreeNode* node = text->PeekRenderNode();
    const auto* data = node ? static_cast<const TreeTextData*>(node->GetData()) : nullptr;
    return data && data->Type == Render::TreeNodeData::Type_Text ? data->GetLayout() : nullptr;
  }
  std::string Errors() const {
    std::string all;
    for (const auto& m : log_->messages) all += (m.id == LogMessageId::Warning ? "W: " : "E: ") + m.text + "|";
    return all;
  }

  MovieDefImpl* def_ = nullptr;
  MovieImpl* movie_ = nullptr;
};

TEST_F(StaticTextTest, SizeWordsFollowTheTextHeight) {
  const struct {
    uint16_t height;
    uint16_t size;  // the size word with its one-character count
    bool sixteenths;
  } cases[] = {
      {240, 12 | 0x1000, false}, {250, 200 | 0x1000, true}, {5200, 260 | 0x1000, false}, {20, 1 | 0x1000, false}};
  SwfText t;
  for (const auto& c : cases) t.runs.push_back(StyledRun(1, c.height, 0, 100, Glyphs(2)));
  LoadTags({FontTag(1, false), t.Tag()});
  StaticTextCharacter* text = Make(2);
  ASSERT_NE(text, nullptr);
  const LineBuffer& lines = text->GetLineBuffer();
  ASSERT_EQ(lines.GetLineCount(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    for (uint32_t k = 0; k < 2; ++k) {
      const LineGlyph& g = lines.GetLine(uint32_t(i))->GetGlyphs()[k];
      EXPECT_EQ(g.SizeAndCount, cases[i].size) << cases[i].height;
      EXPECT_EQ((g.Flags & LineGlyph::Flag_SizeInSixteenths) != 0, cases[i].sixteenths) << cases[i].height;
    }
  }
  text->Release();
}

// Runs in a font without layout metrics: compact lines up to 255 glyphs, wide ones beyond, each at
// its run's position from the rectangle's corner, which takes in the origin.
TEST_F(StaticTextTest, RunsBecomeLinesWhereTheTagPutThem) {
  SwfText t;
  t.xMin = 1000, t.xMax = 3000, t.yMin = 500, t.yMax = 900;  // right of and below the origin
  // DefineText: three colour bytes, opaque.
  t.runs = {StyledRun(1, 240, 20, 800, Glyphs(255), 0xAABBCCDD), StyledRun(1, 240, 30, 850, {{0, -120}, {0, 250}})};
  LoadTags({FontTag(1, false), t.Tag()});
  // A tag's run holds at most 255 glyphs: a longer one is put in front by hand.
  TextCharacter* def = Text(2);
  ASSERT_NE(def, nullptr);
  TextRecord* longRun = def->AddRecord(GlobalHeap);
  ASSERT_TRUE(longRun && longRun->Glyphs.Resize(300));
  for (size_t i = 0; i < 300; ++i) longRun->Glyphs[i] = GlyphEntry{0, 100};
  longRun->RunFont = def->Records[0]->RunFont;
  longRun->X = 10, longRun->Y = 700, longRun->TextHeight = 240, longRun->Color = 0xFF112233u;
  std::rotate(&def->Records[0], &def->Records[2], &def->Records[2] + 1);
  StaticTextCharacter* text = Make(2);
  ASSERT_NE(text, nullptr);
  const LineBuffer& lines = text->GetLineBuffer();
  EXPECT_EQ(lines.GetViewRect(), (Render::RectF{0, 0, 3000, 900}));
  ASSERT_EQ(lines.GetLineCount(), 3u);
  const struct {
    bool shortForm;
    int32_t x, y;
    uint32_t count;
    int64_t position;
    uint32_t color;
  } want[] = {{false, 10, 700, 300, 0, 0xFF112233u}, {true, 20, 800, 255, 300, 0xFFAABBCCu},
              {true, 30, 850, 2, 555, 0xFF112233u}};
  Font* font = def_->GetDataDef()->FindFont(1);
  for (uint32_t i = 0; i < 3; ++i) {
    const Line* line = lines.GetLine(i);
    EXPECT_EQ(line->IsShort(), want[i].shortForm) << i;
    EXPECT_EQ(line->GetX(), want[i].x) << i;
    EXPECT_EQ(line->GetY(), want[i].y) << i;
    EXPECT_EQ(line->GetGlyphCount(), want[i].count) << i;
    EXPECT_EQ(line->GetTextPosition(), want[i].position) << i;
    EXPECT_EQ(line->GetAscent(), 0u) << i;
    // The first glyph carries the font and the colour, the others nothing.
    const LineGlyph* g = line->GetGlyphs();
    EXPECT_EQ(g[0].Flags & 0x7000, 0x7000) << i;
    EXPECT_EQ(g[1].Flags & 0x7000, 0) << i;
    const FontHandle* handle = Line::SlotFont(line->GetSlots()[0]);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->GetFont(), font);
    EXPECT_STREQ(handle->GetRequestedName().ToCStr(), "");
    EXPECT_EQ(handle->GetScale(), 1.0f);
    EXPECT_EQ(Line::SlotColor(line->GetSlots()[1]), want[i].color) << i;
  }
  const LineGlyph* g = lines.GetLine(2)->GetGlyphs();
  EXPECT_EQ(g[0].Advance, 120);
  EXPECT_NE(g[0].Flags & LineGlyph::Flag_NegativeAdvance, 0);
  EXPECT_EQ(g[1].Advance, 250);
  EXPECT_EQ(g[1].Flags & LineGlyph::Flag_NegativeAdvance, 0);
  EXPECT_EQ(Errors(), "");
  text->Release();
}

// A font with layout metrics: lines are placed by their tops, carry their baseline, width, height
// and length, and the rectangle grows to their far corners.
TEST_F(StaticTextTest, FontsWithLayoutMetricsMeasureTheirLines) {
  SwfText t;
  t.xMin = 0, t.xMax = 500, t.yMin = -100, t.yMax = 300;
  // Descent 256 of 1024: a line of 402 twips is 100.5 + 402 high, rounded away from zero.
  t.runs = {StyledRun(1, 402, 100, 1000, {{0, 300}, {0, 400}}), StyledRun(1, 400, 50, 200, {{0, -30}, {0, 10}})};
  LoadTags({FontTag(1, true, 256 * 20), t.Tag()});
  StaticTextCharacter* text = Make(2);
  ASSERT_NE(text, nullptr);
  const LineBuffer& lines = text->GetLineBuffer();
  ASSERT_EQ(lines.GetLineCount(), 2u);
  const Line* a = lines.GetLine(0);
  EXPECT_FALSE(a->IsShort()) << "two glyphs, but the font has metrics";
  EXPECT_EQ(a->GetX(), 100);
  EXPECT_EQ(a->GetY(), 1000 - 402 + 100);
  EXPECT_EQ(a->GetAscent(), 402u);
  EXPECT_EQ(a->GetWidth(), 700);
  EXPECT_EQ(a->GetHeight(), 503u);
  EXPECT_EQ(a->GetTextLength(), 2u);
  const Line* b = lines.GetLine(1);
  EXPECT_EQ(b->GetWidth(), 0) << "advances summing below 0";
  EXPECT_EQ(b->GetHeight(), 500u);
  EXPECT_EQ(b->GetTextPosition(), 2);
  // The first line's far corner (800, 1201) lies beyond the tag's rectangle.
  EXPECT_EQ(lines.GetViewRect(), (Render::RectF{0, -100, 800, 1201}));
  text->Release();
}

// Advances of 32 bits carry the next run far beyond what a line's 32-bit position holds: the
// position and the rectangle stay at the range's end instead of wrapping.
TEST_F(StaticTextTest, HugeAdvancesStayInRange) {
  SwfText t;
  SwfTextRun next;  // no style: starts where the first run's advances end
  next.styleBits = 0x80;
  next.glyphs = {{0, INT32_MAX}};
  t.runs = {StyledRun(1, 240, 0, 100, {{0, INT32_MAX}, {0, INT32_MAX}}), next};
  LoadTags({FontTag(1, true), t.Tag()});
  StaticTextCharacter* text = Make(2);
  ASSERT_NE(text, nullptr);
  const LineBuffer& lines = text->GetLineBuffer();
  ASSERT_EQ(lines.GetLineCount(), 2u);
  EXPECT_EQ(lines.GetLine(0)->GetWidth(), INT32_MAX);
  EXPECT_EQ(lines.GetLine(0)->GetGlyphs()[0].Advance, 0xFFFF);
  EXPECT_EQ(lines.GetLine(1)->GetX(), INT32_MAX);
  EXPECT_GT(lines.GetViewRect().x2, 4.0e9f) << "the far corner of the second line, unwrapped";
  text->Release();
}

// A run without a font ends the lines where it stands and leaves the text without a layout; a
// font id that names something other than a font counts as none.
TEST_F(StaticTextTest, ARunWithoutAFontStopsTheText) {
  const struct {
    const char* what;
    int32_t fontId;
  } cases[] = {{"an id that names nothing", 9}, {"an id that names a text", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log_->messages.clear();
    SwfText t;
    t.runs = {StyledRun(1, 240, 0, 100, Glyphs(2)), StyledRun(c.fontId, 240, 0, 400, Glyphs(2)),
              StyledRun(1, 240, 0, 700, Glyphs(2))};
    t.id = 3;
    SwfText named;  // id 2, before the runs that name it
    LoadTags({FontTag(1, false), named.Tag(), t.Tag()});
    StaticTextCharacter* text = Make(3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetLineBuffer().GetLineCount(), 1u);
    EXPECT_EQ(LayoutOf(text), nullptr);
    EXPECT_EQ(Errors(), "E: Text style with undefined font; FontId = " + std::to_string(c.fontId) + "|");
    EXPECT_EQ(Text(3)->TextFlags & TextCharacter::ImportsChecked, 0);
    // A later filter change lays out what was built.
    text->Relayout();
    ASSERT_NE(LayoutOf(text), nullptr);
    EXPECT_EQ(LayoutOf(text)->GetFontCount(), 1u);
    text->Release();
    movie_->Release();
    movie_ = nullptr;
    def_->Release();
    def_ = nullptr;
  }
}

// A font that another movie exports is warned of once per definition, and used.
TEST_F(StaticTextTest, ImportedFontsWarnOncePerDefinition) {
  Testing::SwfMovie lib;
  lib.Tags = {Testing::SwfFileAttributesTag(0x08), FontTag(1, false), Testing::SwfExportAssetsTag({{1, "Shared"}}),
              Testing::SwfShowFrameTag(), Testing::SwfEndTag()};
  Write("lib.swf", lib.Bytes());
  SwfText t;
  t.runs = {StyledRun(7, 240, 0, 100, Glyphs(2))};
  Testing::SwfMovie main;
  main.Tags = {Testing::SwfFileAttributesTag(0x08), Testing::SwfImportAssetsTag("lib.swf", {{7, "Shared"}}), t.Tag(),
               Testing::SwfShowFrameTag(), Testing::SwfEndTag()};
  const std::string path = Write("main.swf", main.Bytes());
  def_ = loader_->CreateMovie(path.c_str(), LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def_, nullptr) << Messages();
  log_->messages.clear();
  StaticTextCharacter* first = Make(2, false);
  StaticTextCharacter* second = Make(2, false);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(Errors(), "W: Static text uses imported font! FontId = 7, import name = Shared|");
  ASSERT_EQ(second->GetLineBuffer().GetLineCount(), 1u);
  const FontHandle* handle = Line::SlotFont(second->GetLineBuffer().GetLine(0)->GetSlots()[0]);
  ASSERT_NE(handle, nullptr);
  EXPECT_NE(handle->GetFont(), nullptr);
  first->Release();
  second->Release();
}

TEST_F(StaticTextTest, TheLayoutDrawsTheLines) {
  SwfText t;
  t.yMax = 1000;
  t.runs = {StyledRun(1, 400, 100, 300, {{0, 250}, {0, 250}}), StyledRun(1, 400, 100, 800, {{0, 250}}, 0x00FF00FF)};
  SwfText settings = t;
  settings.id = 3;
  Render::FilterSet* blur = new Render::FilterSet;
  auto* filter = new Render::Filter(Render::Filter::Type_Blur);
  filter->BlurX = filter->BlurY = 40;
  filter->Passes = 1;
  blur->AddFilter(filter);
  filter->Release();
  LoadTags({FontTag(1, false), t.Tag(), settings.Tag(), Testing::SwfCSMTextSettingsTag(3)});
  StaticTextCharacter* text = Make(2);
  ASSERT_NE(text, nullptr);
  const TextLayout* layout = LayoutOf(text);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(LayoutRecords(layout),
            (std::vector<std::string>{"start 100 300", "color FF112233", "font 400", "g 0 250", "g 0 250",
                                      "start 100 800", "color FF00FF00", "g 0 250"}));
  EXPECT_EQ(layout->GetViewRect(), (Render::RectF{0, -400, 4000, 1000}));
  EXPECT_EQ(layout->GetFilter().GetU16(TextFilterDesc::BlurFlags) & 3, 0);

  // Filters relay the text out with the blur; no filter set changes nothing.
  text->SetFilters(blur);
  const TextLayout* blurred = LayoutOf(text);
  ASSERT_NE(blurred, nullptr);
  EXPECT_EQ(blurred->GetFilter().GetU16(TextFilterDesc::BlurX), 40 * 16);
  text->SetFilters(nullptr);
  EXPECT_EQ(LayoutOf(text), blurred);

  // A highlight over the second glyph shows its background.
  HighlightDesc selection;
  selection.Start = 1;
  selection.Length = 1;
  selection.BackgroundColor = 0xFF0000FFu;
  selection.Flags = HighlightDesc::Flag_Background;
  ASSERT_NE(text->GetHighlighter(), nullptr);
  ASSERT_NE(text->GetHighlighter()->AddNew(&selection), nullptr);
  text->Relayout();
  const std::vector<std::string> highlighted = LayoutRecords(LayoutOf(text));
  EXPECT_EQ(std::count(highlighted.begin(), highlighted.end(), "bg FF0000FF"), 1);
  EXPECT_TRUE(text->GetHighlighter()->AreEffectiveRangesValid());
  text->Release();

  // The definition a text settings tag named draws with advanced anti-aliasing.
  StaticTextCharacter* advanced = Make(3);
  ASSERT_NE(LayoutOf(advanced), nullptr);
  EXPECT_EQ(LayoutOf(advanced)->GetFilter().GetU16(TextFilterDesc::BlurFlags) & 3, 3);
  EXPECT_EQ(LayoutOf(advanced)->GetFilter().GetU16(TextFilterDesc::ShadowFlags) & 3, 3);
  advanced->Release();
  blur->Release();
}

// The object's matrix is its placement; the node draws with the definition's matrix applied
// first. Bounds and hits answer in the character's space, edges included.
TEST_F(StaticTextTest, MatricesBoundsAndHits) {
  SwfText t;
  t.scaleX = t.scaleY = 0x20000;
  t.xMin = -1001, t.xMax = 2000, t.yMin = -400, t.yMax = 200;
  t.runs = {StyledRun(1, 240, 100, 50, Glyphs(1))};
  LoadTags({FontTag(1, false), t.Tag()});
  StaticTextCharacter* text = Make(2);
  ASSERT_NE(text, nullptr);
  // The tag's rectangle halved into glyph space: a left of -500.5 puts the run at 600.5, rounded
  // away from zero.
  EXPECT_EQ(text->GetLineBuffer().GetViewRect(), (Render::RectF{-500.5f, -200, 1000, 100}));
  EXPECT_EQ(text->GetLineBuffer().GetLine(0)->GetX(), 601);
  EXPECT_EQ(text->GetLineBuffer().GetLine(0)->GetY(), 250);

  Render::Matrix2x4 placement;
  placement.SetIdentity();
  placement.M[0][3] = 1000;
  text->SetMatrix(placement);
  EXPECT_EQ(text->GetMatrix(), placement);
  const auto* data = static_cast<const Render::TreeNodeData*>(text->GetRenderNode()->GetData());
  const Render::Matrix2x4 drawn = data->GetMatrix2D();
  EXPECT_EQ(drawn.M[0][0], 2.0f);
  EXPECT_EQ(drawn.M[1][1], 2.0f);
  EXPECT_EQ(drawn.M[0][3], 1000.0f);

  Render::RectF bounds;
  text->GetBounds(&bounds, placement);
  EXPECT_EQ(bounds, (Render::RectF{-1, -400, 3000, 200}));
  text->GetRectBounds(&bounds, placement);
  EXPECT_TRUE(bounds.IsEmpty());
  const struct {
    float x, y;
    bool hit;
  } points[] = {{-1, -400, true}, {3000, 200, true}, {3000.5f, 0, false}, {500, 201, false}};
  for (const auto& p : points) {
    TopMostResult result;
    result.Target = reinterpret_cast<DisplayObject*>(1);
    EXPECT_EQ(text->FindTopMostEntityAt(p.x, p.y, &result), p.hit ? 1 : DisplayObject::kNoHit) << p.x << "," << p.y;
    EXPECT_EQ(result.Target, p.hit ? text : nullptr);
    EXPECT_EQ(text->HitTestLocalPoint(p.x - 1000, p.y, 0), p.hit);
  }
  EXPECT_EQ(text->GetType(), DisplayObject::Type_StaticText);
  EXPECT_EQ(text->GetCharacterDef(), Text(2));
  text->Release();
}

// Placed by the timeline, a DefineText becomes a static text in the display list and shows as a
// text node with its layout in the captured tree. The placement's matrix is the object's own, the
// node draws with the definition's scale too, and the placement's blur goes into the layout.
TEST_F(StaticTextTest, TheTimelinePlacesStaticTexts) {
  SwfText t;
  t.scaleX = t.scaleY = 0x20000;
  t.xMin = 0, t.xMax = 8000, t.yMin = -800, t.yMax = 400;  // in glyph space (0, -400, 4000, 200)
  t.runs = {StyledRun(1, 240, 0, 100, Glyphs(3))};
  Testing::SwfPlace place;
  place.placeObject3 = true;
  place.id = 2;
  place.matrix = true;
  place.tx = 300;
  place.filters = Testing::SwfFilterList({Testing::SwfBlurFilter(2 << 16, 2 << 16, 1)});
  LoadTags({FontTag(1, false), t.Tag(), Testing::SwfPlaceTag(place)});
  movie_->Capture(false);
  Render::Testing::RecordingNotify notify;
  Render::Context::NextCapture(movie_->GetDisplayHandle(), &notify);
  notify.ClearCaptureHolds();
  auto* main = static_cast<Sprite*>(movie_->GetScriptRoot()->GetMainTimeline());
  ASSERT_NE(main, nullptr);
  DisplayObject* object = main->GetDisplayList().GetDisplayObjectAtDepth(1);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->GetType(), DisplayObject::Type_StaticText);
  auto* text = static_cast<StaticTextCharacter*>(object);
  EXPECT_EQ(text->GetMatrix().M[0][3], 300.0f);
  EXPECT_EQ(text->GetMatrix().M[0][0], 1.0f);
  const auto* shown = static_cast<const TreeTextData*>(text->GetRenderNode()->GetDisplayData());
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->Type, Render::TreeNodeData::Type_Text);
  EXPECT_EQ(shown->GetMatrix2D().M[0][0], 2.0f);
  EXPECT_EQ(shown->GetMatrix2D().M[0][3], 300.0f);
  EXPECT_EQ(shown->GetStateValue(Render::State_Filters), 0u) << "the blur is the text's own";
  const TextLayout* layout = shown->GetLayout();
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(LayoutRecords(layout).size(), 6u) << "start, colour, font and three glyphs";
  EXPECT_EQ(layout->GetFilter().GetU16(TextFilterDesc::BlurX), 40 * 16) << "2 pixels in sixteenths of twips";
  EXPECT_EQ(shown->Bounds.x1, 0.0f);
  EXPECT_EQ(shown->Bounds.x2, 4000.0f);
  EXPECT_EQ(Errors(), "");
}

// "Hello, World" in DejaVu Sans: the lines match what a Python reader of the published tag layouts
// makes of the runs by the same rules.
TEST_F(StaticTextTest, DejaVuLinesMatchAnIndependentModel) {
  const std::string path = folder_.PathOf("hello.swf");
  const Testing::ChildResult made = Testing::RunChildProcess(
      {Testing::Python3(), std::string(VISTREL_TESTDATA_DIR) + "/text_to_swf.py",
       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", path, "--lines"});
  if (made.ExitCode != 0) GTEST_SKIP() << "python3 with fonttools and fonts-dejavu-core are needed";
  def_ = loader_->CreateMovie(path.c_str(), LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def_, nullptr) << Messages();
  StaticTextCharacter* text = Make(2, false);
  ASSERT_NE(text, nullptr);
  const LineBuffer& lines = text->GetLineBuffer();
  std::ostringstream ours;
  const Render::RectF& r = lines.GetViewRect();
  ours << "rect " << r.x1 << ' ' << r.y1 << ' ' << r.x2 << ' ' << r.y2 << '\n';
  for (uint32_t i = 0; i < lines.GetLineCount(); ++i) {
    const Line* line = lines.GetLine(i);
    ours << "line " << line->GetX() << ' ' << line->GetY() << ' ' << line->GetWidth() << ' ' << line->GetHeight() << ' '
         << line->GetAscent() << ' ' << line->GetTextPosition() << ' ' << line->GetGlyphCount() << ':';
    for (uint32_t k = 0; k < line->GetGlyphCount(); ++k) {
      const LineGlyph& g = line->GetGlyphs()[k];
      const unsigned flags = g.Flags & (LineGlyph::Flag_NegativeAdvance | LineGlyph::Flag_SizeInSixteenths);
      ours << ' ' << g.Index << ' ' << g.Advance << ' ' << flags << ' ' << g.SizeAndCount;
    }
    ours << '\n';
  }
  EXPECT_EQ(ours.str(), made.Output);
  EXPECT_EQ(lines.GetLineCount(), 3u);
  EXPECT_EQ(Errors(), "");
  text->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
