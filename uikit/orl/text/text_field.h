#pragma once
// The display object that shows, and optionally edits, styled text in a playing movie: made from
// an edit-text definition or by scripts. Text, formats, layout and editing live in its text view;
// the text field translates between display-object concerns (bounds, hit testing, advance,
// render node) and text-view operations.

#include "uikit/kernel/kit_string.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/text/link_range_list.h"
#include "uikit/orl/text/text_view.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Render {
class FilterSet;
class Image;
}

namespace Calyxa::Orl {

class EditTextChar;
class ImageDesc;
class ImageSubstitutionTable;
class ParagraphFormat;
class ScriptStyleSheet;
class Sprite;
class StyleTable;
class TextField;
class TextFormat;
class TextReplacementState;
class StyledText;

// The text view's listener inside the text field.
class TextFieldViewHandler : public TextViewListener {
 public:
  enum Flags : uint8_t { Flag_WrapHook = 0x01, Flag_Default = 0x0E, Flag_SubstituteParagraphs = 0x10 };

  explicit TextFieldViewHandler(TextField* field) : field_(field) {}
  void OnTextChanged(TextView* view) override;
  void OnLayoutChanged(TextView* view) override;
  uint8_t GetHostFlags() const override { return flags_; }
  // The text replacement state's word wrap, in pixels; false without the state.
  bool OnWordWrap(TextView* view, WordWrapRequest* request) override;
  // The state's paragraph substitution while it offers one.
  bool ReorderParagraph(const char16_t* text, size_t length, char16_t* visual, uint32_t* indexMap,
                        uint8_t* levels) override;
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
    // The height follows the text, keeping the edge the vertical alignment names.
    Flag_VerticalAutoSize = 0x20000,
    // Glyphs are drawn as shapes at every size, never from the glyph cache's bitmaps.
    Flag_ForceVector = 0x40000,
  };

  // Keeps a reference to the definition (which must not be null).
  TextField(EditTextChar* def, MovieDefImpl* movieDef, MovieRootHooks* movieRoot, DisplayObject* parent, int32_t id);

  uint32_t GetTextFieldFlags() const { return flags_; }
  // The script's switches that only the next parse or input reads (condense white, wheel, rich
  // clipboard, HTML).
  void SetTextFieldFlag(uint32_t bits, bool on) { flags_ = on ? (flags_ | bits) : (flags_ & ~bits); }
  TextView* GetView() const { return view_; }
  EditTextChar* GetDefinition() const { return def_; }

  // ---- text ----
  // True when the render node was marked changed (always, unless nothing changed).
  bool SetText(const char* utf8, bool asHtml, bool notify = true);
  bool SetTextWide(const char16_t* text, bool asHtml);
  // The HTML flag alone (the host sets it before it replaces the text).
  void SetHtml(bool html) { flags_ = html ? (flags_ | Flag_Html) : (flags_ & ~uint32_t(Flag_Html)); }
  // HTML: with a style sheet the text as set, else what the view writes; otherwise plain text.
  String GetText(bool asHtml) const;
  String GetHtmlText() const;
  // The text as last set, or as the document holds it after edits since.
  const String& GetStoredText() const;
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
  // The input method may compose text into the field: IME not turned off, editable, no password.
  bool AcceptsIME() const { return !(flags_ & (Flag_NoIME | Flag_Password)) && !IsReadOnly(); }
  bool IsSelectable() const;
  void SetWordWrap(bool on);
  void SetMultiline(bool on);
  void SetAutoSize(bool on);
  void SetPassword(bool on);
  // "setNoTranslate": the text replacement state is not offered this field's text.
  void SetNoTranslate(bool on) { flags_ = on ? (flags_ | Flag_NoTranslate) : (flags_ & ~uint32_t(Flag_NoTranslate)); }
  bool GetNoTranslate() const { return (flags_ & Flag_NoTranslate) != 0; }
  // "setIMEEnabled": false refuses input-method input.
  void SetIMEEnabled(bool on) { flags_ = on ? (flags_ & ~uint32_t(Flag_NoIME)) : (flags_ | Flag_NoIME); }
  // The view rectangle's top-left corner in the parent's space (twips, rounded half away from
  // zero); recomputed when forced, when a change made the kept one stale or when the field was
  // moved since.
  void GetTopLeft(float* x, float* y, bool force = false) const;
  // ---- script geometry: the position is the text rectangle's corner ----
  // A record taken anew from the matrix holds the corner, not the origin.
  void GetGeomData(GeomData* out) const override;
  // Pixels.
  double GetX() const override;
  double GetY() const override;
  // NaN is ignored, infinities count as 0: the field moves so that its text rectangle's corner
  // lands at the value.
  void SetX(double pixels) override;
  void SetY(double pixels) override;
  void SetXScale(double percent) override;
  void SetYScale(double percent) override;
  void SetRotation(double degrees) override;
  // Pixels: only the right (bottom) edge moves.
  void SetWidth(double pixels) override;
  void SetHeight(double pixels) override;
  // The 3D composition with the text rectangle's corner at the script position.
  void UpdateTransform3D() override;
  // The text is formatted and laid out again at the next capture.
  void SetNeedsLayoutUpdate();

  // ---- images in the text ----
  // Finds or creates the render image of every image tag the HTML reader met and sizes its
  // descriptor; a tag that cannot be resolved keeps its empty descriptor.
  void ProcessImageTags(const ArrayBuf<ImageDesc*>& tags);
  // Registers (referenced) or replaces the descriptor of a substitution name; names compare
  // byte for byte. False when out of memory.
  bool SetImageSubstitution(const String& name, ImageDesc* desc);
  void RemoveImageSubstitution(const String& name);
  void ClearImageSubstitutions();
  // Not counted for the caller; null for an unknown name.
  ImageDesc* FindImageSubstitution(const String& name) const;
  // A script's substitution: registered under `id` when it has one, handed to the view, and
  // laid out again. False when the view refuses it (no text, or text it already has).
  bool AddImageSubstitution(const ImageSubstitution& entry, const String& id);
  // The substitution registered under `id` shows `image`; a null image takes it out of the view
  // and the table. False for an unknown id.
  bool UpdateImageSubstitution(const String& id, Render::Image* image);
  size_t GetImageSubstitutionCount() const;
  // One element of a script's image substitutions, as the script side read it: what was not
  // present is null or not flagged. Sizes are pixels.
  struct ImageSubstitutionRequest {
    const char* SubString = nullptr;  // UTF-8
    Render::Image* Image = nullptr;   // the BitmapData's render image, null when not one
    bool HasWidth = false, HasHeight = false, HasBaseLineX = false, HasBaseLineY = false;
    double Width = 0, Height = 0, BaseLineX = 0, BaseLineY = 0;
    const char* Id = nullptr;
  };
  // Checks the element (a sub-string of 1 to 15 characters, an image without a zero side),
  // sizes its descriptor, registers it under its id and hands it to the view; a failure is
  // reported through the field's log with the element's index and adds nothing. False then.
  bool ProceedImageSubstitution(const ImageSubstitutionRequest& request, int32_t index);
  // Empties the id table and the view's substitutions.
  void ResetImageSubstitutions();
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
  // The point in movie space: 1 with this field as target, 2 for nothing under the point (or a
  // field outside the controller's focus group), 3 for a point over the field that takes no
  // mouse input (not selectable, no link there).
  int FindTopMostEntityAt(float x, float y, TopMostResult* result) override;
  void SetChangeMask(uint8_t mask) override;
  void AdvanceFrame(bool nextFrame, float framePos) override;
  void OnLoaded() override;
  void OnRemoved() override;
  int GetType() const override { return Type_TextField; }
  int QueryOrderedAdvance(bool linked) override;
  // Static text never takes focus, nor does a field another controller holds; else the focus
  // groups decide.
  bool IsFocusAllowed(MovieImpl* movie, uint32_t controller) override;
  bool IsFocusAllowedByParentMask(MovieImpl* movie, uint32_t controller) override;
  // Text fields draw no focus rectangle: their caret and selection show the focus.
  bool IsFocusRectOn() const override { return false; }

  // ---- input ----
  static constexpr uint32_t kControllerCount = 6;
  // The view's editor, made when missing (read-only, selectable and rich-copy flags from the
  // definition and the field; the movie's clipboard and key map).
  TextEditor* CreateTextEditor();
  void SetSelectable(bool on);
  // False when the editor refuses (never: kept for the script's answer); null clears.
  bool SetRestrict(const char16_t* text);
  const char16_t* GetRestrict() const;
  // -1 without an editor, or for a read-only field that is not selectable.
  int64_t GetCaretIndex() const;
  void ReplaceText(const char16_t* text, int64_t begin, int64_t end);
  void SetOverwriteMode(bool on);
  // "type": "input" makes the field editable (not under a style sheet), "dynamic" read-only.
  void SetInputType(bool input);
  // The font of the text at the caret for the input method's candidate list, forced on the
  // sprite's definition as "$IMECandidateListFont".
  void SetIMECandidateListFont(Sprite* candidateList);
  // "alwaysShowSelection": losing focus keeps the selection.
  void SetAlwaysShowSelection(bool on) {
    flags_ = on ? (flags_ | Flag_AlwaysShowSelection) : (flags_ & ~uint32_t(Flag_AlwaysShowSelection));
  }
  void SetEditorFocus(bool focused, bool showSelection);
  int32_t GetFocusController() const { return focusController_; }
  void NotifyCompanionFocus(bool gained, DisplayObject* other, uint32_t controller, int32_t kind) override;
  // Key events for the focused field go to the editor; the controller's keyboard slot is
  // marked in `handled` so no other object takes the same key.
  bool OnKeyEvent(const EventId& event, uint32_t* handled);
  void VisitTree(const EventId& event, bool* handled) override;
  bool OnCharEvent(uint32_t character, uint32_t controller) override;
  bool OnMouseWheel(int32_t delta) override;
  bool PropagateEvent(const EventId& event) override;
  bool DeliverMouseEvent(const EventId& event) override;
  bool IsTabEnabled() const override;
  // 1 the link cursor, 2 the text cursor.
  int32_t GetCursorType() const override;

  // ---- links ----
  enum LinkUpdate : int { Link_Press = 0, Link_Release = 1, Link_RollOver = 2, Link_RollOut = 3 };
  // Rebuilds the link ranges from the document's runs (the per-controller state too).
  void CollectLinkRanges();
  // "a" then "a:link" over every link range, keeping each range's styled text.
  void ApplyLinkStyles();
  // True when the text's formatting changed.
  bool UpdateLinkState(int kind, uint32_t controller, int64_t start, int64_t length);
  size_t GetLinkCount() const { return links_.GetSize(); }
  const LinkRange& GetLink(size_t i) const { return links_[i]; }

 protected:
  ~TextField() override;

  // What the field asks of the movie's mouse and focus state (overridable for hosts and tests).
  virtual uint32_t GetMouseButtons(uint32_t controller) const;
  // The object the controller's mouse is engaged with (not counted), or null.
  virtual DisplayObject* GetMouseEngaged(uint32_t controller) const;
  virtual bool HasKeyboardFocus(uint32_t controller) const;
  virtual void SetMouseCursor(uint32_t controller, int32_t cursor);
  // Whether the companion lets the character in.
  virtual bool AllowsTextInput(uint32_t character, uint32_t controller) const;
  // What the field tells its script companion: the text changed, the scroll state may have
  // changed, a controller's mouse came over (or left) the link starting at `linkStart`. Nothing
  // without a companion.
  virtual void NotifyTextChanged() {}
  virtual void NotifyScrollChanged() {}
  virtual void NotifyLinkHover(bool over, int64_t linkStart, uint32_t controller) {
    (void)over, (void)linkStart, (void)controller;
  }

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
  mutable String text_;
  // Edits made the document differ from text_: it is taken again when read.
  mutable bool textStale_ = false;
  const StyleTable* styleSheet_ = nullptr;
  Render::FilterSet* filters_ = nullptr;
  ScriptStyleSheet* scriptSheet_ = nullptr;
  // The corner as last worked out, and the matrix it was worked out under.
  mutable float topLeftX_ = 0, topLeftY_ = 0;
  mutable Render::Matrix2x4 topLeftMatrix_;
  mutable bool positionStale_ = true;
  // Script positions setting the corner: SetX (axis 0) or SetY (axis 1).
  void SetCornerPosition(double pixels, int axis);
  TextFieldViewHandler* handler_ = nullptr;
  // Made on the first registered substitution.
  ImageSubstitutionTable* imageSubstitutions_ = nullptr;

  // Input.
  struct ControllerLink {
    int32_t Tracked = 0;  // 1-based index into links_, 0 none
    uint8_t Hovered = 0;
    uint8_t Pressed = 0;
  };
  bool ShowsLinks() const;
  // Whether another controller than this one holds the field's focus.
  bool FocusHeldByOther(uint32_t controller) const { return focusController_ != -1 && focusController_ != int32_t(controller); }
  // The field advances for its editor while a selection is dragged or while it is editable and
  // holds the focus.
  bool EditorNeedsTicks() const;
  // The link under the controller's mouse.
  bool LinkUnderMouse(uint32_t controller, int64_t* start, int64_t* length) const;
  bool ReleaseTrackedLink(uint32_t controller, bool rollOut);
  void ClearLinks();
  int32_t focusController_ = -1;
  // Set while the field itself reshapes its view (setting text, styling links): the view's
  // change callbacks are then no edits to tell the companion of.
  uint8_t reshaping_ = 0;
  LinkRangeList links_;
  ControllerLink controllerLinks_[kControllerCount];
};

}  // namespace Calyxa::Orl
