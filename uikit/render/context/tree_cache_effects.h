#pragma once
// A tree-cache node's effects: one for each of its states that changes how its whole subtree
// is drawn (blend mode, filters, mask, 3D view matrix, projection matrix, user data). Each effect
// owns a begin and an end item (the mask three) and wraps the node's range of items between them,
// so that the HAL receives a push and a pop around the subtree. The chain keeps at most one
// effect per type, in type order; the first effect ends up outermost.
//
// The blend and filter effects hold a matrix handle with the area of their layer and its
// colour transform; the mask effect holds the matrix of the mask's area.

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/render/context/render_item.h"
#include "uikit/render/mesh/matrix_pool.h"

#include <cstdint>

namespace Calyxa::Render {

class FilterSet;
class HAL;
class TreeCacheNode;
class TreeNodeData;

class TreeCacheEffect : public HeapObject {
 public:
  enum Type : unsigned { Effect_Blend = 1, Effect_Filter = 3, Effect_Mask = 4, Effect_ViewMatrix = 5, Effect_Projection = 6, Effect_UserData = 7 };

  TreeCacheEffect(TreeCacheNode* node, TreeCacheEffect* next);
  virtual ~TreeCacheEffect() = default;
  TreeCacheEffect(const TreeCacheEffect&) = delete;
  TreeCacheEffect& operator=(const TreeCacheEffect&) = delete;

  virtual unsigned GetType() const = 0;
  TreeCacheNode* GetNode() const { return node_; }
  // Takes the state's new value; true when the items changed.
  virtual bool Update(HAL* hal, const TreeNodeData* data, uintptr_t state) = 0;
  // Wraps `range` (and, for the mask, puts `mask` before it); the range then spans the items.
  virtual void Wrap(ItemRange* range, const ItemRange* mask);
  // What the last Wrap gave.
  ItemRange GetRange() const { return last_; }
  RenderItem* GetBeginItem() { return &begin_; }
  RenderItem* GetEndItem() { return &end_; }

  TreeCacheEffect* Next;

 protected:
  // Both items surround the range; `last_` remembers the result.
  void WrapWith(ItemRange* range, RenderItem* begin, RenderItem* end);
  void PassThrough(const ItemRange& range);

  TreeCacheNode* node_;
  RenderItem begin_;
  RenderItem end_;
  ItemRange last_;
};

// An effect whose layer can follow small changes of the node's matrix: its handle keeps the
// drawn matrix M, the newest target matrix (texture matrix 0), the reference matrix at the last
// rebuild (texture matrix 1) and the target matrix at that rebuild (user data).
class MatrixEffect : public TreeCacheEffect {
 public:
  MatrixEffect(TreeCacheNode* node, TreeCacheEffect* next) : TreeCacheEffect(node, next) {}
  // Takes the node's new target matrix and the accumulated matrix; true when the layer must be
  // rebuilt. A change the layer can follow (CanFollowMatrixChange) moves the drawn matrix along
  // with the reference instead.
  bool CheckMatrix(const Matrix2x4& target, const Matrix2x4& reference, bool force);
  // Whether a cached layer stays valid across such a change of the node's matrix.
  virtual bool CanFollowMatrixChange(bool translated, bool rotated, bool scaled) const {
    (void)translated, (void)rotated, (void)scaled;
    return true;
  }
  void SetColorTransform(const Cxform& cx) { Handle.SetCxform(cx); }
  MatrixHandle Handle;

  // A handle for the node's layer area and colour transform; false for want of memory.
  bool MakeHandle(HAL* hal, const Matrix2x4& area, const Cxform& cx);
};

class BlendEffect : public MatrixEffect {
 public:
  BlendEffect(TreeCacheNode* node, TreeCacheEffect* next) : MatrixEffect(node, next) {}
  unsigned GetType() const override { return Effect_Blend; }
  bool Update(HAL* hal, const TreeNodeData* data, uintptr_t mode) override;
  uint32_t GetMode() const { return mode_; }

 private:
  friend TreeCacheEffect* MakeEffect(unsigned, HAL*, TreeCacheNode*, const TreeNodeData*, uintptr_t, TreeCacheEffect*);
  uint32_t mode_ = 0;
};

class FilterEffect : public MatrixEffect {
 public:
  FilterEffect(TreeCacheNode* node, TreeCacheEffect* next) : MatrixEffect(node, next) {}
  unsigned GetType() const override { return Effect_Filter; }
  bool Update(HAL* hal, const TreeNodeData* data, uintptr_t filters) override;
  void Wrap(ItemRange* range, const ItemRange* mask) override;
  // As the filter set allows.
  bool CanFollowMatrixChange(bool translated, bool rotated, bool scaled) const override;
  bool IsActive() const { return active_; }
  // Gives each gradient glow and gradient bevel filter of the set the fill manager's image of
  // its gradient.
  static void RefreshGradientImages(HAL* hal, const FilterSet* filters);

 private:
  bool active_ = false;
};

class MaskEffect : public TreeCacheEffect {
 public:
  MaskEffect(TreeCacheNode* node, TreeCacheEffect* next);
  unsigned GetType() const override { return Effect_Mask; }
  bool Update(HAL* hal, const TreeNodeData* data, uintptr_t mask) override;
  void Wrap(ItemRange* range, const ItemRange* mask) override;
  // Stores the area; true when whether there is mask content changed.
  bool SetMaskMatrix(bool hasMask, const Matrix2x4& area);
  bool HasMask() const { return hasMask_; }
  RenderItem* GetEndSubmitItem() { return &endSubmit_; }
  MatrixHandle MaskMatrix;

 private:
  friend TreeCacheEffect* MakeEffect(unsigned, HAL*, TreeCacheNode*, const TreeNodeData*, uintptr_t, TreeCacheEffect*);
  RenderItem endSubmit_;
  bool hasMask_ = false;
};

// The view matrix, projection and user-data effects: their begin item carries the state's
// object.
class StateEffect : public TreeCacheEffect {
 public:
  StateEffect(unsigned type, TreeCacheNode* node, TreeCacheEffect* next);
  unsigned GetType() const override { return type_; }
  bool Update(HAL* hal, const TreeNodeData* data, uintptr_t state) override;

 private:
  unsigned type_;
};

class ViewMatrixEffect : public StateEffect {
 public:
  ViewMatrixEffect(TreeCacheNode* node, TreeCacheEffect* next) : StateEffect(Effect_ViewMatrix, node, next) {}
};

class ProjectionEffect : public StateEffect {
 public:
  ProjectionEffect(TreeCacheNode* node, TreeCacheEffect* next) : StateEffect(Effect_Projection, node, next) {}
};

class UserDataEffect : public StateEffect {
 public:
  UserDataEffect(TreeCacheNode* node, TreeCacheEffect* next) : StateEffect(Effect_UserData, node, next) {}
};

// A new effect of the type for the node's state, linked before `next`; null for want of memory.
TreeCacheEffect* MakeEffect(unsigned type, HAL* hal, TreeCacheNode* node, const TreeNodeData* data, uintptr_t state, TreeCacheEffect* next);
// Walks the types in order against the chain: an effect whose state is gone is destroyed, a
// changed state updates its effect, a new state makes one. `changed` holds the tree cache's
// state change bits.
void UpdateEffectChain(TreeCacheEffect** head, HAL* hal, TreeCacheNode* node, const TreeNodeData* data, uint32_t changed);
// Applies every effect's Wrap from the last to the first.
void WrapChain(TreeCacheEffect* head, ItemRange* range, const ItemRange* mask);
void DestroyChain(TreeCacheEffect** head);
TreeCacheEffect* FindEffect(TreeCacheEffect* head, unsigned type);

}  // namespace Calyxa::Render
