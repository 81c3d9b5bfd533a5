// A text field's text from SetText to the layout record stream: a document of N characters
// (words of 2 to 12 letters, a format change every 50 characters) in a 400-pixel-wide view with
// word wrap, formatted into lines and laid out (without culling) into records. The baseline is a
// naive greedy word wrap over the same per-character advance table into a vector of line records
// (no formats, no runs, no fonts).
//
// Also: the format pass alone over the same document (the full formatter against the naive
// wrap); one paragraph without a break opportunity (a word longer than any line) of 10^4 to 10^6
// characters, which must format in linear time; and the HTML reader on text with a tag every 20
// characters against SetText of the same plain text.

#include "uikit/kernel/system.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_layout.h"
#include "uikit/orl/text/text_test_fonts.h"
#include "uikit/orl/text/text_view.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace Calyxa;

namespace {

std::string MakeText(size_t n) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> length(2, 12), letter(0, 25);
  std::string text;
  while (text.size() < n) {
    const int k = length(random);
    for (int i = 0; i < k && text.size() < n; ++i) text += char('a' + letter(random));
    if (text.size() < n) text += ' ';
  }
  return text;
}

constexpr float kWidthTwips = 400 * 20;
constexpr float kSizeTwips = 240;

void BM_TextLayout(benchmark::State& state) {
  System system;
  const std::string text = MakeText(size_t(state.range(0)));
  Orl::FontHandle* handle = Testing::MakeBoxFontHandle();
  Orl::TextFormat plain;
  plain.InitByDefaultValues();
  plain.SetFontHandle(handle);
  plain.SetFontSizeTwips(uint16_t(kSizeTwips));
  Orl::TextFormat bold(plain, nullptr);
  bold.SetBold(true);
  bold.SetColor(0xFF336699);
  size_t records = 0;
  for (auto _ : state) {
    auto* view = new Orl::TextView(nullptr, nullptr, nullptr);
    view->GetDocument()->SetDefaultTextFormat(plain);
    view->SetViewRect(Render::RectF{0, 0, kWidthTwips + 80, 2000});
    view->SetWordWrap(true);
    view->GetLineBuffer().SetFlags(Orl::LineBuffer::Flag_NoCulling);
    view->GetDocument()->SetText(text.c_str(), ptrdiff_t(text.size()));
    for (size_t at = 50; at < text.size(); at += 100) {
      view->GetDocument()->SetTextFormat(bold, int64_t(at), int64_t(at + 50 < text.size() ? at + 50 : text.size()));
    }
    view->Format();
    Orl::TextLayout::Builder builder;
    view->CreateLayout(&builder);
    records = builder.GetRecordsSize();
    benchmark::DoNotOptimize(records);
    view->Release();
  }
  state.counters["record_bytes"] = double(records);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
  handle->Release();
}

struct NaiveLine {
  size_t start, length;
  float width;
};

void BM_NaiveWrap(benchmark::State& state) {
  const std::string text = MakeText(size_t(state.range(0)));
  float advance[256];
  for (int c = 0; c < 256; ++c) advance[c] = Testing::BoxFont::AdvanceOf(uint32_t(c)) * kSizeTwips / 1024.0f;
  for (auto _ : state) {
    std::vector<NaiveLine> lines;
    size_t lineStart = 0, lastBreak = 0;
    float pen = 0, atBreak = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const float a = advance[uint8_t(text[i])];
      if (pen + a > kWidthTwips && i > lineStart) {
        const size_t end = lastBreak > lineStart ? lastBreak : i;
        lines.push_back({lineStart, end - lineStart, lastBreak > lineStart ? atBreak : pen});
        pen = lastBreak > lineStart ? pen - atBreak : 0;
        lineStart = end;
        lastBreak = lineStart;
      }
      pen += a;
      if (text[i] == ' ') {
        lastBreak = i + 1;
        atBreak = pen;
      }
    }
    lines.push_back({lineStart, text.size() - lineStart, pen});
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// The same document as BM_TextLayout, formatted only: text and formats are set once, and each
// iteration is one full format pass.
void BM_FormatPass(benchmark::State& state) {
  System system;
  const std::string text = MakeText(size_t(state.range(0)));
  Orl::FontHandle* handle = Testing::MakeBoxFontHandle();
  Orl::TextFormat plain;
  plain.InitByDefaultValues();
  plain.SetFontHandle(handle);
  plain.SetFontSizeTwips(uint16_t(kSizeTwips));
  Orl::TextFormat bold(plain, nullptr);
  bold.SetBold(true);
  bold.SetColor(0xFF336699);
  auto* view = new Orl::TextView(nullptr, nullptr, nullptr);
  view->GetDocument()->SetDefaultTextFormat(plain);
  view->SetViewRect(Render::RectF{0, 0, kWidthTwips + 80, 2000});
  view->SetWordWrap(true);
  view->GetDocument()->SetText(text.c_str(), ptrdiff_t(text.size()));
  for (size_t at = 50; at < text.size(); at += 100) {
    view->GetDocument()->SetTextFormat(bold, int64_t(at), int64_t(at + 50 < text.size() ? at + 50 : text.size()));
  }
  for (auto _ : state) {
    view->SetFormatNeeded();
    view->Format();
    benchmark::DoNotOptimize(view->GetLineBuffer().GetLineCount());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
  view->Release();
  handle->Release();
}

// One word of N letters: every line ends at the character that overflows.
void BM_UnbreakableParagraph(benchmark::State& state) {
  System system;
  const std::string text(size_t(state.range(0)), 'a');
  Orl::FontHandle* handle = Testing::MakeBoxFontHandle();
  Orl::TextFormat plain;
  plain.InitByDefaultValues();
  plain.SetFontHandle(handle);
  plain.SetFontSizeTwips(uint16_t(kSizeTwips));
  auto* view = new Orl::TextView(nullptr, nullptr, nullptr);
  view->GetDocument()->SetDefaultTextFormat(plain);
  view->SetViewRect(Render::RectF{0, 0, kWidthTwips + 80, 2000});
  view->SetWordWrap(true);
  view->GetDocument()->SetText(text.c_str(), ptrdiff_t(text.size()));
  for (auto _ : state) {
    view->SetFormatNeeded();
    view->Format();
    benchmark::DoNotOptimize(view->GetLineBuffer().GetLineCount());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
  view->Release();
  handle->Release();
}

// N characters of text with a tag every 20 characters (bold, italic, a font with size and colour,
// a paragraph every 400), read as HTML; the plain variant sets the same characters as text.
std::string MakeHtml(const std::string& text, std::string* plainOut) {
  std::string html, plain;
  static const char* const open[] = {"<B>", "<I>", "<FONT SIZE=\"14\" COLOR=\"#336699\">", "<U>"};
  static const char* const close[] = {"</B>", "</I>", "</FONT>", "</U>"};
  size_t kind = 0;
  for (size_t at = 0; at < text.size(); at += 20) {
    const std::string piece = text.substr(at, 20);
    if (at % 400 == 0) html += at == 0 ? "<P>" : "</P><P>";
    if ((at / 20) % 2 == 1) {
      html += open[kind % 4] + piece + close[kind % 4];
      ++kind;
    } else {
      html += piece;
    }
    plain += piece;
    if (at % 400 == 380) plain += '\n';
  }
  html += "</P>";
  if (plainOut) *plainOut = plain;
  return html;
}

void BM_SetHtmlText(benchmark::State& state) {
  System system;
  const std::string html = MakeHtml(MakeText(size_t(state.range(0))), nullptr);
  Orl::TextFormat plain;
  plain.InitByDefaultValues();
  for (auto _ : state) {
    auto* text = new Orl::StyledText();
    text->SetDefaultTextFormat(plain);
    text->ParseHtml(html.data(), html.size());
    benchmark::DoNotOptimize(text->GetLength());
    text->Release();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_SetPlainText(benchmark::State& state) {
  System system;
  std::string same;
  MakeHtml(MakeText(size_t(state.range(0))), &same);
  Orl::TextFormat plain;
  plain.InitByDefaultValues();
  for (auto _ : state) {
    auto* text = new Orl::StyledText();
    text->SetDefaultTextFormat(plain);
    text->SetText(same.c_str(), ptrdiff_t(same.size()));
    benchmark::DoNotOptimize(text->GetLength());
    text->Release();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// One character typed into the middle paragraph of a field of N paragraphs (60 characters each),
// then the next format pass: only that paragraph is laid out again.
void BM_TypeAndFormat(benchmark::State& state) {
  System system;
  const size_t paragraphs = size_t(state.range(0));
  std::string text;
  const std::string words = MakeText(60);
  for (size_t i = 0; i < paragraphs; ++i) text += words + '\n';
  Orl::FontHandle* handle = Testing::MakeBoxFontHandle();
  Orl::TextFormat plain;
  plain.InitByDefaultValues();
  plain.SetFontHandle(handle);
  plain.SetFontSizeTwips(uint16_t(kSizeTwips));
  auto* view = new Orl::TextView(nullptr, nullptr, nullptr);
  view->GetDocument()->SetDefaultTextFormat(plain);
  view->SetViewRect(Render::RectF{0, 0, kWidthTwips + 80, 2000});
  view->SetWordWrap(true);
  view->SetMultiline(true);
  view->GetDocument()->SetText(text.c_str(), ptrdiff_t(text.size()));
  view->EnsureFormatted();
  Orl::TextView::EditArgs args;
  args.Position = int64_t(paragraphs / 2 * 61 + 10);
  args.End = args.Position;
  args.Char = u'x';
  bool insert = true;
  for (auto _ : state) {
    // Typing and deleting in turn keeps the document the same size.
    view->EditCommand(insert ? Orl::TextView::Edit_InsertChar : Orl::TextView::Edit_DeleteChar, args);
    insert = !insert;
    view->EnsureFormatted();
    benchmark::DoNotOptimize(view->GetLineBuffer().GetLineCount());
  }
  view->Release();
  handle->Release();
}

}  // namespace

BENCHMARK(BM_TextLayout)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NaiveWrap)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormatPass)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnbreakableParagraph)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetHtmlText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetPlainText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeAndFormat)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
