// Pasting into a restricted single-line field: 10^3, 10^4 and 10^5 characters of letters, digits,
// capitals and punctuation into a field that takes "a-z0-9" (capitals become lower case, the
// rest is dropped). The goal is a flat cost per pasted character.

#include "uikit/kernel/system.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/text_clipboard.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_test_fonts.h"
#include "uikit/orl/text/text_view.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_RestrictedPaste(benchmark::State& state) {
  Calyxa::System kit;
  Calyxa::Orl::FontHandle* handle = Calyxa::Testing::MakeBoxFontHandle();
  auto* view = new Calyxa::Orl::TextView(nullptr, nullptr, nullptr);
  Calyxa::Orl::TextFormat format;
  format.InitByDefaultValues();
  format.SetFontHandle(handle);
  format.SetFontSizeTwips(240);
  view->GetDocument()->SetDefaultTextFormat(format);
  Calyxa::Orl::ParagraphFormat paragraph;
  paragraph.InitByDefaultValues();
  view->GetDocument()->SetDefaultParagraphFormat(paragraph);
  view->SetViewRect(Calyxa::Render::RectF{0, 0, 4000, 400});
  auto* editor = new Calyxa::Orl::TextEditor(false, true);
  editor->Attach(view);
  view->SetEditor(editor);
  auto* clipboard = new Calyxa::Orl::TextClipboard;
  editor->SetClipboard(clipboard);
  editor->SetRestrict(u"a-z0-9");

  const size_t count = size_t(state.range(0));
  const std::u16string pattern = u"abQ3-x. Z9";
  std::u16string text;
  while (text.size() < count) text += pattern;
  text.resize(count);
  clipboard->SetText(text.data(), text.size());

  for (auto _ : state) {
    state.PauseTiming();
    view->SetText("");
    editor->ResetCursor(Calyxa::Orl::TextEditor::Reset_WholeText);
    state.ResumeTiming();
    benchmark::DoNotOptimize(editor->Paste(0, 0, false));
  }
  // Five of every ten pattern characters pass as they are and two as lower case.
  const size_t kept = size_t(view->GetTextLength());
  if (kept != count * 7 / 10) state.SkipWithError("the paste did not keep the restricted text");
  state.counters["kept"] = double(kept);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));

  editor->Release();
  clipboard->Release();
  view->Release();
  handle->Release();
}

BENCHMARK(BM_RestrictedPaste)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
