/*
 * Keeps a counted reference to the field being composed and the input-enabled flag, calling the
 * platform hooks only when the composition ends or the flag really changes.
 */
#include "uikit/orl/movie/input_method_state.h"

#include "uikit/orl/display/display_object.h"

namespace Calyxa::Orl {

InputMethodState::~InputMethodState() {
  if (compositionField_) compositionField_->Release();
}

void InputMethodState::BeginComposition(DisplayObject* field) {
  // Adding the new reference before releasing the old one makes passing the current field again
  // harmless.
  if (field) field->AddRef();
  if (compositionField_) compositionField_->Release();
  compositionField_ = field;
}

void InputMethodState::EndComposition() {
  // The hook runs first, while GetCompositionField still returns the field being ended.
  OnEndComposition();
  if (compositionField_) compositionField_->Release();
  compositionField_ = nullptr;
}

void InputMethodState::SetInputEnabled(bool enabled) {
  if (enabled == inputEnabled_) return;
  inputEnabled_ = enabled;
  OnInputEnabledChanged(enabled);
}

void InputMethodState::OnMousePress(MovieImpl* movie, uint32_t buttons, DisplayObject* target) {
  // The composition ends only for a press on the composed field that TakesMousePress accepts; by
  // default that is any press with a nonzero button mask.
  if (!compositionField_ || target != compositionField_ || !TakesMousePress(movie, buttons)) return;
  EndComposition();
}

}  // namespace Calyxa::Orl
