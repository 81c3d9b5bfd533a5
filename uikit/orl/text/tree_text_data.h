#pragma once
// A text field's node in the render tree: the text node data with the text view it shows and a
// rebuild-layout flag. When the render tree is captured, UpdateBounds formats the view if needed,
// rebuilds the layout when it was invalidated, and reports the bounds.

#include "uikit/render/context/tree_shape.h"
#include "uikit/orl/text/text_filter_params.h"
#include "uikit/orl/text/text_layout.h"

#include <cstdint>

namespace Calyxa::Render {
class Context;
class HAL;
class TreeCacheNode;
class TreeNode;
}  // namespace Calyxa::Render

namespace Calyxa::Orl {

class TextView;

// How often text node data was copied for captures, copied over, and destroyed in its capture's
// arena (process-wide).
struct TreeTextStats {
  uint64_t Clones = 0;
  uint64_t Copies = 0;
  uint64_t Destroys = 0;
};

class TreeTextData : public Render::TreeText {
 public:
  enum TextFlags : uint8_t { Flag_RebuildLayout = 0x01 };

  TreeTextData() = default;
  ~TreeTextData() override;

  static TreeTextStats GetStats();

  // Counted.
  TextView* View = nullptr;
  uint8_t Flags8 = 0;

  TextLayout* GetLayout() const { return static_cast<TextLayout*>(Layout); }
  EntryData* Clone(Render::LinearArena* arena) const override;
  void CopyTo(Render::EntryData* target) const override;
  bool CopyInto(TreeTextData* copy) const;
  // A text node of the other context showing the text as it is now: a layout invalidated since
  // the last capture (a text set just before a bitmap draw) is built for the copy.
  Render::TreeNode* CloneIntoContext(Render::Context* context) const override;

  // A text node in the context showing the view; a reference for the caller, or null.
  static Render::TreeNode* Create(Render::Context* context, TextView* view);
  static bool SetTextView(Render::TreeNode* node, TextView* view);
  // A new layout from the builder replaces the node's.
  static bool SetLayout(Render::TreeNode* node, const TextLayout::Builder& builder);
  // The layout is rebuilt at the next UpdateBounds; the writable data, or null.
  static TreeTextData* InvalidateLayout(Render::TreeNode* node);
  // True when the bounds changed; the parent is then put on the update list.
  static bool UpdateBounds(Render::TreeNode* node);
  // The capture's update pass: the layout rebuilt and the bounds refreshed as by UpdateBounds, so
  // that what a field changed between captures is what the capture shows.
  bool PropagateUp(Render::TreeNode* node) override;
  // The drawing side's node of the text: made on the parent's heap when the node has none, with
  // the node's visibility and mask role, the mask and scissor state of the parent, and the 3D
  // flag when a cache ancestor shows a 3D node; then inserted under `parent`. Null without a
  // parent, for a node whose destruction was delivered, or for want of memory.
  Render::TreeCacheNode* CreateCacheNode(Render::HAL* hal, Render::TreeCacheNode* parent, Render::TreeCacheNode* previous,
                                         Render::TreeNode* node, uint16_t depth) const;
  Render::TreeCacheNode* GetCacheNode(Render::HAL* hal, Render::TreeCacheNode* parent, Render::TreeCacheNode* previous,
                                      Render::TreeNode* node, uint16_t depth) const override {
    return CreateCacheNode(hal, parent, previous, node, depth);
  }
  // The view's blur and shadow as script filters; the count written (0 without a view).
  static unsigned GetFilterDescriptions(Render::TreeNode* node, TextFilterDescription* out, unsigned capacity);

 private:
  // Format, layout and bounds; true when the bounds changed.
  static bool Refresh(Render::TreeNode* node);
  // Set on copies made into a capture's arena, which are only ever destroyed in place.
  bool inArena_ = false;
};

}  // namespace Calyxa::Orl
