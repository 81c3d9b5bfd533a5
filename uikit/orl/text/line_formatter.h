#pragma once
// Breaks one paragraph into lines: glyphs go onto a scratch line as the formatter places them,
// and CheckWrap decides, glyph by glyph, whether the line must end before the glyph being placed,
// going back to the last break point (after a space) when there is one. Finished lines go into
// the text view's line buffer.

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/text/format_position.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/text_view.h"

#include <cstdint>

namespace Calyxa {
class Log;
}

namespace Calyxa::Orl {

class Font;
class FontHandle;
class ImageDesc;
class Paragraph;
class TextView;

class LineFormatter {
 public:
  enum State : uint8_t { State_Placing = 1, State_ForcedBreak = 2 };
  // A paragraph leading that says: each line takes its fonts' own leading.
  static constexpr int32_t kFontLeading = INT32_MIN;

  // One glyph of the scratch line with what its slots will say.
  struct ScratchGlyph {
    LineGlyph Entry;
    FontHandle* Font;  // not counted: the view's font cache holds it
    uint32_t Color;
    int32_t Ascent;  // twips, of the glyph's font at its size
    int32_t Descent;
    int32_t Leading;  // the font's own leading, twips
    bool Whitespace;  // counts for justification
    bool Breakable;   // whitespace a line may end in: takes no width at the line's end
    bool Tab;         // used one of the paragraph's tab stops
    ImageDesc* Image;  // an inline image (not counted: its format holds it)
  };

  LineFormatter(TextView* view, Log* reporter);
  LineFormatter(const LineFormatter&) = delete;
  LineFormatter& operator=(const LineFormatter&) = delete;

  // Starts a paragraph whose first line begins at y; margins in twips. With a composition, its
  // characters are laid out in place; `shownStart` is where the paragraph starts as shown (after
  // a composition in an earlier paragraph).
  void BeginParagraph(const Paragraph* paragraph, int32_t y, float availableWidth, float leftMargin,
                      float rightMargin, float indent, int32_t leading, uint8_t alignment,
                      CompositionSource* composition = nullptr, int64_t shownStart = -1);
  // The paragraph is shown right to left in the order the listener gave (`count` units, with
  // the offset each came from; both arrays outlive the paragraph's formatting). Its lines are
  // laid out in that order and each is turned round when it is finished.
  void SetReordered(const char16_t* visual, const int64_t* sources, int64_t count);
  // The run being placed: its glyph template (kept by the caller), font and size in twips. A
  // hyphen the listener asks for is drawn in it.
  void SetRun(const ScratchGlyph* tmpl, Font* font, float twips) {
    run_ = tmpl;
    runFont_ = font;
    runTwips_ = twips;
  }
  FormatPosition& GetCurrent() { return current_; }
  // Appends a glyph for the current character to the scratch line.
  bool AddGlyph(const ScratchGlyph& glyph) {
    if (!glyphs_.PushBack(glyph)) return false;
    penX_ += float(glyph.Entry.GetAdvance());
    return true;
  }
  // The current character can end a line after itself (after a space).
  void SaveBreakPoint();
  size_t GetGlyphCount() const { return glyphs_.GetSize(); }
  float GetPenX() const { return penX_; }
  // Kerning lands on the glyph before the one being placed.
  void AdjustLastAdvance(int32_t delta);
  // Appends a copy of `glyph` for the caller to finish in place, then CommitGlyph moves the pen
  // past it; null when the heap refuses.
  ScratchGlyph* AppendGlyph(const ScratchGlyph& glyph) {
    if (!glyphs_.PushBack(glyph)) return nullptr;
    return &glyphs_[glyphs_.GetSize() - 1];
  }
  void CommitGlyph() { penX_ += float(glyphs_[glyphs_.GetSize() - 1].Entry.GetAdvance()); }
  const ScratchGlyph* GetLastGlyph() const { return glyphs_.GetSize() ? &glyphs_[glyphs_.GetSize() - 1] : nullptr; }
  // Tab stops used so far in the paragraph, the current line's included.
  uint32_t GetTabsUsed() const;
  void SetExtent(float extent) { extent_ = extent; }
  void ForceBreakAt(uint32_t characters) {
    state_ = State_ForcedBreak;
    forcedCount_ = characters;
  }
  void CountPlaced(uint32_t n) { placed_ += n; }

  // True when the line was broken at the saved break point: the current position went back
  // there and the caller lays out from it again. False otherwise, also when the line ended just
  // before the glyph being placed (a word longer than the line) or did not end at all; the
  // caller tells the two apart with GetGlyphCount.
  bool CheckWrap() {
    // Most glyphs fit: that answer needs no call.
    if (state_ == State_Placing &&
        !(view_->IsWordWrap() && !forcedBreakPending_ &&
          penX_ + extent_ + leftMargin_ + (firstLine_ ? indent_ : 0) > available_ - rightMargin_)) {
      return false;
    }
    return CheckWrapSlow();
  }
  // Moves the scratch line into the line buffer; false when the heap refuses.
  bool FinishLine();
  // Offers the line that does not fit to the listener's word-wrap hook. True when the listener
  // chose another break: the position went back to the line's start and the line is laid out
  // again up to that break.
  bool TryHostWrap();
  // Turns a right-to-left line's glyphs round into display order (a final line end stays last).
  void ReorderLine();
  int32_t GetNextY() const { return y_; }
  // Where reports of missing glyphs go.
  Log* GetReporter() const { return reporter_; }
  int32_t GetWidestLine() const { return widest_; }
  void Widen(int32_t reach) { widest_ = reach > widest_ ? reach : widest_; }
  // Where the next finished line goes in the line buffer.
  void SetInsertIndex(uint32_t index) { insertAt_ = index; }
  uint32_t GetInsertIndex() const { return insertAt_; }

 private:
  void ResetLine();
  bool CheckWrapSlow();
  // The "-" glyph of the current run and its width in twips; false when the font has none.
  bool MakeHyphen(ScratchGlyph* out, float* width) const;

  TextView* view_;
  Log* reporter_;
  ArrayBuf<ScratchGlyph> glyphs_;
  FormatPosition current_;
  FormatPosition breakPoint_;
  size_t breakGlyphs_ = 0;
  float breakPenX_ = 0;
  bool forcedBreakPending_ = false;
  float penX_ = 0;
  float extent_ = 0;
  float leftMargin_ = 0;
  float indent_ = 0;
  float rightMargin_ = 0;
  float available_ = 0;
  uint8_t state_ = State_Placing;
  uint32_t forcedCount_ = 0;
  uint32_t placed_ = 0;
  const Paragraph* paragraph_ = nullptr;
  int64_t lineStart_ = 0;  // shown offset in the paragraph of the line's first character
  int64_t shownStart_ = 0;  // where the paragraph starts as shown
  int32_t y_ = 0;
  int32_t leading_ = 0;
  int32_t widest_ = 0;
  uint32_t tabsBeforeLine_ = 0;
  uint32_t insertAt_ = 0;
  uint8_t alignment_ = 0;
  bool firstLine_ = true;

  // The listener's hooks.
  TextViewListener* listener_ = nullptr;
  bool hostWrap_ = false;
  bool hyphenWanted_ = false;
  bool rightToLeft_ = false;
  // The line's first position, to lay the line out again up to the listener's break.
  FormatPosition lineStartPosition_;
  // The paragraph as the listener sees it, NUL-terminated, and the pen positions of a request.
  ArrayBuf<char16_t> hostText_;
  ArrayBuf<float> hostWidths_;
  const ScratchGlyph* run_ = nullptr;
  Font* runFont_ = nullptr;
  float runTwips_ = 0;
};

}  // namespace Calyxa::Orl
