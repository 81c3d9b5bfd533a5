// The snapshot of static texts made from writer-made DefineText tags: its text with line breaks,
// ranges, searches, selections spread over several texts, run information and the position
// near a point.

#include "uikit/orl/text/text_snapshot.h"

#include "uikit/orl/display/sprite.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/test_swf_font_writer.h"
#include "uikit/orl/test_swf_text_writer.h"
#include "uikit/orl/text/highlighter.h"
#include "uikit/orl/text/static_text_character.h"
#include "uikit/orl/text/text_character.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

using Testing::SwfText;
using Testing::SwfTextRun;

// Glyph i of the font is the letter 'a' + i, 600 em units wide.
constexpr uint32_t kSnapshotLetters = 8;

SwfTextRun LetterRun(int32_t x, int32_t y, const char* letters, bool withFont = true) {
  SwfTextRun r;
  if (withFont) r.fontId = 1, r.height = 200;
  r.x = x;
  r.y = y;
  r.color = 0x112233FF;
  for (const char* c = letters; *c; ++c) r.glyphs.push_back({uint32_t(*c - 'a'), 100});
  return r;
}

class TextSnapshotTest : public Testing::MovieTestBase {
 protected:
  void TearDown() override {
    for (StaticTextCharacter* t : texts_) t->Release();
    if (movie_) movie_->Release();
    if (def_) def_->Release();
    MovieTestBase::TearDown();
  }
  // A font of the letters (id 1) and the texts as definitions 2, 3, ..., played; `depths`
  // places text i at depths[i] on the main timeline.
  void Load(const std::vector<std::vector<SwfTextRun>>& texts, const std::vector<uint16_t>& depths = {}) {
    Testing::SwfFont2 f;
    for (uint32_t i = 0; i < kSnapshotLetters; ++i) {
      f.Codes.push_back(uint16_t('a' + i));
      Testing::SwfGlyphRecords g(75);
      g.Rect(0, -700, 600, 0);
      f.Glyphs.push_back(g.Finish());
      f.Advances.push_back(600);
    }
    Testing::SwfMovie movie;
    movie.Tags = {Testing::SwfFileAttributesTag(0x08), f.Tag()};
    uint16_t id = 2;
    for (const auto& runs : texts) {
      SwfText t;
      t.id = id++;
      t.runs = runs;
      movie.Tags.push_back(t.Tag());
    }
    for (size_t i = 0; i < depths.size(); ++i) {
      Testing::SwfPlace place;
      place.depth = depths[i];
      place.id = int32_t(2 + i);
      place.matrix = true;
      movie.Tags.push_back(Testing::SwfPlaceTag(place));
    }
    movie.Tags.push_back(Testing::SwfShowFrameTag());
    movie.Tags.push_back(Testing::SwfEndTag());
    def_ = FromBytes(movie.Bytes(), LoaderImpl::Load_WaitCompletion);
    ASSERT_NE(def_, nullptr) << Messages();
    movie_ = Play(def_);
    ASSERT_NE(movie_, nullptr);
    for (uint32_t i = 0; i < texts.size(); ++i) {
      ResourceHandle handle;
      ASSERT_TRUE(def_->GetDataDef()->GetResourceHandle(2 + i, &handle));
      auto* def = static_cast<TextCharacter*>(handle.GetResource());
      texts_.push_back(new StaticTextCharacter(def, def_, movie_->GetScriptRoot(), nullptr, int32_t(2 + i)));
    }
  }
  static std::string Str(const String& s) { return std::string(s.ToCStr(), s.GetSize()); }

  MovieDefImpl* def_ = nullptr;
  MovieImpl* movie_ = nullptr;
  std::vector<StaticTextCharacter*> texts_;
};

// Runs that start at the first line's x open a new line; a run further right on the row goes on
// without a break; runs without a font add nothing.
TEST_F(TextSnapshotTest, LineBreaksStandBetweenRowsAndAreNotCounted) {
  Load({{LetterRun(0, 100, "ab"), LetterRun(0, 400, "cdef")}, {LetterRun(0, 100, "ab"), LetterRun(500, 100, "cd"), LetterRun(0, 400, "e")}});
  TextSnapshotData one, two;
  one.AddStaticText(texts_[0]);
  two.AddStaticText(texts_[1]);
  EXPECT_EQ(one.GetCharCount(), 6u);
  EXPECT_EQ(Str(one.GetText(0, 100, true)), "ab\ncdef");
  EXPECT_EQ(Str(two.GetText(0, 100, true)), "abcd\ne");
  // Positions a 0, b 1, c 2, d 3, e 4, f 5. A line break takes no position, copied or not, so
  // the whole text's range holds all of it; ranges from scripts are held to the text.
  const struct {
    int64_t begin, end;
    bool breaks;
    const char* text;
  } ranges[] = {{2, 5, false, "cde"}, {1, 5, true, "b\ncde"}, {1, 5, false, "bcde"}, {4, 100, false, "ef"},
                {-3, 1, true, "a"},  {6, 9, true, ""},      {3, 2, true, ""},      {INT64_MIN, INT64_MAX, false, "abcdef"}, {0, 6, true, "ab\ncdef"}};
  for (const auto& r : ranges) EXPECT_EQ(Str(one.GetText(r.begin, r.end, r.breaks)), r.text) << r.begin << ".." << r.end;
}

TEST_F(TextSnapshotTest, FindPassesOverLineBreaks) {
  Load({{LetterRun(0, 100, "ab"), LetterRun(0, 400, "cdef")}});
  TextSnapshotData s;
  s.AddStaticText(texts_[0]);
  const struct {
    int64_t begin;
    const char* pattern;
    bool caseSensitive;
    int64_t found;
  } finds[] = {{0, "CD", false, 2}, {0, "CD", true, -1}, {0, "bc", true, 1}, {2, "bc", true, -1},
               {-5, "a", true, 0},  {0, "", true, -1},   {0, "fa", true, -1}, {0, "efg", true, -1},
               {3, "d", false, 3}};
  for (const auto& f : finds) {
    EXPECT_EQ(s.FindText(f.begin, String(f.pattern), f.caseSensitive), f.found) << f.pattern << " from " << f.begin;
  }
}

// A selection over two texts lands in each text's own positions; deselecting cuts it; the
// select colour reaches every range.
TEST_F(TextSnapshotTest, SelectionsSpanTexts) {
  Load({{LetterRun(0, 100, "abcde")}, {LetterRun(0, 100, "fghab")}});
  TextSnapshotData s;
  s.AddStaticText(texts_[0]);
  s.AddStaticText(texts_[1]);
  ASSERT_EQ(s.GetCharCount(), 10u);
  EXPECT_FALSE(s.IsSelected(0, 10));
  s.SetSelected(3, 7, true);
  ASSERT_NE(texts_[0]->PeekHighlighter(), nullptr);
  ASSERT_NE(texts_[1]->PeekHighlighter(), nullptr);
  const HighlightDesc& first = texts_[0]->PeekHighlighter()->GetDesc(0);
  const HighlightDesc& second = texts_[1]->PeekHighlighter()->GetDesc(0);
  EXPECT_EQ(first.Start, 3u);
  EXPECT_EQ(first.Length, 2u);
  EXPECT_EQ(second.Start, 0u);
  EXPECT_EQ(second.Length, 2u);
  EXPECT_EQ(first.BackgroundColor, TextSnapshotData::kDefaultSelectColor);
  for (int64_t p = 0; p < 10; ++p) EXPECT_EQ(s.IsSelected(p, p + 1), p >= 3 && p < 7) << p;
  EXPECT_EQ(Str(s.GetSelectedText(false)), "defg");

  s.SetSelected(4, 6, false);
  for (int64_t p = 0; p < 10; ++p) EXPECT_EQ(s.IsSelected(p, p + 1), p == 3 || p == 6) << p;
  EXPECT_EQ(Str(s.GetSelectedText(false)), "dg");

  // Ranges beyond the text select up to its end, without overflowing.
  s.SetSelected(9, INT64_MAX, true);
  EXPECT_TRUE(s.IsSelected(9, 10));
  EXPECT_TRUE(s.IsSelected(INT64_MIN, INT64_MAX));
  s.SetSelected(9, 10, false);

  s.SetSelectColor(0xFF00FF00u);
  EXPECT_EQ(texts_[0]->PeekHighlighter()->GetDesc(0).BackgroundColor, 0xFF00FF00u);
  EXPECT_EQ(texts_[1]->PeekHighlighter()->GetDesc(0).BackgroundColor, 0xFF00FF00u);
  s.SetSelected(0, 1, true);
  EXPECT_TRUE(s.IsSelected(0, 1));
}

// One record per glyph in [begin, end), counted over both texts; each line takes the pen back to
// its x when that is further left, from the text's placement; the selection shows per glyph.
TEST_F(TextSnapshotTest, RunInformationFollowsThePen) {
  Load({{LetterRun(0, 100, "ab"), LetterRun(0, 400, "cd")}, {LetterRun(50, 100, "ef")}});
  Render::Matrix2x4 placement;
  placement.SetIdentity();
  placement.M[0][3] = 1000;
  placement.M[1][3] = 20;
  texts_[1]->SetMatrix(placement);
  TextSnapshotData s;
  s.AddStaticText(texts_[0]);
  s.AddStaticText(texts_[1]);
  s.SetSelected(1, 2, true);
  struct Sink : TextRunSink {
    void AddRun(const TextRunRecord& r) override { records.push_back(r); }
    std::vector<TextRunRecord> records;
  } sink;
  s.GetTextRunInfo(1, 5, &sink);
  ASSERT_EQ(sink.records.size(), 4u);
  const struct {
    uint64_t indexInRun;
    bool selected;
    float tx;
  } expected[] = {{0, true, 100}, {0, false, 0}, {1, false, 100}, {0, false, 1000}};
  for (size_t k = 0; k < 4; ++k) {
    const TextRunRecord& r = sink.records[k];
    EXPECT_EQ(r.IndexInRun, expected[k].indexInRun) << k;
    EXPECT_EQ(r.Selected, expected[k].selected) << k;
    EXPECT_EQ(r.Height, 10.0f) << k;
    EXPECT_EQ(r.Color, 0xFF112233u) << k;
    ASSERT_NE(r.GlyphFont, nullptr);
    EXPECT_EQ(r.Matrix.M[0][0], 1.0f);
    EXPECT_EQ(r.Matrix.M[0][3], expected[k].tx) << k;
  }
  EXPECT_EQ(sink.records[3].Matrix.M[1][3] - 20, sink.records[0].Matrix.M[1][3]) << "the second text's placement";
  EXPECT_LE(sink.records[1].Matrix.M[1][3], sink.records[2].Matrix.M[1][3]);
}

TEST_F(TextSnapshotTest, HitTestNearAPoint) {
  Load({{LetterRun(0, 100, "abcd")}, {LetterRun(0, 100, "efgh")}});
  Render::Matrix2x4 placement;
  placement.SetIdentity();
  placement.M[0][3] = 5000;
  texts_[1]->SetMatrix(placement);
  TextSnapshotData s;
  s.AddStaticText(texts_[0]);
  s.AddStaticText(texts_[1]);
  const Render::RectF r = texts_[0]->GetLineBuffer().GetViewRect();
  const float y = (r.y1 + r.y2) / 2;
  const Line* line = texts_[0]->GetLineBuffer().GetLine(0);
  ASSERT_NE(line, nullptr);
  const float x0 = r.x1 + float(line->GetX());
  EXPECT_EQ(s.HitTestTextNearPos(x0 + 150, y, 1), 1) << "over the second glyph";
  EXPECT_EQ(s.HitTestTextNearPos(5000 + x0 + 250, y, 1), 4 + 2) << "the second text's third glyph";
  EXPECT_EQ(s.HitTestTextNearPos(x0 + 50, r.y2 + 5000, 100), -1) << "far below every text";
  EXPECT_EQ(s.HitTestTextNearPos(x0 + 50, r.y2 + 5000, std::nanf("")), -1) << "a limit that is no number";
  EXPECT_EQ(s.HitTestTextNearPos(x0 + 50, r.y1 - 50, 100), s.HitTestTextNearPos(x0 + 50, r.y1, 1))
      << "near: the nearest point of the text's rectangle";
}

// A container's snapshot takes its static text children in display-list (depth) order.
TEST_F(TextSnapshotTest, AContainersStaticTextsInDisplayOrder) {
  Load({{LetterRun(0, 100, "ab")}, {LetterRun(0, 100, "cd")}}, {2, 1});
  auto* main = static_cast<Sprite*>(movie_->GetScriptRoot()->GetMainTimeline());
  ASSERT_NE(main, nullptr);
  TextSnapshotData s;
  s.AddStaticTexts(main->GetDisplayList());
  EXPECT_EQ(s.GetEntryCount(), 2u);
  EXPECT_EQ(Str(s.GetText(0, 4, true)), "cdab");
}

}  // namespace
}  // namespace Calyxa::Orl
