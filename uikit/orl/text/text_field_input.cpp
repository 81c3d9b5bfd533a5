// A text field's interactive side: the editor that typing, keys and the mouse go through, focus,
// the mouse wheel, and links that follow the mouse with their "a:hover" and "a:active" styles.

#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/movie/font_manager.h"
#include "uikit/orl/movie/font_state_bag.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/text/edit_text_char.h"
#include "uikit/orl/text/style_sheet.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_clipboard.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_key_map.h"
#include "uikit/orl/text/virtual_keyboard_state.h"

#include <algorithm>

namespace Calyxa::Orl {

namespace {

// Key code that the key-down path treats as Insert: it flips overwrite mode after the editor has
// handled the key.
constexpr uint32_t kKeyInsert = 45;
// Key events reach the editor with this modifier bit added (the modifiers are known).
constexpr uint32_t kModifiersKnown = 0x80;
// PropagateEvent handles this event id the same way as a plain mouse up: it releases any link and
// ends the editor's mouse hold.
constexpr uint32_t kMouseUpOutside = 0x1000;
// Focus changes made with the keyboard (Tab and arrows).
constexpr int32_t kFocusByKeyboard = 2;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Editor

TextEditor* TextField::CreateTextEditor() {
  // The view keeps at most one editor. Returning the one it already holds means repeated calls
  // from SetSelectable, SetRestrict or SetInputType never replace it or lose its caret and
  // selection.
  if (TextEditor* existing = view_->GetEditor()) return existing;
  // Read-only and selectable are read from the definition's flags only at creation. Later changes
  // go through SetReadOnly and SetSelectable.
  auto* editor = new TextEditor((def_->TextFlags & EditTextChar::ReadOnly) != 0,
                                (def_->TextFlags & EditTextChar::Selectable) != 0);
  // Rich copying follows the field's flag as it stands when the editor is made, not later changes
  // to it.
  editor->SetCopyRich((flags_ & Flag_RichClipboard) != 0);
  editor->Attach(view_);
  if (MovieImpl* movie = GetMovieImpl()) {
    if (FontStateBag* states = movie->GetFontStates()) {
      // Each state comes back with an added reference, and either may be null. Both references are
      // given back once the editor has been handed them.
      auto* clipboard = static_cast<TextClipboard*>(states->GetStateAddRef(State_TextClipboard));
      auto* keys = static_cast<TextKeyMap*>(states->GetStateAddRef(State_TextKeyMap));
      editor->SetClipboard(clipboard);
      editor->SetKeyMap(keys);
      if (clipboard) clipboard->Release();
      if (keys) keys->Release();
    }
  }
  view_->SetEditor(editor);
  // After SetEditor the view keeps the editor alive, so callers get a pointer they must not
  // release.
  editor->Release();  // the view holds it
  return editor;
}

void TextField::CreateEditor() { CreateTextEditor(); }

// Switching selection on creates the editor if needed; switching it off never creates one.
void TextField::SetSelectable(bool on) {
  if (on) {
    CreateTextEditor()->SetSelectable(true);
  } else if (TextEditor* editor = view_->GetEditor()) {
    editor->SetSelectable(false);
  }
}

// Null lifts the restriction of an existing editor without creating one. Any other string creates
// the editor. Both paths return true.
bool TextField::SetRestrict(const char16_t* text) {
  if (!text) {
    if (TextEditor* editor = view_->GetEditor()) editor->SetRestrict(nullptr);
    return true;
  }
  CreateTextEditor()->SetRestrict(text);
  return true;
}

const char16_t* TextField::GetRestrict() const {
  const TextEditor* editor = view_->GetEditor();
  return editor ? editor->GetRestrict() : nullptr;
}

// Gives -1 when there is no editor or the field is neither editable nor selectable, as with a
// read-only, non-selectable "x".
int64_t TextField::GetCaretIndex() const {
  const TextEditor* editor = view_->GetEditor();
  if (!editor || (IsReadOnly() && !IsSelectable())) return -1;
  return int64_t(editor->GetCaret());
}

void TextField::ReplaceText(const char16_t* text, int64_t begin, int64_t end) {
  TextView::EditArgs args;
  args.Position = begin;
  args.End = end;
  // A null text replaces begin..end with nothing, which deletes the range.
  args.Text = text ? text : u"";
  view_->EditCommand(TextView::Edit_ReplaceWithText, args);
  if (TextEditor* editor = view_->GetEditor()) {
    // The length is clamped at zero before the unsigned cast so a negative length cannot wrap into
    // a huge bound.
    const auto length = uint64_t(std::max<int64_t>(view_->GetTextLength(), 0));
    // Example: replacing 0..5 of "hello" with "hi" leaves length 2, so a caret at 5 moves back to
    // 2 before Clamp gets the same bound.
    if (editor->GetCaret() > length) editor->SetCaret(length);
    editor->Clamp(length);
  }
  // The field is marked changed and relaid out even when the replacement left the text as it was.
  flags_ |= Flag_Changed;
  SetNeedsLayoutUpdate();
}

void TextField::SetOverwriteMode(bool on) {
  if (TextEditor* editor = view_->GetEditor()) editor->SetOverwrite(on);
}

void TextField::SetEditorFocus(bool focused, bool showSelection) {
  (void)showSelection;
  TextEditor* editor = view_->GetEditor();
  // Fields without an editor, or with a read-only one, are left untouched here.
  if (!editor || editor->IsReadOnly()) return;
  editor->SetFocused(focused);
  if (focused) editor->SetCursorVisible(true);
  SetNeedsLayoutUpdate();
}

void TextField::SetInputType(bool input) {
  if (input) {
    // A field with a style sheet stays as it is. Turning input off never creates an editor.
    if (!styleSheet_) CreateTextEditor()->SetReadOnly(false);
  } else if (TextEditor* editor = view_->GetEditor()) {
    editor->SetReadOnly(true);
  }
}

void TextField::SetIMECandidateListFont(Sprite* candidateList) {
  const StyledText* document = view_->GetDocument();
  if (!candidateList || !document) return;
  const TextEditor* editor = view_->GetEditor();
  const TextFormat* format = nullptr;
  const ParagraphFormat* paragraph = nullptr;
  // Uses the format at the caret, and falls back to the document's default when there is no editor
  // or the lookup fails.
  if (!editor || !document->GetTextAndParagraphFormatAt(int64_t(editor->GetCaret()), &format, &paragraph)) {
    format = document->GetDefaultTextFormat();
  }
  if (!format) return;
  FontManager* manager = nullptr;
  // Only ancestors are searched, nearest container first; the first font manager found is used.
  for (DisplayObject* up = GetParent(); up && !manager; up = up->GetParent()) {
    if (up->GetFlags() & Flag_Container) manager = static_cast<DisplayObjContainer*>(up)->GetFontManager();
  }
  if (!manager) return;
  // The search flags name bold and italic the other way round from the format.
  const uint32_t flags = (format->IsBold() ? 2u : 0u) | (format->IsItalic() ? 1u : 0u);
  // Example: a bold, non-italic format searches with flags 2.
  FontHandle* found = manager->FindFont(format->GetFontName().ToCStr(), flags, true);
  if (!found) return;
  // The font's own movie definition is preferred; otherwise the manager's is used.
  MovieDefImpl* source = found->GetSource() ? found->GetSource() : manager->GetMovieDef();
  // The candidate list gets the found resource and flags under a fixed name, with no manager. The
  // found handle is released once these have been read.
  auto* handle = new FontHandle(nullptr, found->GetResource(), "$IMECandidateListFont", found->GetFlags(), source);
  found->Release();
  if (!handle) return;
  candidateList->SetForcedFont(handle);
  // The reference from new is dropped once the candidate list has the font.
  handle->Release();
}

// ---------------------------------------------------------------------------------------------
// Focus, keys, characters, wheel

namespace {

// The host's on-screen keyboard, with a reference; null without one.
VirtualKeyboardState* FindVirtualKeyboard(MovieImpl* movie) {
  // Gives null when there is no movie or no state bag.
  FontStateBag* states = movie ? movie->GetFontStates() : nullptr;
  return states ? static_cast<VirtualKeyboardState*>(states->GetStateAddRef(State_VirtualKeyboard)) : nullptr;
}

}  // namespace

void TextField::NotifyCompanionFocus(bool gained, DisplayObject* other, uint32_t controller, int32_t kind) {
  (void)other;
  // Fields that were static text ignore focus changes entirely.
  if (def_->TextFlags & EditTextChar::WasStatic) return;
  TextEditor* editor = view_->GetEditor();
  if (gained) {
    // Tabbing into a field selects its text; a click places the caret instead.
    if (IsSelectable() && kind == kFocusByKeyboard) SetSelection(0, uint64_t(view_->GetTextLength()));
    // OnCharEvent only takes characters whose controller matches this value; focus loss sets it to
    // -1.
    focusController_ = int32_t(controller);
    if (editor) {
      editor->OnSetFocus();
      // Focus shows the cursor at once; it blinks from there.
      editor->SetCursorVisible(true);
      SetNeedsLayoutUpdate();
      if (!editor->IsReadOnly()) {
        if (VirtualKeyboardState* keyboard = FindVirtualKeyboard(GetMovieImpl())) {
          Render::Matrix2x4 world;
          GetWorldMatrix(&world);
          Render::RectF twips;
          world.EncloseTransform(&twips, view_->GetViewRect());
          // Twips become pixels at 20 per pixel. Example: a 4000 x 2000 twip rect moved by 200,100
          // twips gives 10,5 to 210,105.
          const Render::RectF pixels{twips.x1 * 0.05f, twips.y1 * 0.05f, twips.x2 * 0.05f, twips.y2 * 0.05f};
          keyboard->ShowKeyboard(view_->IsMultiline(), pixels);
          keyboard->Release();
        }
      }
    }
  } else {
    focusController_ = -1;
    if (editor) {
      // The selection collapses before OnKillFocus unless "alwaysShowSelection" is set.
      if (IsSelectable() && !(flags_ & Flag_AlwaysShowSelection)) editor->SetSelection(0, 0);
      editor->OnKillFocus();
      SetNeedsLayoutUpdate();
      if (!editor->IsReadOnly()) {
        if (VirtualKeyboardState* keyboard = FindVirtualKeyboard(GetMovieImpl())) {
          keyboard->HideKeyboard();
          keyboard->Release();
        }
      }
    }
  }
  // Fields that are neither editable nor selectable stop here, with no editor focus and no
  // advance.
  if (IsReadOnly() && !IsSelectable()) return;
  SetEditorFocus(gained, gained);
  // Only editable editors re-evaluate their place in the advance list, on both gaining and losing
  // focus. An unfocused field leaves the list at its next frame.
  if (editor && !editor->IsReadOnly()) {
    // The caret blinks through the field's advance.
    flags_ |= Flag_ReevaluateAdvance;
    if (!IsInAdvanceList()) LinkIntoAdvanceList();
    UpdateOrderedAdvance();
  }
}

bool TextField::OnKeyEvent(const EventId& event, uint32_t* handled) {
  if (def_->TextFlags & EditTextChar::WasStatic) return false;
  // One bit per controller, taken modulo 32.
  const uint32_t slot = 1u << (event.Controller & 31);
  // A controller whose bit is already set has been handled, so the event is passed over with
  // false.
  if (*handled & slot) return false;
  if (!HasKeyboardFocus(event.Controller)) return false;
  // OnEvent sees the key before the editor does, even for fields that cannot edit.
  OnEvent(event);
  TextEditor* editor = view_->GetEditor();
  if (editor && (!IsReadOnly() || IsSelectable())) {
    const uint32_t modifiers = uint32_t(event.Modifiers) | kModifiersKnown;
    bool changed = false;
    if (event.Id == EventId::Event_KeyDown) {
      changed = editor->OnKeyDown(event.KeyCode, modifiers);
      // Toggles on every Insert key down, whether or not the editor reported a change.
      if (event.KeyCode == kKeyInsert) editor->SetOverwrite(!editor->IsOverwrite());
    } else if (event.Id == EventId::Event_KeyUp) {
      changed = editor->OnKeyUp(event.KeyCode, modifiers);
    }
    if (changed) {
      flags_ |= Flag_Changed;
      SetNeedsLayoutUpdate();
    }
  }
  *handled |= slot;
  return true;
}

void TextField::VisitTree(const EventId& event, bool* handled) {
  if (event.Id != EventId::Event_KeyDown && event.Id != EventId::Event_KeyUp) {
    InteractiveObject::VisitTree(event, handled);
    return;
  }
  uint32_t mask = 0;
  // A fresh mask means bits set by earlier handlers are not seen here. The caller's flag is only
  // ever set, never cleared.
  if (OnKeyEvent(event, &mask) && handled) *handled = true;
}

bool TextField::OnCharEvent(uint32_t character, uint32_t controller) {
  if (def_->TextFlags & EditTextChar::WasStatic) return false;
  TextEditor* editor = view_->GetEditor();
  // Refused characters still return true, so nothing else receives them.
  if (!GetMovieImpl() || !editor || (IsReadOnly() && !IsSelectable()) || int32_t(controller) != focusController_) {
    return true;
  }
  // This check comes before the editor; the editor's own restrict string is applied inside OnChar.
  if (!AllowsTextInput(character, controller)) return true;
  if (editor->OnChar(character)) {
    flags_ |= Flag_Changed;
    SetNeedsLayoutUpdate();
  }
  return true;
}

bool TextField::OnMouseWheel(int32_t delta) {
  // Without the wheel flag the scroll is left alone and false is returned.
  if (!(flags_ & Flag_MouseWheel)) return false;
  const int64_t line =
      std::clamp<int64_t>(int64_t(view_->GetVScroll()) - int64_t(delta), 0, int64_t(view_->GetMaxVScroll()));
  view_->SetVScroll(uint32_t(line));
  SetNeedsLayoutUpdate();
  return true;
}

bool TextField::IsTabEnabled() const {
  // Static, hidden or read-only fields are never tab stops.
  if ((def_->TextFlags & EditTextChar::WasStatic) || !GetVisible() || IsReadOnly()) return false;
  const uint32_t f = GetInteractiveFlags();
  // Unset: input fields are tab stops.
  return (f & IFlag_TabEnabledSet) ? (f & IFlag_TabEnabledValue) != 0 : true;
}

int32_t TextField::GetCursorType() const {
  // 1 over a link and 2 for selectable text; everything else takes the base cursor.
  if (flags_ & Flag_OverLink) return 1;
  if (IsSelectable()) return 2;
  return InteractiveObject::GetCursorType();
}

// ---------------------------------------------------------------------------------------------
// Mouse

bool TextField::ShowsLinks() const {
  const StyledText* document = view_->GetDocument();
  return styleSheet_ && (flags_ & Flag_Html) && document && document->HasLinks();
}

bool TextField::LinkUnderMouse(uint32_t controller, int64_t* start, int64_t* length) const {
  MovieImpl* movie = GetMovieImpl();
  if (!movie) return false;
  float x = 0, y = 0, lx = 0, ly = 0;
  movie->GetMousePosition(controller, &x, &y);
  // A failed global-to-local transform counts as no link.
  if (!GlobalToLocal(x, y, &lx, &ly)) return false;
  return view_->GetLinkAtPoint(lx, ly, start, length);
}

bool TextField::ReleaseTrackedLink(uint32_t controller, bool rollOut) {
  bool changed = UpdateLinkState(Link_Release, controller, 0, 0);
  // The release always runs, and the roll-out only when asked. The result tells whether either one
  // changed a link's style.
  if (rollOut) changed |= UpdateLinkState(Link_RollOut, controller, 0, 0);
  return changed;
}

bool TextField::PropagateEvent(const EventId& event) {
  MovieImpl* movie = GetMovieImpl();
  if (!movie || (def_->TextFlags & EditTextChar::WasStatic)) return false;
  // Out-of-range controllers fall back to 0 so they can index controllerLinks_.
  const uint32_t c = event.Controller < kControllerCount ? event.Controller : 0;
  if (event.Id == EventId::Event_MouseMove) DoDrag(c);
  DisplayObject* engaged = GetMouseEngaged(c);
  TextEditor* editor = view_->GetEditor();
  bool changed = false;
  // When the mouse is engaged elsewhere, or rolls out, this controller's tracked link is released
  // and rolled out.
  if ((engaged != this || event.Id == EventId::Event_RollOut) && ShowsLinks()) changed |= ReleaseTrackedLink(c, true);
  // Events are also handled while the editor holds the mouse, so a drag selection continues
  // outside the field.
  if (engaged == this || (editor && editor->IsMouseHeld())) {
    // A hidden field returns false without reaching OnEvent or the change notification.
    if (!GetVisible()) return false;
    const uint32_t buttons = GetMouseButtons(c);
    float x = 0, y = 0, lx = 0, ly = 0;
    movie->GetMousePosition(c, &x, &y);
    const bool local = GlobalToLocal(x, y, &lx, &ly);
    int64_t start = 0, length = 0;
    switch (event.Id) {
      case EventId::Event_MouseMove: {
        if (editor && local) editor->OnMouseMove(lx, ly);
        bool tellCursor = true;
        const bool overLink = LinkUnderMouse(c, &start, &length);
        if (styleSheet_) {
          if (overLink) {
            const int32_t tracked = controllerLinks_[c].Tracked;
            // Tracked is a 1-based index into links_, with 0 meaning none. Moving onto a different
            // link releases the old one first; for example, Tracked 2 refers to links_[1].
            if (tracked > 0 && links_[size_t(tracked - 1)].Start != start) changed |= ReleaseTrackedLink(c, true);
            // With the primary button held, rolling over a link presses it and shows the active
            // style; otherwise it hovers.
            changed |= UpdateLinkState((buttons & 1) ? Link_Press : Link_RollOver, c, start, length);
            flags_ |= Flag_OverLink;
          } else {
            changed |= ReleaseTrackedLink(c, true);
            flags_ &= ~uint32_t(Flag_OverLink);
          }
        } else if ((flags_ & Flag_Html) && view_->GetDocument() && view_->GetDocument()->HasLinks()) {
          // HTML links without a style sheet only change the cursor flag.
          flags_ = overLink ? (flags_ | Flag_OverLink) : (flags_ & ~uint32_t(Flag_OverLink));
        } else if (flags_ & Flag_OverLink) {
          changed |= UpdateLinkState(Link_RollOut, c, 0, 0);
          flags_ &= ~uint32_t(Flag_OverLink);
        } else {
          tellCursor = false;
        }
        if (tellCursor) SetMouseCursor(c, GetCursorType());
        break;
      }
      case EventId::Event_MouseDown:
        if (styleSheet_ && styleSheet_->GetCount() > 0 && (buttons & 1) && LinkUnderMouse(c, &start, &length)) {
          changed |= UpdateLinkState(Link_Press, c, start, length);
        }
        if (editor && local) {
          // The primary-button bit is forced on so the editor always sees a down press.
          editor->OnMouseDown(lx, ly, buttons | 1, event.Modifiers);
          changed = true;
          // Joins the advance list so that a drag past the edge can scroll a line per tick.
          if (!IsInAdvanceList()) LinkIntoAdvanceList();
          UpdateOrderedAdvance();
        }
        break;
      case EventId::Event_MouseUp:
      case kMouseUpOutside:
        if (styleSheet_) {
          // A link is released only once the button is up over it. The tracked link is then
          // released without a roll-out, so its hover style stays.
          if (styleSheet_->GetCount() > 0 && !(buttons & 1) && LinkUnderMouse(c, &start, &length)) {
            changed |= UpdateLinkState(Link_Release, c, start, length);
          }
          changed |= ReleaseTrackedLink(c, false);
        }
        if (editor) {
          // The primary-button bit is cleared before the editor sees the mouse up.
          editor->OnMouseUp(buttons & ~1u);
          if (!IsInAdvanceList()) LinkIntoAdvanceList();
          UpdateOrderedAdvance();
        }
        break;
      default:
        break;
    }
  }
  // Any change is reported once as a scroll change together with a relayout.
  if (changed) {
    NotifyScrollChanged();
    SetNeedsLayoutUpdate();
  }
  // OnEvent runs last on every path past visibility, and its result is returned.
  return OnEvent(event);
}

bool TextField::DeliverMouseEvent(const EventId& event) {
  if (def_->TextFlags & EditTextChar::WasStatic) return false;
  // The propagation ends by handing the event to the companion: once is enough.
  return PropagateEvent(event);
}

}  // namespace Calyxa::Orl
