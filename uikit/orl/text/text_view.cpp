#include "uikit/orl/text/text_view.h"

#include "uikit/kernel/log.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/movie/font_manager.h"
#include "uikit/orl/text/format_position.h"
#include "uikit/orl/text/highlighter.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/paragraph_formatter.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_view_document.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <strings.h>

namespace Calyxa::Orl {

StyledText* TextView::GetDocument() const { return document_; }

// FontHandleCache

bool FontHandleCache::Rebuild(size_t capacity) {
  Entry* old = entries_;
  const size_t oldCapacity = GetCapacity();
  auto* fresh = static_cast<Entry*>(GlobalHeap->Alloc(capacity * sizeof(Entry)));
  if (!fresh) return false;
  for (size_t i = 0; i < capacity; ++i) fresh[i] = Entry{-2, 0, nullptr};
  entries_ = fresh;
  mask_ = capacity - 1;
  count_ = 0;
  for (size_t i = 0; i < oldCapacity; ++i) {
    if (old[i].Next != -2) Place(old[i].Key, old[i].Value);
  }
  GlobalHeap->Free(old);
  return true;
}

bool FontHandleCache::Resize(size_t n) {
  if (n == 0) {
    Clear();
    return true;
  }
  // Never fuller than the four fifths an insertion allows.
  if (n * 4 < count_ * 5) n = (count_ * 5 + 3) / 4;
  size_t want = 8;
  while (want < n) want *= 2;
  return want == GetCapacity() || Rebuild(want);
}

// Takes over the caller's reference.
void FontHandleCache::Place(uint64_t key, FontHandle* handle) {
  const size_t home = Home(key);
  Entry& at = entries_[home];
  ++count_;
  if (at.Next == -2) {
    at = Entry{-1, key, handle};
    return;
  }
  size_t free = (home + 1) & mask_;
  while (entries_[free].Next != -2) free = (free + 1) & mask_;
  if (Home(at.Key) == home) {
    // Same chain: the new entry follows the head.
    entries_[free] = Entry{at.Next, key, handle};
    at.Next = int64_t(free);
    return;
  }
  // The slot holds an entry of another chain: move it out, then take the slot.
  size_t previous = Home(at.Key);
  while (entries_[previous].Next != int64_t(home)) previous = size_t(entries_[previous].Next);
  entries_[free] = at;
  entries_[previous].Next = int64_t(free);
  at = Entry{-1, key, handle};
}

bool FontHandleCache::Set(const TextFormat* format, FontHandle* handle) {
  const uint64_t key = format->GetStamp();
  const int64_t found = FindKey(key);
  if (found >= 0) {
    if (handle) handle->AddRef();
    if (entries_[found].Value) entries_[found].Value->Release();
    entries_[found].Value = handle;
    return true;
  }
  if (!entries_) {
    if (!Rebuild(8)) return false;
  } else if (count_ * 5 > GetCapacity() * 4 && !Rebuild(GetCapacity() * 2)) {
    return false;
  }
  if (handle) handle->AddRef();
  Place(key, handle);
  return true;
}

int64_t FontHandleCache::Find(const TextFormat* format) const { return FindKey(format->GetStamp()); }

int64_t FontHandleCache::FindKey(uint64_t key) const {
  if (!entries_) return -1;
  const size_t home = Home(key);
  if (entries_[home].Next == -2 || Home(entries_[home].Key) != home) return -1;
  for (int64_t i = int64_t(home); i != -1; i = entries_[i].Next) {
    if (entries_[i].Key == key) return i;
  }
  return -1;
}

void FontHandleCache::Clear() {
  if (!entries_) return;
  for (size_t i = 0; i <= mask_; ++i) {
    if (entries_[i].Next != -2 && entries_[i].Value) entries_[i].Value->Release();
  }
  GlobalHeap->Free(entries_);
  entries_ = nullptr;
  count_ = 0;
  mask_ = 0;
}

// TextView

TextView::TextView(TextAllocator* allocator, FontManager* fontManager, Log* reporter)
    : fontManager_(fontManager), reporter_(reporter) {
  MemoryHeap* heap = GlobalHeap->GetHeapOf(this);
  document_ = heap ? new (heap) Document(allocator, this) : new Document(allocator, this);
  if (fontManager_) fontManager_->AddRef();
  if (reporter_) reporter_->AddRef();
  filterParams_.SetDefaults();
  modeB_ = uint8_t(modeB_ & 0xC0);
  filterParams_.SetDefaults();
}

TextView::~TextView() {
  ReleaseDocument();
  ClearImageSubstitutions();
  delete highlighter_;
  if (reporter_) reporter_->Release();
  filterParams_.SetGradient(nullptr);
  if (editor_) editor_->Release();
  editor_ = nullptr;
  lines_.Destroy();
  if (listener_) listener_->Release();
  if (fontManager_) fontManager_->Release();
  fontCache_.Clear();
}

void TextView::ReleaseDocument() {
  if (!document_) return;
  document_->Detach();
  document_->Release();
  document_ = nullptr;
  if (listener_) listener_->Release();
  listener_ = nullptr;
  if (editor_) editor_->Release();
  editor_ = nullptr;
  lines_.SetFlags(uint8_t(lines_.GetFlags() | LineBuffer::Flag_ScrollChanged));
  lines_.RemoveLines(0, lines_.GetLineCount());
  lookup_.Reset();
}

void TextView::SetListener(TextViewListener* listener) {
  if (listener) listener->AddRef();
  if (listener_) listener_->Release();
  listener_ = listener;
}

Highlighter* TextView::GetHighlighter() {
  if (!highlighter_) highlighter_ = new Highlighter;
  return highlighter_;
}

void TextView::SetEditor(TextEditor* editor) {
  if (editor) editor->AddRef();
  if (editor_) editor_->Release();
  editor_ = editor;
}

void TextView::SetViewRect(const Render::RectF& rect, bool reformat) {
  if (rect == viewRect_) return;
  const Render::RectF before = viewRect_;
  viewRect_ = rect;
  lines_.SetViewRect(Render::RectF{rect.x1 + 40, rect.y1 + 40, rect.x2 - 40, rect.y2 - 40});
  if (!reformat) return;
  // The lines stay as they are when their breaks and x positions cannot depend on the width and
  // nothing places them from the bottom: a pass then only moves and clamps.
  const bool allVisible = lines_.TextFits();
  const float oldWidth = before.x2 - before.x1, newWidth = rect.x2 - rect.x1;
  const float oldHeight = before.y2 - before.y1, newHeight = rect.y2 - rect.y1;
  // A field all of whose text showed may need scrolling, or other lines, once it shrinks.
  const bool widthKeepsLines = oldWidth == newWidth || (!IsWordWrap() && autoSizeAlign_ == AutoSizeAlign_Left &&
                                                       !HasAlignedParagraphs() && (newWidth > oldWidth || !allVisible));
  const bool heightKeepsLines = newHeight >= oldHeight || !allVisible;
  const VAlign valign = GetVerticalAlignment();
  const bool partial = ((modeB_ >> 4) & 3) == AutoFit_None && (valign == VAlign_None || valign == VAlign_Top) &&
                       widthKeepsLines && heightKeepsLines;
  if (partial) {
    SetPartialFormatNeeded();
  } else {
    SetFormatNeeded();
  }
}

Render::RectF TextView::GetFormattedViewRect() {
  EnsureFormatted();
  return viewRect_;
}

void TextView::SetAutoSizeWidth() {
  if ((modeA_ & (ModeA_AutoSize | ModeA_AutoSizeWidth)) == (ModeA_AutoSize | ModeA_AutoSizeWidth)) return;
  SetModeA(ModeA_AutoSize | ModeA_AutoSizeWidth, true);
  SetFormatNeeded();
}

void TextView::SetAutoSizeHeight() {
  if (modeA_ & ModeA_AutoSize) return;
  SetModeA(ModeA_AutoSize, true);
  SetFormatNeeded();
}

void TextView::SetWordWrap(bool on) {
  if (IsWordWrap() == on) return;
  SetModeA(ModeA_WordWrap, on);
  SetFormatNeeded();
}

void TextView::SetPassword(bool on) {
  if (IsPassword() == on) return;
  SetModeA(ModeA_Password, on);
  SetFormatNeeded();
}

void TextView::SetMultiline(bool on) {
  if (IsMultiline() == on) return;
  SetModeA(ModeA_Multiline, on);
  SetFormatNeeded();
}

void TextView::SetAutoSize(bool on, bool width) {
  const uint8_t before = modeA_;
  SetModeA(ModeA_AutoSize, on);
  SetModeA(ModeA_AutoSizeWidth, on && width);
  if (modeA_ != before) SetFormatNeeded();
}

void TextView::ClearWordWrap() {
  if (!IsWordWrap()) return;
  SetModeA(ModeA_WordWrap, false);
  state_ |= 2;
}

void TextView::OnDocumentChanged(int kind) {
  if (kind & Change_All) {
    SetFormatNeeded();
  } else {
    SetPartialFormatNeeded();
  }
  if (listener_) listener_->OnTextChanged(this);
}

void TextView::AppendText(const char* utf8, ptrdiff_t length) {
  if (!document_) return;
  const TextFormat* textFormat = nullptr;
  const ParagraphFormat* paragraphFormat = nullptr;
  const int64_t size = document_->GetLength();
  const bool continued = size > 0 && document_->GetTextAndParagraphFormatAt(size - 1, &textFormat, &paragraphFormat);
  const int mode = (modeD_ & ModeD_KeepBreaks) ? int(StyledText::Break_CrLfAsOne) : int(StyledText::Break_Each);
  if (continued) {
    document_->AppendText(utf8, length, mode, textFormat, paragraphFormat);
  } else {
    document_->AppendText(utf8, length, mode);
  }
  OnDocumentChanged(Change_Appended);
}

void TextView::AppendHtml(const char* utf8, ptrdiff_t length, const TextStyleSource* styles,
                          ArrayBuf<ImageDesc*>* images) {
  if (!document_) return;
  const size_t size = length < 0 ? std::strlen(utf8) : size_t(length);
  document_->ParseHtml(utf8, size, false, styles, IsMultiline(), images);
  OnDocumentChanged(Change_Appended);
}

namespace {

// Code units in order; a prefix sorts before the longer text.
int CompareUnits(const char16_t* a, size_t an, const char16_t* b, size_t bn) {
  const size_t n = an < bn ? an : bn;
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return an == bn ? 0 : (an < bn ? -1 : 1);
}

}  // namespace

bool TextView::AddImageSubstitution(const ImageSubstitution& entry) {
  if (entry.Length == 0 || entry.Length > 15) return false;
  size_t at = 0;
  while (at < substitutions_.GetSize()) {
    const ImageSubstitution& s = substitutions_[at];
    const int c = CompareUnits(s.Text, s.Length, entry.Text, entry.Length);
    if (c == 0) return false;
    if (c > 0) break;
    ++at;
  }
  const size_t n = substitutions_.GetSize();
  if (!substitutions_.Resize(n + 1)) return false;
  ImageSubstitution* data = substitutions_.GetData();
  std::memmove(static_cast<void*>(data + at + 1), data + at, (n - at) * sizeof(ImageSubstitution));
  data[at] = entry;
  if (entry.Image) entry.Image->AddRef();
  SetFormatNeeded();
  return true;
}

bool TextView::RemoveImageSubstitution(const char16_t* text, size_t length) {
  for (size_t i = 0; i < substitutions_.GetSize(); ++i) {
    ImageSubstitution& s = substitutions_[i];
    if (CompareUnits(s.Text, s.Length, text, length) != 0) continue;
    if (s.Image) s.Image->Release();
    ImageSubstitution* data = substitutions_.GetData();
    std::memmove(static_cast<void*>(data + i), data + i + 1, (substitutions_.GetSize() - i - 1) * sizeof(ImageSubstitution));
    substitutions_.Resize(substitutions_.GetSize() - 1);
    SetFormatNeeded();
    return true;
  }
  return false;
}

void TextView::ClearImageSubstitutions() {
  for (size_t i = 0; i < substitutions_.GetSize(); ++i) {
    if (substitutions_[i].Image) substitutions_[i].Image->Release();
  }
  substitutions_.Clear();
}

namespace {

uint32_t SearchFlags(const TextFormat& format, bool deviceFont) {
  return (format.IsBold() ? uint32_t(Font::Flag_Bold) : 0u) | (format.IsItalic() ? uint32_t(Font::Flag_Italic) : 0u) |
         (deviceFont ? uint32_t(Font::Flag_DeviceFont) : 0u);
}

bool NamesSameFont(const TextFormat& a, const TextFormat& b) {
  if (a.IsBold() != b.IsBold() || a.IsItalic() != b.IsItalic()) return false;
  if (a.GetFontHandle() || b.GetFontHandle()) return a.GetFontHandle() == b.GetFontHandle();
  if (!a.IsPresent(TextFormat::Present_FontName) || !b.IsPresent(TextFormat::Present_FontName)) return false;
  return strcasecmp(a.GetFontName().ToCStr(), b.GetFontName().ToCStr()) == 0;
}

}  // namespace

FontSlot::~FontSlot() { Reset(); }

void FontSlot::Reset() {
  if (Handle) Handle->Release();
  if (ResolvedFor) const_cast<TextFormat*>(ResolvedFor)->Release();
  Handle = nullptr;
  ResolvedFor = nullptr;
}

FontHandle* TextView::ResolveFont(FontSlot* slot, const TextFormat& format, bool quiet) {
  // Runs that differ in size or colour only keep the font of the run before them.
  if (slot->Handle && slot->ResolvedFor && NamesSameFont(*slot->ResolvedFor, format)) return slot->Handle;
  FontHandle* handle = ResolveFontHandle(format, quiet);
  if (handle) handle->AddRef();
  const_cast<TextFormat&>(format).AddRef();
  slot->Reset();
  slot->Handle = handle;
  slot->ResolvedFor = &format;
  return handle;
}

FontHandle* TextView::ResolveFontHandle(const TextFormat& format, bool quiet) {
  // A format keeps the handle first found for it for the whole pass.
  const int64_t found = fontCache_.Find(&format);
  if (found >= 0) return fontCache_.GetValue(found);
  FontHandle* handle = format.GetFontHandle();
  if (handle) {
    handle->AddRef();
  } else if (fontManager_ && format.IsPresent(TextFormat::Present_FontName)) {
    handle = fontManager_->FindFont(format.GetFontName().ToCStr(), SearchFlags(format, modeA_ & ModeA_DeviceFont),
                                    !format.IsPresent(TextFormat::Present_SingleFace));
  }
  if (!handle) {
    if (!quiet && !fontReported_ && reporter_) {
      const char* name = format.IsPresent(TextFormat::Present_FontName) ? format.GetFontName().ToCStr() : "";
      FontSearchLog log;
      if (fontManager_) {
        if (FontHandle* again = fontManager_->FindFont(name, SearchFlags(format, modeA_ & ModeA_DeviceFont),
                                                       !format.IsPresent(TextFormat::Present_SingleFace), &log)) {
          again->Release();
        }
      }
      Log::LogError(reporter_, "Missing font \"%s\" in \"%s\". Search log:\n%s", name, GetResourceName(),
                    log.GetText().ToCStr());
      fontReported_ = true;
    }
    if (fontManager_) handle = fontManager_->GetEmptyFont();
    if (!handle) return nullptr;
  }
  const bool cached = fontCache_.Set(&format, handle);
  handle->Release();
  return cached ? handle : nullptr;
}

void TextView::ReportMissingGlyph(const TextFormat& format, FontHandle* handle, char16_t code) {
  if (fontReported_ || !reporter_) return;
  const char* name = format.IsPresent(TextFormat::Present_FontName) ? format.GetFontName().ToCStr() : "";
  FontSearchLog log;
  if (fontManager_) {
    if (FontHandle* again = fontManager_->FindFont(name, SearchFlags(format, modeA_ & ModeA_DeviceFont),
                                                   !format.IsPresent(TextFormat::Present_SingleFace), &log)) {
      again->Release();
    }
  }
  Font* font = handle ? handle->GetFont() : nullptr;
  const String ranges = font ? font->GetCharRanges() : String();
  Log::LogError(reporter_, "Missing \"%s\" glyph '%c' (0x%x) in \"%s\".\nFont has %u glyphs, ranges %s.\nSearch log: \n%s", name,
                char(code & 0xFF), unsigned(code), GetResourceName(), font ? font->GetGlyphShapeCount() : 0u,
                ranges.ToCStr(), log.GetText().ToCStr());
  fontReported_ = true;
}

const char* TextView::GetResourceName() const { return listener_ ? listener_->GetResourceName() : ""; }

float TextView::GetFontSize(const TextFormat& format, const FontHandle* handle) const {
  float size = float(format.GetFontSizeTwips()) * 0.05f;
  if (handle && handle->GetScale() != 1.0f) size *= handle->GetScale();
  if (fontScale_ != 20) size *= float(fontScale_) * 0.05f;
  return size;
}

void TextView::Format() {
  // A listener told of the pass may change the view again: a few more passes settle it.
  for (int pass = 0; pass < 4 && NeedsFormat(); ++pass) FormatOnce();
}

void TextView::FormatOnce() {
  lookup_.Reset();
  ParagraphFormatter(this).Format();
  ++generation_;
  state_ = uint8_t(state_ & ~State_FormatNeeded);
  if (modeA_ & ModeA_AutoSize) {
    // The rectangle follows the text, its 40-twip gutters included: the width keeps the left
    // edge, the right edge or the centre as the auto-size alignment says, the height its top,
    // bottom or centre as the vertical alignment says.
    if (modeA_ & ModeA_AutoSizeWidth) {
      const float width = textWidth_ + 80;
      if (autoSizeAlign_ == AutoSizeAlign_Right) {
        viewRect_.x1 = viewRect_.x2 - width;
      } else if (autoSizeAlign_ == AutoSizeAlign_Center) {
        const float centre = (viewRect_.x1 + viewRect_.x2) / 2;
        viewRect_.x1 = centre - width / 2;
        viewRect_.x2 = centre + width / 2;
      } else {
        viewRect_.x2 = viewRect_.x1 + width;
      }
    }
    const float height = textHeight_ + 80;
    switch (GetVerticalAlignment()) {
      case VAlign_Bottom:
        viewRect_.y1 = viewRect_.y2 - height;
        break;
      case VAlign_Center: {
        const float middle = (viewRect_.y1 + viewRect_.y2) / 2;
        viewRect_.y1 = middle - height / 2;
        viewRect_.y2 = middle + height / 2;
        break;
      }
      default:
        viewRect_.y2 = viewRect_.y1 + height;
        break;
    }
    lines_.SetViewRect(Render::RectF{viewRect_.x1 + 40, viewRect_.y1 + 40, viewRect_.x2 - 40, viewRect_.y2 - 40});
  }
  ApplyAutoFit();
  // Scrolls past the new text come back to its end.
  bool scrolled = false;
  const uint32_t maxV = GetMaxVScroll();
  if (maxV != lastMaxVScroll_) scrolled = true;
  lastMaxVScroll_ = maxV;
  if (lines_.GetFirstVisibleLine() > maxV) {
    lines_.SetFirstVisibleLine(maxV);
    scrolled = true;
    if (listener_) listener_->OnVScrollChanged(this, maxV);
  }
  PlaceVertically();
  RealignLines();
  const uint32_t maxH = GetMaxHScroll();
  if (lines_.GetHScroll() > maxH) {
    lines_.SetHScroll(maxH);
    lines_.SetFlags(uint8_t(lines_.GetFlags() | LineBuffer::Flag_ScrollChanged));
    scrolled = true;
    if (listener_) listener_->OnHScrollChanged(this, maxH);
  }
  if (scrolled && listener_) listener_->OnScrollChanged(this);
  // All visible: nothing to scroll to and no caret that may need room past the text.
  const float areaWidth = viewRect_.x2 - viewRect_.x1 - 80, areaHeight = viewRect_.y2 - viewRect_.y1 - 80;
  const bool fits = !IsEditable() && textWidth_ <= areaWidth && textHeight_ <= areaHeight && lines_.GetHScroll() == 0;
  lines_.SetFlags(uint8_t((lines_.GetFlags() & ~LineBuffer::Flag_TextFits) | (fits ? LineBuffer::Flag_TextFits : 0)));
  // What a listener asked while the pass was still moving lines is not kept.
  lookup_.Reset();
  if (listener_) listener_->OnLayoutChanged(this);
}

void TextView::PlaceVertically() {
  VAlign align = GetVerticalAlignment();
  // A single line fitted into its field sits in the middle unless told otherwise.
  if (align == VAlign_None && ((modeB_ >> 4) & 3) != AutoFit_None && !IsMultiline()) align = VAlign_Center;
  if ((modeA_ & ModeA_AutoSize) || (align != VAlign_Bottom && align != VAlign_Center)) return;
  Render::RectF area{viewRect_.x1 + 40, viewRect_.y1 + 40, viewRect_.x2 - 40, viewRect_.y2 - 40};
  const float height = area.y2 - area.y1;
  float text = textHeight_;
  if (text > height) {
    // Taller text: what is shown is the lines from the first visible to the last fully visible.
    const uint32_t n = lines_.GetLineCount();
    const uint32_t first = lines_.GetFirstVisibleLine();
    if (first < n) {
      const Line* top = lines_.GetLine(first);
      const Line* bottom = lines_.GetLine(GetBottomVScroll());
      text = float(bottom->GetY() + int32_t(bottom->GetHeight()) - top->GetY());
    }
  }
  if (text < height) area.y1 = align == VAlign_Bottom ? area.y2 - text : area.y1 + (height - text) / 2;
  lines_.SetViewRect(area);
}

void TextView::RealignLines() {
  // Right and centred lines of a field whose width is only known now take their places in it.
  const bool widthFollows = (modeA_ & ModeA_AutoSize) && (modeA_ & ModeA_AutoSizeWidth);
  if (!widthFollows && ((modeB_ >> 4) & 3) == AutoFit_None) return;
  const Render::RectF& area = lines_.GetViewRect();
  const float width = std::round(area.x2 - area.x1);
  for (uint32_t i = 0; i < lines_.GetLineCount(); ++i) {
    Line* line = lines_.GetLine(i);
    const int32_t w = line->GetWidth();
    float x;
    if (line->GetAlignment() == Line::Align_Right) {
      x = width - float(w);
    } else if (line->GetAlignment() == Line::Align_Center) {
      x = std::round(width / 2) - float(w / 2);
    } else {
      continue;
    }
    line->SetX(int32_t(std::max(0.0f, x)));
  }
}

void TextView::ApplyAutoFit() {
  const uint8_t mode = uint8_t((modeB_ >> 4) & 3);
  if (mode != AutoFit_Shrink && mode != AutoFit_Fit) return;
  const float width = viewRect_.x2 - viewRect_.x1 - 80, height = viewRect_.y2 - viewRect_.y1 - 80;
  float factor = 1;
  if (mode == AutoFit_Shrink) {
    // Text that fits a dimension leaves it alone.
    if (textWidth_ > width && textWidth_ > 0) factor = std::min(factor, width / textWidth_);
    if (textHeight_ > height && textHeight_ > 0) factor = std::min(factor, height / textHeight_);
  } else {
    // Fit also grows; a dimension of almost no text sets no bound.
    bool bounded = false;
    factor = 1e30f;
    if (textWidth_ >= 20) factor = std::min(factor, width / textWidth_), bounded = true;
    if (textHeight_ >= 20) factor = std::min(factor, height / textHeight_), bounded = true;
    if (!bounded) return;
  }
  if (factor == 1 || factor <= 0) return;
  // The smallest line stays readable: 6 pixels.
  const uint32_t least = lines_.GetMinLineHeight();
  if (least > 0 && float(least) * factor < 120) factor = 120.0f / float(least);
  textWidth_ *= factor;
  textHeight_ *= factor;
  lines_.Scale(factor);
}

void TextView::CreateLayout(TextLayout::Builder* builder) {
  if ((frameColors_[0] >> 24) != 0 || (frameColors_[1] >> 24) != 0) builder->SetFrameColors(frameColors_[0], frameColors_[1]);
  TextFilterDesc filter;
  filterParams_.GetDescriptor(&filter);
  // A glyph record per glyph and a few per line: the stream is sized once.
  size_t glyphs = 0;
  for (uint32_t i = lines_.GetFirstVisibleLine(); i < lines_.GetLineCount(); ++i) glyphs += lines_.GetLine(i)->GetGlyphCount();
  size_t estimate = glyphs * 8 + size_t(lines_.GetLineCount()) * 48;
  // With culling only the visible lines are written: the estimate stays modest then.
  if (!lines_.IsNoCulling() && estimate > (size_t(1) << 16)) estimate = size_t(1) << 16;
  builder->ReserveRecords(estimate);
  TextLayout::Build(lines_, builder, highlighter_, filter, reporter_);
  builder->ViewRect = viewRect_;
}

void TextView::PrepareRender(TextLayout::Builder* builder) {
  EnsureFormatted();
  // A highlight cursor is a highlight like the others; a plain one is drawn over the text.
  const bool highlightCursor = editor_ && (editor_->GetFlags() & TextEditor::Flag_HighlightCursor);
  if (highlightCursor) editor_->DrawCursor(builder);
  if (highlighter_) {
    // Highlights after or around a composition move or grow with it, as its text is shown.
    CompositionSpan span;
    CompositionSource* composition = editor_ ? editor_->GetComposition() : nullptr;
    if (composition) span = CompositionSpan{composition->GetStart(), composition->GetLength()};
    highlighter_->UpdateEffectiveRanges(composition ? &span : nullptr);
  }
  CreateLayout(builder);
  if (editor_ && !highlightCursor) editor_->DrawCursor(builder);
}

void* TextView::AllocateOnHeap(size_t size, const void* owner) {
  MemoryHeap* heap = owner ? GlobalHeap->GetHeapOf(owner) : nullptr;
  return heap ? heap->Alloc(size) : GlobalHeap->Alloc(size);
}

}  // namespace Calyxa::Orl
