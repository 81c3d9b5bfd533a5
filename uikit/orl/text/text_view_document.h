#pragma once
// The text view's document: styled text that tells its view of every change. The view's
// operations are spread over several files, and each that reaches into the document sees it here.

#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_view.h"

#include <cstdint>

namespace Calyxa::Orl {

// The view's document tells the view of every change.
class TextView::Document : public StyledText {
 public:
  Document(TextAllocator* allocator, TextView* view) : StyledText(allocator), view_(view) {}
  void Detach() { view_ = nullptr; }

 protected:
  void OnTextInserting(int64_t, int64_t, const char*) override { Notify(); }
  void OnWideTextInserting(int64_t, int64_t, const char16_t*) override { Notify(); }
  void OnTextRemoving(int64_t, int64_t) override { Notify(); }
  void OnParagraphRemoving(Paragraph* paragraph) override {
    if (view_) view_->OnParagraphRemoved(paragraph);
  }
  // New formats may name fonts or glyphs that are missing too: they are worth one more report.
  void OnTextFormatApplying(int64_t, int64_t) override {
    if (view_) view_->SetFontReported(false);
  }

 private:
  // The paragraphs that changed say so by their modification counters.
  void Notify() {
    if (view_) view_->SetPartialFormatNeeded();
  }
  TextView* view_;
};

}  // namespace Calyxa::Orl
