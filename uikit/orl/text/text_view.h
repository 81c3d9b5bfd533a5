#pragma once
// The text engine's object behind every text field: the styled text document, its formatted
// lines, the highlighter, the text filter parameters, the view rectangle and the mode bits. The
// text render node formats and lays it out when the render tree is captured.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/line_lookup.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_filter_params.h"
#include "uikit/orl/text/text_layout.h"
#include "uikit/orl/text/word_wrap_request.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {
class Log;
class MemoryHeap;
}  // namespace Calyxa

namespace Calyxa::Orl {

class FontHandle;
class FontManager;
class Highlighter;
class ImageDesc;
class Paragraph;
class TextAllocator;
class TextEditor;
class TextFormat;
class TextStyleSource;
class TextView;

// What the view tells its owner, and the hooks the formatter offers it. Every answer has a
// default, so an owner overrides only what it needs.
class TextViewListener : public RefCountBaseNTS {
 public:
  // The hooks the listener offers the formatter.
  enum HostFlags : uint8_t { Host_WordWrap = 0x01, Host_Bidi = 0x10 };

  virtual void OnTextChanged(TextView*) {}
  virtual void OnLayoutChanged(TextView*) {}
  virtual uint8_t GetHostFlags() const { return 0; }
  // With Host_WordWrap: the listener may choose where a line that does not fit breaks. True when
  // it wrote its choice into the request.
  virtual bool OnWordWrap(TextView*, WordWrapRequest*) { return false; }
  // With Host_Bidi (and the view's bidirectional text on): the paragraph's `length` units in
  // display order into `visual`, the source offset of each into `indexMap` and their embedding
  // levels into `levels` (all zeroed, `length` entries each). True when the paragraph is to be
  // shown in that order, right to left.
  virtual bool ReorderParagraph(const char16_t* text, size_t length, char16_t* visual, uint32_t* indexMap,
                                uint8_t* levels) {
    (void)text, (void)length, (void)visual, (void)indexMap, (void)levels;
    return false;
  }
  // The name of the movie resource the text comes from, for reports.
  virtual const char* GetResourceName() const { return ""; }
  // Scrolling: the new horizontal scroll (twips) or first visible line, whoever moved it; then,
  // once per format pass that moved either, OnScrollChanged. OnLayoutChanged ends every pass.
  virtual void OnHScrollChanged(TextView*, uint32_t) {}
  virtual void OnVScrollChanged(TextView*, uint32_t) {}
  virtual void OnScrollChanged(TextView*) {}
  // The editor kit's questions and news: a key code it may translate before the key map sees it,
  // the cursor's new position, the blink's phase, and whether an edit may remove or insert text.
  virtual uint32_t TranslateKeyCode(TextView*, uint32_t code) { return code; }
  virtual void OnCursorMoved(TextView*, int64_t) {}
  virtual void OnBlinkChanged(TextView*, bool) {}
  virtual bool MayRemoveText(TextView*, int64_t start, int64_t length) { return (void)start, (void)length, true; }
  virtual bool MayInsertText(TextView*, int64_t position, int64_t length, const char16_t* text) {
    return (void)position, (void)length, (void)text, true;
  }
};

// The font of the run being formatted: kept while the runs after it name the same font.
struct FontSlot {
  FontSlot() = default;
  FontSlot(const FontSlot&) = delete;
  FontSlot& operator=(const FontSlot&) = delete;
  ~FontSlot();
  void Reset();
  const TextFormat* ResolvedFor = nullptr;  // counted
  FontHandle* Handle = nullptr;             // counted
};

// From a text format to the font handle the font search found for it, by the format's stamp:
// a format that dies during a pass may leave its address to another, never its stamp.
class FontHandleCache {
 public:
  FontHandleCache() = default;
  FontHandleCache(const FontHandleCache&) = delete;
  FontHandleCache& operator=(const FontHandleCache&) = delete;
  ~FontHandleCache() { Clear(); }

  // The key's handle replaced, or a new entry; takes a reference to the handle (and drops the
  // replaced one). False when the heap refuses.
  bool Set(const TextFormat* format, FontHandle* handle);
  // The entry's index, or -1.
  int64_t Find(const TextFormat* format) const;
  FontHandle* GetValue(int64_t index) const { return entries_[index].Value; }
  // Room for n entries: the next power of two, at least 8 (never too few for the entries held);
  // 0 drops every entry.
  bool Resize(size_t n);
  void Clear();
  size_t GetCount() const { return count_; }
  size_t GetCapacity() const { return entries_ ? mask_ + 1 : 0; }

 private:
  struct Entry {
    int64_t Next;  // -2 free, -1 end of chain
    uint64_t Key;  // the format's stamp
    FontHandle* Value;
  };
  size_t Home(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask_; }
  int64_t FindKey(uint64_t key) const;
  bool Rebuild(size_t capacity);
  void Place(uint64_t key, FontHandle* handle);

  Entry* entries_ = nullptr;
  size_t count_ = 0;
  size_t mask_ = 0;
};

// A marker string of the text that an image replaces.
struct ImageSubstitution {
  char16_t Text[15] = {};
  uint8_t Length = 0;
  ImageDesc* Image = nullptr;  // counted by the table
};

class TextView : public RefCountBase {
 public:
  enum ModeA : uint8_t {
    ModeA_AutoSizeWidth = 0x01,  // with auto-size: the width follows the text too
    ModeA_AutoSize = 0x02,
    ModeA_Multiline = 0x04,  // also what the HTML reader is told
    ModeA_WordWrap = 0x08,
    ModeA_Password = 0x10,
    ModeA_DeviceFont = 0x20,
    ModeA_FilterFlag6 = 0x40,
    ModeA_FilterFlag7 = 0x80,
  };
  // Auto-fit scales the laid-out text into the rectangle; its lines take the long form.
  enum ModeB : uint8_t {
    ModeB_VAlignMask = 0x0C,
    ModeB_AutoFitShrink = 0x10,
    ModeB_AutoFitFit = 0x20,
    ModeB_LongForm = 0x30,
  };
  // Where text shorter than the field stands, and which edge an auto-sized height keeps.
  enum VAlign : uint8_t { VAlign_None = 0, VAlign_Top = 1, VAlign_Bottom = 2, VAlign_Center = 3 };
  void SetVerticalAlignment(VAlign align) {
    const uint8_t bits = uint8_t((align & 3) << 2);
    if ((modeB_ & ModeB_VAlignMask) == bits) return;
    modeB_ = uint8_t((modeB_ & ~ModeB_VAlignMask) | bits);
    SetFormatNeeded();
  }
  VAlign GetVerticalAlignment() const { return VAlign((modeB_ & ModeB_VAlignMask) >> 2); }
  enum AutoFit : uint8_t { AutoFit_None = 0, AutoFit_Shrink = 1, AutoFit_Fit = 2 };
  void SetAutoFit(AutoFit mode) {
    modeB_ = uint8_t((modeB_ & ~ModeB_LongForm) | (uint8_t(mode & 3) << 4));
    SetFormatNeeded();
  }
  enum ModeD : uint8_t { ModeD_KeepBreaks = 0x08, ModeD_BidiActive = 0x40 };
  // Bidirectional text: the listener's reordering hook is asked (on by default).
  enum ModeC : uint8_t { ModeC_BidiText = 0x04 };
  uint8_t GetModeC() const { return modeC_; }
  void SetModeC(uint8_t bits, bool on) { modeC_ = on ? uint8_t(modeC_ | bits) : uint8_t(modeC_ & ~bits); }
  void SetModeD(uint8_t bits, bool on) { modeD_ = on ? uint8_t(modeD_ | bits) : uint8_t(modeD_ & ~bits); }
  enum State : uint8_t { State_PartialFormat = 0x01, State_FullFormat = 0x02, State_FormatNeeded = 0x03 };
  // Change kinds of the notification.
  // Change bits of the notification: formats applied, text edited, text appended; with
  // Change_All every line is laid out again.
  enum Change : int { Change_Format = 1, Change_Text = 2, Change_Appended = 6, Change_All = 0x100, Change_NewText = 0x106 };

  // Keeps references to the allocator (through the document), the font manager and the
  // reporter; any may be null.
  TextView(TextAllocator* allocator, FontManager* fontManager, Log* reporter);

  StyledText* GetDocument() const;
  FontManager* GetFontManager() const { return fontManager_; }
  Log* GetReporter() const { return reporter_; }
  void SetListener(TextViewListener* listener);
  TextViewListener* GetListener() const { return listener_; }
  // Made on first use.
  Highlighter* GetHighlighter();
  Highlighter* FindHighlighter() const { return highlighter_; }
  TextEditor* GetEditor() const { return editor_; }
  void SetEditor(TextEditor* editor);
  LineBuffer& GetLineBuffer() { return lines_; }
  const LineBuffer& GetLineBuffer() const { return lines_; }
  TextFilterParams& GetFilterParams() { return filterParams_; }
  void SetFilterParams(const TextFilterParams& params) { filterParams_ = params; }

  const Render::RectF& GetViewRect() const { return viewRect_; }
  // With `reformat`, a move or resize that cannot change how the lines break keeps them (they are
  // placed again at the next pass); any other marks every line for a new layout.
  void SetViewRect(const Render::RectF& rect, bool reformat = true);
  // Formats first: auto-size may move the rectangle.
  Render::RectF GetFormattedViewRect();
  // The laid-out text's size (twips); a format pass runs first when one is due.
  float GetTextWidth() {
    EnsureFormatted();
    return textWidth_;
  }
  float GetTextHeight() {
    EnsureFormatted();
    return textHeight_;
  }
  void SetTextSize(float width, float height) {
    textWidth_ = width;
    textHeight_ = height;
  }
  uint32_t GetMaxLength() const { return maxLength_; }
  void SetMaxLength(uint32_t length) { maxLength_ = length; }
  uint32_t GetBackgroundColor() const { return frameColors_[0]; }
  void SetBackgroundColor(uint32_t argb) { frameColors_[0] = argb; }
  uint32_t GetBorderColor() const { return frameColors_[1]; }
  void SetBorderColor(uint32_t argb) { frameColors_[1] = argb; }

  uint8_t GetModeA() const { return modeA_; }
  void SetModeA(uint8_t bits, bool on) { modeA_ = on ? uint8_t(modeA_ | bits) : uint8_t(modeA_ & ~bits); }
  uint8_t GetModeB() const { return modeB_; }
  void SetModeB(uint8_t bits, bool on) { modeB_ = on ? uint8_t(modeB_ | bits) : uint8_t(modeB_ & ~bits); }
  uint8_t GetModeD() const { return modeD_; }
  bool IsWordWrap() const { return (modeA_ & ModeA_WordWrap) != 0; }
  void SetWordWrap(bool on);
  bool IsPassword() const { return (modeA_ & ModeA_Password) != 0; }
  void SetPassword(bool on);
  bool IsMultiline() const { return (modeA_ & ModeA_Multiline) != 0; }
  void SetMultiline(bool on);
  // Auto-size: the view rectangle follows the text's height, and with `width` its width too.
  void SetAutoSize(bool on, bool width);
  // Each turns its setting on; a pass lays every line out again when it was off.
  void SetAutoSizeWidth();
  void SetAutoSizeHeight();
  uint8_t GetState() const { return state_; }
  bool NeedsFormat() const { return (state_ & State_FormatNeeded) != 0; }
  // Every line is rebuilt at the next pass.
  void SetFormatNeeded() { state_ |= State_FormatNeeded; }
  // Only the lines of paragraphs that changed are rebuilt at the next pass.
  void SetPartialFormatNeeded() { state_ |= State_PartialFormat; }
  bool NeedsFullFormat() const { return (state_ & State_FullFormat) != 0; }

  // Drops the document, the listener and the editor; the lines go too. Nothing the second time.
  void ReleaseDocument();
  // Length -1: up to the NUL. Continues in the formats of the document's last character.
  void AppendText(const char* utf8, ptrdiff_t length = -1);
  // Through the HTML reader, with the style sheet when one is given.
  // With `images`, the descriptors of the image tags met are added to it with a reference.
  void AppendHtml(const char* utf8, ptrdiff_t length = -1, const TextStyleSource* styles = nullptr,
                  ArrayBuf<ImageDesc*>* images = nullptr);
  // The document's text replaced: plain, or read as HTML (multiline as the view is). Length -1:
  // up to the NUL.
  void SetText(const char* utf8, ptrdiff_t length = -1);
  void SetText(const char16_t* text, ptrdiff_t count = -1);
  void SetHtmlText(const char* utf8, ptrdiff_t length = -1, bool condenseWhite = false,
                   ArrayBuf<ImageDesc*>* images = nullptr, const TextStyleSource* styles = nullptr);
  void SetHtmlText(const char16_t* text, ptrdiff_t count = -1, bool condenseWhite = false,
                   ArrayBuf<ImageDesc*>* images = nullptr, const TextStyleSource* styles = nullptr);
  // The plain text of every paragraph, UTF-8, appended to `out` when given.
  String GetText(String* out = nullptr) const;
  // The document as the HTML writer writes it.
  String GetHtmlText() const;
  // Deletes [start, end), then inserts `count` units of text there (-1: up to the NUL).
  void ReplaceText(const char16_t* text, int64_t start, int64_t end, ptrdiff_t count = -1);
  // Word wrap off (when it was on) and a new format pass.
  void ClearWordWrap();
  // Nothing when the text is already there; the table takes a reference to the image.
  bool AddImageSubstitution(const ImageSubstitution& entry);
  bool RemoveImageSubstitution(const char16_t* text, size_t length);
  size_t GetImageSubstitutionCount() const { return substitutions_.GetSize(); }
  const ImageSubstitution& GetImageSubstitution(size_t i) const { return substitutions_[i]; }
  void ClearImageSubstitutions();

  // The font handle for a format: the one cached for it in this pass, its own, the font
  // manager's answer, or else the manager's empty font, reporting the missing font once (unless
  // quiet) until formats are applied again. Not counted; null when no font can be had.
  FontHandle* ResolveFontHandle(const TextFormat& format, bool quiet = false);
  // As above, but the slot's font when the format names the same font as the slot's format.
  FontHandle* ResolveFont(FontSlot* slot, const TextFormat& format, bool quiet = false);
  // One report of a glyph the run's font lacks, under the same once-only rule.
  void ReportMissingGlyph(const TextFormat& format, FontHandle* handle, char16_t code);
  bool IsFontReported() const { return fontReported_; }
  void SetFontReported(bool on) { fontReported_ = on; }
  const char* GetResourceName() const;
  // The pixel size a run is drawn in: with the font's own scale and the view's font scale.
  float GetFontSize(const TextFormat& format, const FontHandle* handle) const;
  // In twentieths: 20 draws fonts at their size.
  void SetFontScale(uint16_t twentieths) { fontScale_ = twentieths; }
  FontHandleCache& GetFontHandleCache() { return fontCache_; }

  // Lays the document out into the lines when a format pass is due.
  void Format();
  // Scales the laid-out text into the text area as the auto-fit mode says.
  void ApplyAutoFit();
  // Writes the layout records of the visible lines into the builder.
  void CreateLayout(TextLayout::Builder* builder);
  // What a render needs: a format pass when one is due, the highlighter brought up to date with
  // the editor's composition, then the layout.
  void PrepareRender(TextLayout::Builder* builder);
  // Bumped by every format pass.
  uint16_t GetPassGeneration() const { return generation_; }
  // The id of the paragraph the last pass laid the editor's composition out in; -1 for none.
  int64_t GetCompositionParagraph() const { return compositionParagraph_; }
  void SetCompositionParagraph(int64_t id) { compositionParagraph_ = id; }

  // The change notification: text, formats or appended text mark the view for a new format
  // pass and tell the listener.
  virtual void OnDocumentChanged(int kind);
  // The document lost a paragraph: its lines go at the next pass (they name an id no paragraph
  // has any more).
  virtual void OnParagraphRemoved(Paragraph*) { SetPartialFormatNeeded(); }

  // Geometry behind the script's text-field members. Every query formats first when a pass is
  // due. Points are in the field's space, twips; boundaries come back without scrolling.
  struct LineMetrics {
    int32_t Width, Height, Ascent, Descent, X, Leading;
  };
  // An editor that is not read-only.
  bool IsEditable() const;
  // Formats when a pass is due; true when it did.
  bool EnsureFormatted();
  uint32_t GetNumLines();
  int64_t GetLineOffset(int64_t line);
  int64_t GetLineLength(int64_t line, bool* endsParagraph = nullptr);
  // The line's characters inside its paragraph's text (not copied), without the final
  // terminator; null for no such line.
  const char16_t* GetLineText(int64_t line, int64_t* count);
  bool GetLineMetrics(int64_t line, LineMetrics* out);
  int64_t GetLineIndexOfChar(int64_t position);
  int64_t GetLineIndexAtPoint(float x, float y);
  bool GetCharBoundaries(int64_t position, Render::RectF* out);
  // The glyph's own box: its font's bounds at its size (an image its rectangle, a paragraph's end
  // a third of its advance), from the baseline, with the font's ascent and descent as its
  // height; false for a position on no line.
  bool GetExactCharBoundaries(int64_t position, Render::RectF* out);
  int64_t GetCharIndexAtPoint(float x, float y);
  // The caret position nearest to x (field space, scrolled) on the line: past a glyph when x
  // lies beyond half its advance, never past a paragraph's end; -1 for no such line.
  int64_t GetCursorPosInLine(int64_t line, float x);
  // As above on the line at y: the first line above the text, the last below it.
  int64_t GetCursorPosAtPoint(float x, float y);
  int64_t GetFirstCharInParagraph(int64_t position);
  int64_t GetParagraphLength(int64_t position);
  uint32_t GetHScroll();
  uint32_t GetMaxHScroll();
  bool SetHScroll(uint32_t twips);
  uint32_t GetVScroll();
  uint32_t GetMaxVScroll();
  bool SetVScroll(uint32_t line);
  uint32_t GetBottomVScroll();
  // Scrolls so that the line is the last fully visible one (as far as the scroll range allows).
  bool ScrollLineToBottom(uint32_t line);
  // Where an auto-sized field's rectangle stays put as its width follows the text.
  enum AutoSizeAlign : uint8_t { AutoSizeAlign_Left = 0, AutoSizeAlign_Right = 1, AutoSizeAlign_Center = 2 };
  void SetAutoSizeAlignment(AutoSizeAlign align) { autoSizeAlign_ = align; }
  AutoSizeAlign GetAutoSizeAlignment() const { return AutoSizeAlign(autoSizeAlign_); }

  // Edits keep within the maximum length: an insert is cut to what the limit leaves, a single
  // character is refused. The result is the characters inserted, the length of a deleted range,
  // 1 for one deleted character, 0 when nothing changed.
  enum EditKind : uint8_t {
    Edit_InsertChar = 0,
    Edit_InsertText = 1,
    Edit_InsertStyled = 2,
    Edit_DeleteChar = 3,
    Edit_DeleteRange = 4,
    Edit_ReplaceWithChar = 5,
    Edit_ReplaceWithText = 6,
    Edit_ReplaceWithStyled = 7,
    // At a paragraph's start: first its bullet goes, then its indents, then the break before it.
    Edit_Backspace = 8,
  };
  struct EditArgs {
    int64_t Position = 0;
    int64_t End = 0;  // ranges: either order
    char16_t Char = 0;
    const char16_t* Text = nullptr;
    ptrdiff_t Count = -1;  // -1: up to the NUL
    const StyledText* Styled = nullptr;
  };
  int64_t EditCommand(EditKind kind, const EditArgs& args);
  // The document's length (its final terminator not counted).
  int64_t GetTextLength() const;
  // The selection highlight: the highlighter's entry of this id spans the selection.
  static constexpr int32_t kSelectionHighlightId = 0x7FFFFFFF;
  void SetSelection(int64_t anchor, int64_t end, bool update = true);
  int64_t GetSelectionAnchor() const { return selectionAnchor_; }
  int64_t GetSelectionEnd() const { return selectionEnd_; }
  void SetSelectionBackground(uint32_t argb);
  void SetSelectionTextColor(uint32_t argb);
  // The link under a point of the field: the characters of the run of its URL.
  bool GetLinkAtPoint(float x, float y, int64_t* start, int64_t* length);
  // Any paragraph aligned other than left.
  bool HasAlignedParagraphs() const;
  // What typing at the position gets: the formats of the character before it, or of the one at
  // it when it starts a paragraph.
  void UpdateTypingFormat(int64_t position);
  // Through the document; the next pass may report a missing font again.
  void SetTextFormat(const TextFormat& format, int64_t start, int64_t end);
  void SetParagraphFormat(const ParagraphFormat& format, int64_t start, int64_t end);

  static void* AllocateOnHeap(size_t size, const void* owner);

 protected:
  ~TextView() override;

 private:
  class Document;

  Document* document_ = nullptr;
  FontManager* fontManager_ = nullptr;
  TextViewListener* listener_ = nullptr;
  Highlighter* highlighter_ = nullptr;
  ArrayBuf<ImageSubstitution> substitutions_;
  LineBuffer lines_;
  // Reset whenever the lines change: by a format pass or by dropping the document.
  LineLookup lookup_;
  Render::RectF viewRect_;
  float textWidth_ = 0, textHeight_ = 0;
  uint32_t maxLength_ = 0;
  TextEditor* editor_ = nullptr;
  TextFilterParams filterParams_;
  Log* reporter_ = nullptr;
  uint32_t frameColors_[2] = {0, 0};
  uint8_t modeA_ = 0x80;
  uint8_t modeB_ = 0;
  uint8_t modeC_ = ModeC_BidiText;
  uint8_t modeD_ = 0;
  uint8_t state_ = 0;
  bool fontReported_ = false;
  uint8_t autoSizeAlign_ = AutoSizeAlign_Left;
  int64_t selectionAnchor_ = 0, selectionEnd_ = 0;
  uint32_t selectionColors_[2] = {0xFF000000u, 0xFFFFFFFFu};  // background, text
  uint16_t fontScale_ = 20;
  FontHandleCache fontCache_;
  uint16_t generation_ = 0;
  int64_t compositionParagraph_ = -1;
  uint32_t lastMaxVScroll_ = 0;
  void FormatOnce();
  void PlaceVertically();
  void RealignLines();
};

}  // namespace Calyxa::Orl
