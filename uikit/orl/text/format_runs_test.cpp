/*
 * Checks FormatRunArray against hand-made cases, against a linear search, and against a per-unit
 * model of random edits. It also checks a paragraph's terminator run and its run and character
 * iterators. The fixture owns three formats and writes runs as rows that name a format by its
 * index. Load builds an array from rows, and Dump turns the array back into rows for comparison.
 * TearDown releases the array and expects each format to be back at one reference, which catches
 * any edit that keeps or drops one too many.
 */
#include "uikit/orl/text/format_runs.h"

#include "uikit/kernel/test_support.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_iterators.h"
#include "uikit/orl/text/text_allocator.h"
#include "uikit/orl/text/text_format.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

// Equality covers start, length and format index, so a row list compares a whole array.
struct RunRow {
  int64_t start, length;
  int format;  // index into the fixture's formats, -1 for null
  bool operator==(const RunRow& o) const { return start == o.start && length == o.length && format == o.format; }
};

std::ostream& operator<<(std::ostream& os, const RunRow& r) {
  // Prints index 0 as A and null as -, so failures read like the case table.
  return os << "{" << r.start << "," << r.length << "," << char(r.format < 0 ? '-' : 'A' + r.format) << "}";
}

class FormatRunsTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    for (TextFormat*& f : formats_) f = new TextFormat(nullptr);
  }
  void TearDown() override {
    // The array's references go first, so the count check sees only the fixture's own reference.
    runs_.ReleaseAll();
    for (TextFormat* f : formats_) {
      EXPECT_EQ(f->GetRefCount(), 1) << "a run kept or lost a reference";
      f->Release();
    }
    KitTest::TearDown();
  }
  void Load(const std::vector<RunRow>& runs) {
    runs_.ReleaseAll();
    // Rows are appended in the given order without sorting, so each case must list them sorted and
    // apart.
    for (const RunRow& r : runs) ASSERT_TRUE(runs_.InsertRunAt(runs_.GetCount(), {r.start, r.length, F(r.format)}));
  }
  std::vector<RunRow> Dump() const {
    std::vector<RunRow> out;
    for (size_t i = 0; i < runs_.GetCount(); ++i) {
      // A null format, or one not among the three, is reported as -1.
      int index = -1;
      for (int k = 0; k < 3; ++k) {
        if (runs_[i].Format == formats_[k]) index = k;
      }
      out.push_back({runs_[i].Start, runs_[i].Length, index});
    }
    return out;
  }
  TextFormat* F(int i) const { return i < 0 ? nullptr : formats_[i]; }

  TextFormat* formats_[3] = {};
  FormatRunArray runs_;
};

// Short names for format indices in the case table.
enum RunFormatIndex : int { A = 0, B = 1 };

TEST_F(FormatRunsTest, ExpandRemoveAndSetFollowTheirRules) {
  const struct {
    const char* what;
    std::vector<RunRow> before;
    int op;  // 0 expand, 1 remove, 2 set
    // For expand and remove, start and length are the position and the count, and the format field
    // is ignored.
    RunRow arg;   // position/count, or the run to set
    std::vector<RunRow> after;
  } cases[] = {
      {"insert where a run starts joins it", {{0, 5, A}, {5, 5, B}}, 0, {5, 2, 0}, {{0, 5, A}, {5, 7, B}}},
      {"insert at the end of the last run grows it", {{0, 5, A}, {5, 5, B}}, 0, {10, 2, 0}, {{0, 5, A}, {5, 7, B}}},
      {"insert before every run moves them", {{5, 5, A}}, 0, {2, 3, 0}, {{8, 5, A}}},
      {"insert inside a gap joins no run", {{0, 2, A}, {6, 2, B}}, 0, {4, 1, 0}, {{0, 2, A}, {7, 2, B}}},
      {"set inside splits", {{0, 10, A}}, 2, {3, 2, B}, {{0, 3, A}, {3, 2, B}, {5, 5, A}}},
      {"set of the same object rejoins", {{0, 3, A}, {3, 2, B}, {5, 5, A}}, 2, {3, 2, A}, {{0, 10, A}}},
      {"set at a run's start", {{0, 10, A}}, 2, {0, 4, B}, {{0, 4, B}, {4, 6, A}}},
      {"set at a run's end", {{0, 10, A}}, 2, {6, 4, B}, {{0, 6, A}, {6, 4, B}}},
      {"set over several runs", {{0, 2, A}, {2, 2, B}, {4, 2, A}, {6, 4, B}}, 2, {1, 7, B}, {{0, 1, A}, {1, 9, B}}},
      {"set into a gap", {{0, 2, A}, {8, 2, A}}, 2, {3, 2, B}, {{0, 2, A}, {3, 2, B}, {8, 2, A}}},
      {"set before the first run", {{5, 2, A}}, 2, {0, 2, B}, {{0, 2, B}, {5, 2, A}}},
      {"remove joins equal neighbours", {{0, 4, A}, {4, 6, A}}, 1, {2, 4, 0}, {{0, 6, A}}},
      {"remove inside one run", {{0, 10, A}, {10, 2, B}}, 1, {2, 3, 0}, {{0, 7, A}, {7, 2, B}}},
      {"remove whole runs and cut heads", {{0, 2, A}, {2, 2, B}, {4, 4, A}}, 1, {1, 5, 0}, {{0, 3, A}}},
      {"remove to the end", {{0, 2, A}, {2, 2, B}, {4, 4, A}}, 1, {3, -1, 0}, {{0, 2, A}, {2, 1, B}}},
  };
  // Each case reloads the array, so cases do not depend on one another; a failing case prints its
  // text.
  for (const auto& c : cases) {
    Load(c.before);
    if (c.op == 0) runs_.ExpandRuns(c.arg.start, c.arg.length);
    if (c.op == 1) runs_.RemoveRuns(c.arg.start, c.arg.length);
    if (c.op == 2) {
      ASSERT_TRUE(runs_.SetRun({c.arg.start, c.arg.length, F(c.arg.format)}));
    }
    EXPECT_EQ(Dump(), c.after) << c.what;
  }
}

TEST_F(FormatRunsTest, FindRunIndexMatchesALinearSearch) {
  // A fixed seed makes every round repeat exactly.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<RunRow> runs;
    int64_t at = 0;
    // 0 to 11 runs, so empty arrays are tested too.
    const int n = int(rng() % 12);
    for (int i = 0; i < n; ++i) {
      // Gaps of 0 to 2 units, so runs also touch.
      at += rng() % 3;  // gaps now and then
      const int64_t length = 1 + rng() % 4;
      runs.push_back({at, length, int(rng() % 2)});
      at += length;
    }
    Load(runs);
    // Positions from -1 to one past the end cover the front, every gap and the tail.
    for (int64_t p = -1; p <= at + 1; ++p) {
      size_t want = 0;
      for (size_t i = 0; i < runs.size(); ++i) {
        // Keeps the last run starting at or before p, or 0 when none does.
        if (runs[i].start <= p) want = i;
      }
      ASSERT_EQ(runs_.FindRunIndex(p), want) << "position " << p << " round " << round;
    }
  }
}

// Random edits against a plain model: one format per unit (-1 for none).
TEST_F(FormatRunsTest, RandomEditsAgreeWithAPerUnitModel) {
  std::mt19937 rng(11);
  std::vector<int> model;
  runs_.ReleaseAll();
  for (int step = 0; step < 3000; ++step) {
    const int64_t size = int64_t(model.size());
    const int op = int(rng() % 3);
    if (op == 0) {
      // Inserts 1 to 5 units anywhere from 0 to the end.
      const int64_t p = size ? int64_t(rng() % (size + 1)) : 0;
      const int64_t n = 1 + rng() % 5;
      // The model of ExpandRuns: the run that holds p or ends at p takes the units; a gap not.
      int joined = -1;
      if (runs_.GetCount()) {
        const FormatRun& r = runs_[runs_.FindRunIndex(p)];
        // Dump lists runs in array order, so the same index finds the row.
        if (r.Start <= p && p <= r.End()) joined = Dump()[runs_.FindRunIndex(p)].format;
      }
      model.insert(model.begin() + p, size_t(n), joined);
      runs_.ExpandRuns(p, n);
      // ExpandRuns does nothing on an empty array, so the new units get a null-format run, which
      // the model counts as -1.
      if (!runs_.GetCount()) {
        ASSERT_TRUE(runs_.SetRun({p, n, F(-1)}));
        std::fill(model.begin() + p, model.begin() + p + n, -1);
      }
    } else if (op == 1 && size > 0) {
      const int64_t p = int64_t(rng() % size);
      // n runs from 1 to the units left after p, so the range never passes the end.
      const int64_t n = 1 + int64_t(rng() % (size - p));
      model.erase(model.begin() + p, model.begin() + p + n);
      runs_.RemoveRuns(p, n);
    } else if (size > 0) {
      const int64_t p = int64_t(rng() % size);
      const int64_t n = 1 + int64_t(rng() % (size - p));
      // -1 sets a null-format run.
      const int f = int(rng() % 3) - 1;
      std::fill(model.begin() + p, model.begin() + p + n, f);
      ASSERT_TRUE(runs_.SetRun({p, n, F(f)}));
    }
    // Units outside every run are -1 in the model only when they came from a gap.
    std::vector<int> seen(model.size(), -2);
    // last starts below every position; each run must have positive length and start at or after
    // the previous run's end.
    int64_t last = -1;
    for (const RunRow& r : Dump()) {
      ASSERT_GT(r.length, 0) << "step " << step;
      ASSERT_GE(r.start, last) << "runs overlap at step " << step;
      last = r.start + r.length;
      // Units of a run past the model's end are not recorded.
      for (int64_t i = r.start; i < r.start + r.length && i < int64_t(seen.size()); ++i) seen[size_t(i)] = r.format;
    }
    for (size_t i = 0; i < model.size(); ++i) {
      const int want = model[i];
      // A unit in no run reads -1, the same as one in a null-format run.
      const int got = seen[i] == -2 ? -1 : seen[i];
      ASSERT_EQ(got, want) << "unit " << i << " at step " << step;
    }
  }
}

class ParagraphTest : public Testing::KitTest {};

TEST_F(ParagraphTest, TerminatorJoinsTheRunBeforeIt) {
  TextAllocator* allocator = new TextAllocator(GlobalHeap);
  TextFormat plain(nullptr);
  plain.SetBold(true);
  TextFormat* a = allocator->AllocateTextFormat(plain);
  Paragraph* p = allocator->AllocateParagraph();
  ASSERT_TRUE(p->InsertFormattedText(0, u"ab", 2, a));
  // With the same format a, the terminator extends the run: the text has 3 units in one run.
  p->AppendTerminator(allocator, a);
  EXPECT_EQ(p->GetLength(), 3);
  ASSERT_EQ(p->GetRuns().GetCount(), 1u);
  EXPECT_EQ(p->GetRuns()[0].Length, 3);
  // A terminator left in a gap is taken into the run that ends at it.
  p->GetRuns().RemoveRuns(2, -1);
  ASSERT_EQ(p->GetRuns()[0].Length, 2);
  // JoinTerminatorRun must bring unit 2 back into the run with format a.
  p->JoinTerminatorRun();
  ASSERT_EQ(p->GetRuns().GetCount(), 1u);
  EXPECT_EQ(p->GetRuns()[0].Length, 3);
  EXPECT_EQ(p->GetTextFormatAt(2), a);
  // Room for kMaxTextLength more units must be refused with null, and the length must stay 3.
  EXPECT_EQ(p->MakeRoom(0, kMaxTextLength), nullptr) << "text past the position limit is refused";
  EXPECT_EQ(p->GetLength(), 3);
  p->FreeText();
  delete p;
  a->Release();
  allocator->Release();
}

TEST_F(ParagraphTest, IteratorsWalkRunsGapsAndUnits) {
  TextAllocator* allocator = new TextAllocator(GlobalHeap);
  TextFormat* a = allocator->AllocateTextFormat(TextFormat(nullptr));
  TextFormat bold(nullptr);
  bold.SetBold(true);
  TextFormat* b = allocator->AllocateTextFormat(bold);
  Paragraph* p = allocator->AllocateParagraph();
  // Gaps remain at [0,2), [5,7) and [9,10).
  ASSERT_TRUE(p->InsertText(0, u"0123456789", 10));
  ASSERT_TRUE(p->GetRuns().SetRun({2, 3, a}));
  ASSERT_TRUE(p->GetRuns().SetRun({7, 2, b}));

  struct Piece {
    int64_t start, length;
    TextFormat* format;
    bool operator==(const Piece& o) const { return start == o.start && length == o.length && format == o.format; }
  };
  const auto walk = [&](int64_t from) {
    std::vector<Piece> out;
    for (RunIterator it(*p, from); !it.IsFinished(); it.Next()) {
      const RunIterator::Piece& piece = it.GetPiece();
      // Each piece points into the paragraph's text at its own start.
      EXPECT_EQ(piece.Text, p->GetText() + piece.Start);
      out.push_back({piece.Start, piece.Length, piece.Format});
    }
    return out;
  };
  // Gaps appear as null-format pieces around the runs.
  const std::vector<Piece> all = {{0, 2, nullptr}, {2, 3, a}, {5, 2, nullptr}, {7, 2, b}, {9, 1, nullptr}};
  EXPECT_TRUE(walk(0) == all);
  // Starting inside a run or a gap yields that whole piece from its own start.
  EXPECT_TRUE(walk(3) == std::vector<Piece>(all.begin() + 1, all.end())) << "from the whole run at 3";
  EXPECT_TRUE(walk(6) == std::vector<Piece>(all.begin() + 2, all.end())) << "from the gap at 6";
  EXPECT_TRUE(walk(10).empty());

  // Unit 4 ends run a; one step reaches the gap at 5, and two more reach run b at 7.
  CharIterator c(*p, 4);
  EXPECT_EQ(c.GetFormat(), a);
  EXPECT_EQ(c.GetUnit(), u'4');
  c.Advance();
  EXPECT_EQ(c.GetFormat(), nullptr);
  c.Advance(2);
  EXPECT_EQ(c.GetFormat(), b);
  int64_t left = 0;
  // left counts from 7 to the end of the text, 3, not to the end of run b.
  EXPECT_EQ(c.GetAddress(&left), p->GetText() + 7);
  EXPECT_EQ(left, 3);
  // Advancing past the end stops at 10, where each accessor gives its empty value.
  c.Advance(100);
  EXPECT_TRUE(c.IsFinished());
  EXPECT_EQ(c.GetIndex(), 10);
  EXPECT_EQ(c.GetUnit(), 0);
  EXPECT_EQ(c.GetFormat(), nullptr);
  EXPECT_EQ(c.GetAddress(&left), nullptr);

  p->FreeText();
  delete p;
  a->Release();
  b->Release();
  allocator->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
