/*
 * Tests for Highlighter, which stores ranges in ascending id order and places them with AddRange,
 * Add and AddNew. Several tests add a range apart from the others so that it gets its own id. They
 * then move it by writing Start and Length through Find. After such edits, UpdateEffectiveRanges
 * must run before PositionIterator or RangeIterator read the highlighter. Spans flattens the
 * stored ranges into comparable triples.
 */
#include "uikit/orl/text/highlighter.h"

#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace Calyxa::Orl {
namespace {

class HighlighterTest : public Testing::KitTest {};

struct Span {
  uint64_t start, length;
  int32_t id;
  bool operator==(const Span& o) const { return start == o.start && length == o.length && id == o.id; }
};

// Reads by index, so the order compared is storage order, which is ascending id.
std::vector<Span> Spans(const Highlighter& h) {
  std::vector<Span> out;
  for (size_t i = 0; i < h.GetCount(); ++i) out.push_back({h.GetDesc(i).Start, h.GetDesc(i).Length, h.GetDesc(i).Id});
  return out;
}

// Sets flags and colours only; Start, Length and Id keep their defaults, and AddRange supplies the
// placement.
HighlightDesc Colored(uint8_t flags, uint32_t background, uint32_t text = 0, uint32_t underline = 0) {
  HighlightDesc d;
  d.Flags = flags;
  d.BackgroundColor = background;
  d.TextColor = text;
  d.UnderlineColor = underline;
  return d;
}

TEST_F(HighlighterTest, HigherIdWinsEachAttributeItCarries) {
  Highlighter h;
  // id 1: background, text colour and underline style 2 over [0, 10).
  h.AddRange(0, 10, Colored(HighlightDesc::Flag_Background | HighlightDesc::Flag_TextColor | 2, 0xFF0000FF, 0xFFFFFFFF));
  // id 2: only a background over [5, 15).
  h.AddRange(20, 5, Colored(HighlightDesc::Flag_Background, 0xFF00FF00));
  // Added at 20 so it stays apart and takes id 2; adding at 5 would have extended id 1 instead.
  h.Find(2)->Start = 5;
  h.Find(2)->Length = 10;
  // Start and Length were written directly, so the effective ranges are rebuilt before iterating.
  h.UpdateEffectiveRanges(nullptr);
  Highlighter::PositionIterator it(&h, 0, 20);
  EXPECT_EQ(it.GetState().BackgroundColor, 0xFF0000FFu);
  // At 6 both ranges cover; id 2 takes the background, while id 1 keeps its text colour and
  // underline style because id 2 carries neither flag.
  it.Advance(6);
  EXPECT_EQ(it.GetState().BackgroundColor, 0xFF00FF00u);
  EXPECT_EQ(it.GetState().TextColor, 0xFFFFFFFFu);
  EXPECT_EQ(it.GetState().Flags & 7, 2);
  // At 12 only id 2 (ending at 15) covers, so the text colour is back to 0.
  it.Advance(6);
  EXPECT_EQ(it.GetState().TextColor, 0u);
  EXPECT_EQ(it.GetState().BackgroundColor, 0xFF00FF00u);
  // Advancing past 20 stops at the end, where the state reads as zero.
  it.Advance(100);
  EXPECT_TRUE(it.IsAtEnd());
  EXPECT_FALSE(it.IsValid());
  EXPECT_EQ(it.GetState().BackgroundColor, 0u);
}

TEST_F(HighlighterTest, AddRangeExtendsWhatItTouchesOrAddsItsOwn) {
  struct Case {
    const char* name;
    std::vector<Span> before;
    uint64_t start, length;
    std::vector<Span> after;
  } cases[] = {
      {"empty", {}, 3, 4, {{3, 4, 1}}},
      {"inside adds its own", {{0, 10, 1}}, 2, 3, {{0, 10, 1}, {2, 3, 2}}},
      {"past the end extends", {{0, 10, 1}}, 5, 10, {{0, 15, 1}}},
      {"before the start extends", {{5, 10, 1}}, 2, 5, {{2, 13, 1}}},
      {"over the whole", {{5, 5, 1}}, 2, 20, {{2, 20, 1}}},
      {"touching two extends both", {{0, 5, 1}, {8, 4, 2}}, 3, 7, {{0, 10, 1}, {3, 9, 2}}},
      {"apart adds", {{0, 5, 1}}, 7, 2, {{0, 5, 1}, {7, 2, 2}}},
  };
  // Each case starts from an empty highlighter, so ids count from 1 again.
  for (const Case& c : cases) {
    Highlighter h;
    for (const Span& s : c.before) {
      HighlightDesc d;
      d.Start = s.start;
      d.Length = s.length;
      d.Id = s.id;
      ASSERT_NE(h.Add(d), nullptr);
    }
    // In "touching two", [3, 10) reaches [0, 5), extending it to [0, 10). It also reaches [8, 12),
    // extending that to [3, 12).
    h.AddRange(c.start, c.length, HighlightDesc{});
    EXPECT_EQ(Spans(h), c.after) << c.name;
  }
}

TEST_F(HighlighterTest, RemoveRangeCutsSplitsAndDeletes) {
  struct Case {
    const char* name;
    uint64_t start, length;
    std::vector<Span> after;
  } cases[] = {
      {"middle splits, the tail gets a new id", 4, 2, {{0, 4, 1}, {10, 5, 2}, {6, 4, 3}}},
      {"the head", 0, 3, {{3, 7, 1}, {10, 5, 2}}},
      {"across both", 8, 4, {{0, 8, 1}, {12, 3, 2}}},
      {"everything", 0, 20, {}},
  };
  for (const Case& c : cases) {
    Highlighter h;
    h.AddRange(0, 10, HighlightDesc{});
    h.AddRange(20, 5, HighlightDesc{});
    // The second range becomes [10, 15), adjoining the first. Cutting [4, 6) from [0, 10) leaves
    // [0, 4) under id 1 and [6, 10) under the next free id, 3.
    h.Find(2)->Start = 10;
    h.RemoveRange(c.start, c.length);
    EXPECT_EQ(Spans(h), c.after) << c.name;
  }
}

TEST_F(HighlighterTest, IdsAreUniqueAndKeptInOrder) {
  Highlighter h;
  HighlightDesc d;
  d.Id = 5;
  ASSERT_NE(h.Add(d), nullptr);
  d.Id = 2;
  ASSERT_NE(h.Add(d), nullptr);
  d.Start = 77;
  // A duplicate id returns null and leaves the stored entry as it was; its Start is still the
  // default.
  EXPECT_EQ(h.Add(d), nullptr);
  EXPECT_EQ(h.Find(2)->Start, uint64_t(-1));
  HighlightDesc fresh;
  // The last id was 0: 1 is free.
  EXPECT_EQ(h.AddNew(&fresh)->Id, 1);
  fresh = HighlightDesc{};
  // AddNew takes the lowest id not in use: 1, then 3 because 2 is taken, then 4, then 6 because 5
  // is taken.
  EXPECT_EQ(h.AddNew(&fresh)->Id, 3);
  fresh = HighlightDesc{};
  EXPECT_EQ(h.AddNew(&fresh)->Id, 4);
  fresh = HighlightDesc{};
  EXPECT_EQ(h.AddNew(&fresh)->Id, 6);
  EXPECT_EQ(Spans(h).size(), 6u);
  for (size_t i = 1; i < h.GetCount(); ++i) EXPECT_LT(h.GetDesc(i - 1).Id, h.GetDesc(i).Id);
  EXPECT_EQ(h.Find(42), nullptr);
}

TEST_F(HighlighterTest, EmptyHighlighterAndIntersection) {
  Highlighter empty;
  Highlighter::PositionIterator it(&empty, 3, 5);
  // The empty highlighter still yields positions 3 and 4, with zero state, before the end.
  EXPECT_FALSE(it.IsAtEnd());
  EXPECT_EQ(it.GetState().Flags, 0);
  it.Advance(2);
  EXPECT_TRUE(it.IsAtEnd());
  EXPECT_TRUE(Highlighter::RangeIterator(&empty, 0, 0xFF).IsDone());

  Highlighter h;
  h.AddRange(10, 5, HighlightDesc{});
  // The second argument is an exclusive end: (5, 11) meets [10, 15) at 10, while (5, 10) and (15,
  // 20) only touch it.
  EXPECT_TRUE(h.IntersectsRange(12, 13));
  EXPECT_TRUE(h.IntersectsRange(5, 11));
  EXPECT_FALSE(h.IntersectsRange(5, 10));
  EXPECT_FALSE(h.IntersectsRange(15, 20));
}

TEST_F(HighlighterTest, CompositionMovesOrGrowsRanges) {
  Highlighter h;
  HighlightDesc grows;
  grows.Start = 0, grows.Length = 10, grows.Offset = -1, grows.Id = 1;
  HighlightDesc moves;
  moves.Start = 2, moves.Length = 6, moves.Offset = 3, moves.Id = 2;
  HighlightDesc after;
  after.Start = 20, after.Length = 2, after.Id = 3;
  h.Add(grows);
  h.Add(moves);
  h.Add(after);
  // With composition {4, 3}: Offset -1 grows id 1 from 10 to 13, Offset 3 moves id 2 from 2 to 5,
  // and id 3 shifts from 20 to 23.
  CompositionSpan composition{4, 3};
  h.UpdateEffectiveRanges(&composition);
  EXPECT_TRUE(h.AreEffectiveRangesValid());
  EXPECT_EQ(h.GetDesc(0).EffectiveStart, 0u);
  EXPECT_EQ(h.GetDesc(0).EffectiveLength, 13u);
  EXPECT_EQ(h.GetDesc(1).EffectiveStart, 5u);
  EXPECT_EQ(h.GetDesc(1).EffectiveLength, 6u);
  EXPECT_EQ(h.GetDesc(2).EffectiveStart, 23u);
  h.SetBackgroundColor(1);
  // A colour change marks the effective ranges stale, so they must be updated again.
  EXPECT_FALSE(h.AreEffectiveRangesValid());
}

TEST_F(HighlighterTest, RangeIteratorWalksUniformRuns) {
  Highlighter h;
  // A selection [0, 10) (caller bit 0x40) and an underline range [5, 20) (caller bit 0x80).
  HighlightDesc a = Colored(0x40 | HighlightDesc::Flag_Background, 0xFF0000FF);
  HighlightDesc b = Colored(0x80 | 1, 0);
  h.AddRange(0, 10, a);
  h.AddRange(30, 15, b);
  h.Find(2)->Start = 5;
  h.UpdateEffectiveRanges(nullptr);
  std::vector<std::pair<uint64_t, uint64_t>> runs;
  for (Highlighter::RangeIterator it(&h, 0, 0xC0); !it.IsDone(); it.Next()) runs.push_back({it.Get().Start, it.Get().Length});
  // [0,5) selection only; [5,10) both, merged (the second's flags are not the whole mask); [10,20)
  // the underline alone, which the base range does not reach.
  std::vector<std::pair<uint64_t, uint64_t>> expected = {{0, 5}, {5, 5}, {10, 10}};
  EXPECT_EQ(runs, expected);
  // With mask 0x80 only id 2 qualifies, giving its whole effective span [5, 20).
  Highlighter::RangeIterator only(&h, 0, 0x80);
  ASSERT_FALSE(only.IsDone());
  EXPECT_EQ(only.Get().Start, 5u);
  EXPECT_EQ(only.Get().Length, 15u);
}

}  // namespace
}  // namespace Calyxa::Orl
