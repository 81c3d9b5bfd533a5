// The styled-text document on texts of 10^4, 10^5 and 10^6 units in paragraphs of 100 units,
// with a format run every 10 units. SetText, formatting 100-unit ranges and inserting 10 units
// in the middle of a paragraph should cost the same per unit at every size (within 1.5x: no
// run or paragraph scan inside a loop over runs); the insertion should stay within 3x of
// std::u16string::insert of the same units into a string of the same size.

#include "uikit/kernel/system.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_format.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

using Calyxa::Orl::StyledText;
using Calyxa::Orl::TextFormat;

constexpr int64_t kParagraph = 100;
constexpr int64_t kRun = 10;

std::u16string Units(int64_t count) {
  std::u16string s(size_t(count), u'a');
  for (int64_t i = kParagraph - 1; i < count; i += kParagraph) s[size_t(i)] = u'\n';
  return s;
}

TextFormat* Sized(float pixels) {
  TextFormat* f = new TextFormat(nullptr);
  f->SetFontSize(pixels);
  return f;
}

// A document of `count` units whose runs alternate between two formats every 10 units.
StyledText* Document(int64_t count, TextFormat* a, TextFormat* b) {
  StyledText* text = new StyledText();
  const std::u16string units = Units(count);
  text->SetTextWide(units.c_str(), ptrdiff_t(units.size()));
  for (int64_t at = 0; at < count; at += kRun) text->SetTextFormat((at / kRun) % 2 ? *b : *a, at, at + kRun);
  return text;
}

void BM_SetText(benchmark::State& state) {
  Calyxa::System kit;
  const int64_t count = state.range(0);
  const std::u16string units = Units(count);
  StyledText* text = new StyledText();
  for (auto _ : state) {
    text->SetTextWide(units.c_str(), ptrdiff_t(units.size()));
    benchmark::DoNotOptimize(text->GetLength());
  }
  text->Release();
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_SetText)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// 100-unit ranges at random places on run boundaries, each over ten runs, so that the runs keep
// their length however long the benchmark runs.
void BM_SetTextFormat(benchmark::State& state) {
  Calyxa::System kit;
  const int64_t count = state.range(0);
  TextFormat* a = Sized(10);
  TextFormat* b = Sized(12);
  TextFormat* bold = new TextFormat(nullptr);
  bold->SetBold(true);
  StyledText* text = Document(count, a, b);
  std::mt19937 rng(3);
  constexpr int kRanges = 100;
  for (auto _ : state) {
    for (int i = 0; i < kRanges; ++i) {
      const int64_t at = int64_t(rng() % uint64_t((count - 100) / kRun)) * kRun;
      bold->SetBold(i % 2 == 0);
      text->SetTextFormat(*bold, at, at + 100);
    }
  }
  text->Release();
  bold->Release();
  a->Release();
  b->Release();
  state.SetItemsProcessed(int64_t(state.iterations()) * kRanges * 100);
}
BENCHMARK(BM_SetTextFormat)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// 10 units into the middle of a paragraph near the middle of the text, then taken out again.
void BM_InsertText(benchmark::State& state) {
  Calyxa::System kit;
  const int64_t count = state.range(0);
  TextFormat* a = Sized(10);
  TextFormat* b = Sized(12);
  StyledText* text = Document(count, a, b);
  const int64_t at = (count / 2 / kParagraph) * kParagraph + kParagraph / 2;
  const std::u16string piece(10, u'x');
  for (auto _ : state) {
    text->InsertWideText(piece.c_str(), at, ptrdiff_t(piece.size()));
    text->RemoveText(at, int64_t(piece.size()));
  }
  text->Release();
  a->Release();
  b->Release();
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_InsertText)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The baseline: the same units into and out of a plain string of the same size.
void BM_U16StringInsert(benchmark::State& state) {
  const int64_t count = state.range(0);
  std::u16string s = Units(count);
  const size_t at = size_t((count / 2 / kParagraph) * kParagraph + kParagraph / 2);
  const std::u16string piece(10, u'x');
  for (auto _ : state) {
    s.insert(at, piece);
    s.erase(at, piece.size());
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_U16StringInsert)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
