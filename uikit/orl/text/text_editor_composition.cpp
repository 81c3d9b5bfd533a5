// The editor's input-method composition: the string shown in place while an input method
// composes, and the mapping between document positions and the positions shown.

#include "uikit/orl/text/format_position.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_view.h"

namespace Calyxa::Orl {

void TextEditor::SetComposition(CompositionSource* composition) {
  if (composition == composition_) return;
  if (composition) composition->AddRef();
  if (composition_) composition_->Release();
  composition_ = composition;
  // The lines around it are laid out again, the composition's characters in place.
  if (view_) view_->SetFormatNeeded();
}

CompositionSource* TextEditor::GetComposition() const {
  return composition_ && composition_->GetLength() > 0 ? composition_ : nullptr;
}

uint64_t TextEditor::MapPastComposition(uint64_t position, bool atOrAfter) const {
  const CompositionSource* c = GetComposition();
  if (!c) return position;
  const uint64_t start = c->GetStart();
  return position > start || (atOrAfter && position == start) ? position + c->GetLength() : position;
}

uint64_t TextEditor::MapToDocument(uint64_t shown) const {
  const CompositionSource* c = GetComposition();
  if (!c || shown <= c->GetStart()) return shown;
  const uint64_t start = c->GetStart(), length = c->GetLength();
  return shown < start + length ? start : shown - length;
}

}  // namespace Calyxa::Orl
