#pragma once
// The display object that shows, and optionally edits, styled text in a playing movie: made from
// an edit-text definition or by scripts. Text, formats, layout and editing live in its text view;
// the text field translates between display-object concerns (bounds, hit testing, advance,
// render node) and text-view operations.

#include "uikit/kernel/kit_string.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/text/text_view.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Render {
class FilterSet;
}

namespace Calyxa::Orl {

class EditTextChar;
class ParagraphFormat;
class ScriptStyleSheet;
class StyleTable;
class TextField;
class TextFormat;
class TextReplacementState;

// The text view's listener inside the text field.
class TextFieldViewHandler : public TextViewListener {
 public:
  enum Flags : uint8_t { Flag_WrapHook = 0x01, Flag_Default = 0x0E, Flag_SubstituteParagraphs = 0x10 };

  explicit TextFieldViewHandler(TextField* field) : field_(field) {}
  void OnTextChanged(TextView* view) override;
  void OnLayoutChanged(TextView* view) override;
  void Detach() { field_ = nullptr; }
  uint8_t GetHandlerFlags() const { return flags_; }
  // The word-wrap hook and paragraph substitution bits follow the text replacement state.
  void UpdateFromState(const TextReplacementState* state);

 private:
  TextField* field_;
  uint8_t flags_ = Flag_Default;
};

class TextField : public InteractiveObject {
 public:
  enum Flags : uint32_t {
    Flag_AutoSizeRequested = 0x1,
    Flag_Html = 0x2,
    Flag_Password = 0x4,
    Flag_NoTranslate = 0x8,
    Flag_CondenseWhite = 0x10,
    Flag_OverLink = 0x20,
    Flag_MouseWheel = 0x80,
    Flag_RichClipboard = 0x100,
    Flag_AlwaysShowSelection = 0x200,
    Flag_NoIME = 0x800,
    Flag_LastSetWasHtml = 0x1000,
    Flag_PositionStale = 0x2000,
    Flag_ReevaluateAdvance = 0x4000,
    Flag_Changed = 0x10000,
  };

  // Keeps a reference to the definition (which must not be null).
  TextField(EditTextChar* def, MovieDefImpl* movieDef, AS3::MovieRoot* movieRoot, DisplayObject* parent, int32_t id);

  uint32_t GetTextFieldFlags() const { return flags_; }
  TextView* GetView() const { return view_; }
  EditTextChar* GetDefinition() const { return def_; }

  // ---- text ----
  // True when the render node was marked changed (always, unless nothing changed).
  bool SetText(const char* utf8, bool asHtml, bool notify = true);
  bool SetTextWide(const char16_t* text, bool asHtml);
  // HTML: with a style sheet the text as set, else what the view writes; otherwise plain text.
  String GetText(bool asHtml) const;
  String GetHtmlText() const;
  const String& GetStoredText() const { return text_; }
  void AppendText(const char* utf8);
  void AppendHtml(const char* utf8);
  uint32_t GetTextColor() const;
  void SetTextColor(uint32_t rgb);
  // Pixels, after a pending format pass.
  float GetTextWidth();
  float GetTextHeight();
  uint64_t GetSelectionBegin() const;
  uint64_t GetSelectionEnd() const;
  // Makes the editor when there is none.
  void SetSelection(uint64_t begin, uint64_t end);
  void InitDefaultFormats(TextFormat* text, ParagraphFormat* paragraph);
  void ResetDefaultFormats();
  // What the script companion answers about its style sheet; the field does not own it.
  void SetStyleSheet(const StyleTable* styles) { styleSheet_ = styles; }
  // The script's style-sheet object (counted): its table, and its parse state, which the
  // advance reads so that a sheet parsed anew takes effect.
  void SetScriptStyleSheet(ScriptStyleSheet* sheet);
  const StyleTable* GetStyleSheet() const { return styleSheet_; }
  // The script runtime makes every field of a script-driven movie together with its script
  // part: such a field is an HTML field with an editor.
  void OnScriptPartCreated();

  // ---- colours and options ----
  void SetBackground(bool on);
  void SetBackgroundColor(uint32_t rgb);
  void SetBorder(bool on);
  void SetBorderColor(uint32_t rgb);
  bool IsReadOnly() const;
  bool IsSelectable() const;
  void SetWordWrap(bool on);
  void SetMultiline(bool on);
  void SetAutoSize(bool on);
  void SetPassword(bool on);
  // "setNoTranslate": the text replacement state is not offered this field's text.
  void SetNoTranslate(bool on) { flags_ = on ? (flags_ | Flag_NoTranslate) : (flags_ & ~uint32_t(Flag_NoTranslate)); }
  // The view rectangle's top-left corner in the parent's space (twips, rounded half away from
  // zero); recomputed when forced or when a change made the kept one stale.
  void GetTopLeft(float* x, float* y, bool force = false);
  // Pixels.
  float GetX() {
    float x, y;
    GetTopLeft(&x, &y);
    return x * 0.05f;
  }
  float GetY() {
    float x, y;
    GetTopLeft(&x, &y);
    return y * 0.05f;
  }
  // Pixels: only the right (bottom) edge moves.
  void SetWidth(float pixels);
  void SetHeight(float pixels);
  // The text is formatted and laid out again at the next capture.
  void SetNeedsLayoutUpdate();
  void SetTextFilters(const Render::FilterSet* filters);
  // The view's blur and shadow as a filter set (kept, not counted for the caller); null when the
  // view has none.
  Render::FilterSet* GetTextFilters();

  // ---- display-object operations ----
  Render::TreeNode* CreateRenderNode(Render::Context& context) override;
  CharacterDef* GetCharacterDef() const override;
  void GetBounds(Render::RectF* out, const Render::Matrix2x4& m) const override;
  void GetRectBounds(Render::RectF* out, const Render::Matrix2x4& m) const override;
  bool HitTestLocalPoint(float x, float y, unsigned flags) const override;
  // The point in the parent's space: 1 with this field as target, 2 for nothing under the point,
  // 3 for a point over the field that takes no mouse input (not selectable, no link there).
  int FindTopMostEntityAt(float x, float y, TopMostResult* result) override;
  void SetChangeMask(uint8_t mask) override;
  void AdvanceFrame(bool nextFrame, float framePos) override;
  void OnLoaded() override;
  void OnRemoved() override;
  int GetType() const override { return Type_TextField; }
  int QueryOrderedAdvance(bool linked) override;

 protected:
  ~TextField() override;

 private:
  friend class TextFieldViewHandler;
  void CreateEditor();
  // Text longer than this is cut (with a warning) before it is stored.
  static constexpr size_t kMaxTextBytes = size_t(4) << 20;
  size_t BoundedTextBytes(const char* utf8) const;
  // The definition's maximum length, when it has one, bounds the document.
  void ApplyMaxLength();
  // The movie's text replacement state, with a reference; null without one.
  TextReplacementState* FindTextReplacement() const;
  // HTML into the view with the definition's formats under the current defaults.
  void ParseHtmlText(const char* utf8, size_t size);
  // Offers the text; true when the view now holds what is to be shown (the replacement, or HTML
  // parsed for the offer).
  bool OfferToReplacement(TextReplacementState* state, const char* utf8, bool asHtml);

  EditTextChar* def_;
  TextView* view_ = nullptr;
  uint32_t flags_ = 0;
  String text_;
  const StyleTable* styleSheet_ = nullptr;
  Render::FilterSet* filters_ = nullptr;
  ScriptStyleSheet* scriptSheet_ = nullptr;
  float topLeftX_ = 0, topLeftY_ = 0;
  TextFieldViewHandler* handler_ = nullptr;
};

}  // namespace Calyxa::Orl
