#pragma once
// For movie tests of a text field: the field's layout as the renderer would see it.

#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/text/text_layout.h"
#include "uikit/orl/text/tree_text_data.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/test_tree.h"
#include "uikit/render/context/tree_node.h"

namespace Calyxa::Testing {

// Captures the movie, then reads the field's layout from the shown tree; null where the field
// shows no text node.
inline const Orl::TextLayout* CapturedLayout(Orl::MovieImpl* movie, Orl::TextField* field) {
  movie->Capture(false);
  Render::Testing::RecordingNotify notify;
  Render::Context::NextCapture(movie->GetDisplayHandle(), &notify);
  notify.ClearCaptureHolds();
  Render::TreeNode* node = field->PeekRenderNode();
  const auto* shown = node ? static_cast<const Orl::TreeTextData*>(node->GetDisplayData()) : nullptr;
  if (!shown || shown->Type != Render::TreeNodeData::Type_Text) return nullptr;
  return shown->GetLayout();
}

}  // namespace Calyxa::Testing
