#pragma once
// The input-method manager a host installs (state 27): it composes text for the focused text
// field, so it hears which movie is active, takes its own events whole, may end a composition on
// a mouse press, and may redirect a focus change. The base keeps the text field being composed
// and whether the platform input method is on.

#include "uikit/kernel/state_bag.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {

class DisplayObject;
class MovieImpl;
struct InputEvent;

class InputMethodState : public State {
 public:
  InputMethodState() : State(State_InputMethod) {}

  // The text field whose text the input method composes (counted), or null.
  void BeginComposition(DisplayObject* field);
  DisplayObject* GetCompositionField() const { return compositionField_; }
  // Ends the platform's composition and lets the field go.
  void EndComposition();
  // Tells the platform when the value changes.
  void SetInputEnabled(bool enabled);
  bool IsInputEnabled() const { return inputEnabled_; }

  // The movie that has the window focus, or null when it lost it.
  virtual void SetActiveMovie(MovieImpl* movie) { (void)movie; }
  virtual bool IsActiveMovie(const MovieImpl* movie) const { return (void)movie, false; }
  // An input-method event: what HandleEvent answers for it.
  virtual uint32_t HandleEvent(MovieImpl* movie, const InputEvent& event) { return (void)movie, (void)event, 0; }
  // A press of `buttons` over `target` while the movie is active: a press that the manager
  // takes on the field being composed ends the composition.
  virtual void OnMousePress(MovieImpl* movie, uint32_t buttons, DisplayObject* target);
  // Whether ReplaceFocus takes part in focus changes.
  virtual bool HasFocusHandler() const { return false; }
  // The object that gets the focus instead of `next` (which it answers when it has no say).
  virtual DisplayObject* ReplaceFocus(MovieImpl* movie, DisplayObject* current, DisplayObject* next,
                                      DisplayObject* source) {
    return (void)movie, (void)current, (void)source, next;
  }

  // What scripts reach through flash.system.IME and calyxa.orl.IMEEx. The conversion mode codes
  // are IME's: 0 ALPHANUMERIC_FULL, 1 ALPHANUMERIC_HALF, 4 JAPANESE_HIRAGANA, 8
  // JAPANESE_KATAKANA_FULL, 22 JAPANESE_KATAKANA_HALF.
  virtual void SetConversionMode(int32_t code) { (void)code; }
  virtual const char* GetConversionMode() const { return "UNKNOWN"; }
  virtual void SetEnabled(bool enabled) { SetInputEnabled(enabled); }
  virtual bool IsEnabled() const { return IsInputEnabled(); }
  virtual void SendLangBarMessage(DisplayObject* sprite, const char* command, const char* parameter) {
    (void)sprite, (void)command, (void)parameter;
  }
  // The text being composed (UTF-16), and its length in units.
  virtual const char16_t* GetCompositionString(size_t* length) const {
    *length = 0;
    return u"";
  }
  virtual const char* GetOSVersion() const { return ""; }

 protected:
  ~InputMethodState() override;
  // The platform's side of the operations above.
  virtual void OnEndComposition() {}
  virtual void OnInputEnabledChanged(bool enabled) { (void)enabled; }
  // Whether a press of these buttons concerns the composition.
  virtual bool TakesMousePress(MovieImpl* movie, uint32_t buttons) { return (void)movie, buttons != 0; }

 private:
  DisplayObject* compositionField_ = nullptr;
  bool inputEnabled_ = true;
};

}  // namespace Calyxa::Orl
