#pragma once
// What a render node shows and where: its kind, flags, 2D or 3D placement, colour transform,
// bounds and optional states. The movie layer edits it only through TreeNode's operations (and
// those of the container, root and shape data below), each of which takes the node's writable
// data with the change bits that tell the drawing side what to update.

#include "uikit/kernel/render_matrix.h"
#include "uikit/render/context/entry_data.h"
#include "uikit/render/context/linear_arena.h"
#include "uikit/render/context/node_state_bag.h"

#include <cstdint>
#include <new>

namespace Calyxa::Render {

class Context;
class HAL;
class TreeCacheNode;

// Change bits, recorded with each change and read by the drawing side.
enum ChangeBits : uint32_t {
  Change_Placement = 0x1,
  Change_Cxform = 0x2,  // also with filters and with properties copied from another node
  Change_Visible = 0x4,
  Change_Bounds = 0x8,
  Change_Value = 0x10,  // a shape's float value
  Change_EdgeAA = 0x20,
  Change_MaskRole = 0x80,  // of the mask node
  Change_ChildInserted = 0x100,
  Change_ChildRemoved = 0x200,
  Change_Content = 0x400,  // a shape's or a text's content
  Change_Viewport = 0x1000,
  Change_3D = 0x2000,  // 2D and 3D placement switched, or the 3D-below mark
  Change_ScissorRect = 0x10000,  // also the related node
  Change_BlendMode = 0x20000,
  Change_Mask = 0x40000,
  Change_ViewMatrix = 0x80000,
  Change_ProjectionMatrix = 0x100000,
  Change_Filters = 0x200000,
  Change_NodeInfo = 0x400000,
  Change_AllStates = 0xFF0000,
  Change_Created = 0x80000000,
};

class TreeNodeData : public EntryData {
 public:
  enum Kind : uint16_t { Type_Root = 1, Type_Container = 2, Type_Shape = 3, Type_Text = 5 };
  enum FlagBits : uint16_t {
    Flag_Visible = 0x1,
    Flag_EdgeAAMask = 0xC,  // 0 inherit, 4 on, 8 off, 12 disable
    Flag_HasMask = 0x10,
    Flag_IsMask = 0x20,
    Flag_3D = 0x200,
    Flag_HasFilters = 0x400,
    Flag_HasViewMatrix = 0x800,
    Flag_HasProjection = 0x1000,
    Flag_HasRelatedNode = 0x2000,
    Flag_3DBelow = 0x4000,
  };

  ~TreeNodeData() override = default;

  uint16_t Type;
  uint16_t Flags = Flag_Visible;
  // With Flag_3D a Matrix3x4; without it its first two rows are the 2D matrix.
  Matrix3x4 Placement;
  NodeStateBag States;
  Cxform Cx;
  // The content in the node's own space, widened by its filters.
  RectF Bounds;
  // Bounds mapped by the placement into the parent's space.
  RectF ParentBounds;

  Matrix2x4 GetMatrix2D() const;
  bool IsVisible() const { return (Flags & Flag_Visible) != 0; }
  bool Is3D() const { return (Flags & Flag_3D) != 0; }
  unsigned GetEdgeAAMode() const { return Flags & Flag_EdgeAAMask; }
  // The value of a state, 0 when absent.
  uintptr_t GetStateValue(unsigned index) const;
  // Widens a rectangle by the node's filters (twips).
  void ExpandBoundsForFilters(RectF* r) const;

  void CopyTo(EntryData* target) const override;
  // Copies every field into `target` (of the same kind) but the placement, which becomes `m`:
  // a 2D matrix leaves the copy without a 3D one, a 3D matrix makes the copy 3D.
  void CopyWithMatrix(TreeNodeData* target, const Matrix2x4& m) const;
  void CopyWithMatrix(TreeNodeData* target, const Matrix3x4& m) const;
  void ReleaseNodes() override;
  // With this data being `target`'s writable data: takes `source`'s placement properties.
  virtual bool CopyProperties(TreeNode* target, TreeNode* source);
  // A node of the same kind in `context` (type, flags but the mask ones, placement, colour
  // transform, bounds), with a reference for the caller; null for kinds that cannot be cloned.
  virtual TreeNode* CloneIntoContext(Context* context) const;
  // Gives `clone` (made by CloneIntoContext) this data's states and, for containers, copies of
  // its children. False for want of memory.
  virtual bool CopyStatesAndChildren(TreeNode* clone, Context* context) const;
  // The drawing side: the cache node of `node` (this data is its displayed data), made when it
  // has none, inserted under `parent` after `previous` (or as its mask) at `depth`. Null for
  // kinds the drawing side does not draw, or for want of memory.
  virtual TreeCacheNode* GetCacheNode(HAL* hal, TreeCacheNode* parent, TreeCacheNode* previous, TreeNode* node, uint16_t depth) const;

 protected:
  explicit TreeNodeData(uint16_t type);
  // The flags of a new cache node: visibility, 3D, the effective edge AA mode and the mask role.
  uint16_t CacheFlags(const TreeCacheNode* parent) const;
  // Makes a cache node of the data's kind with those flags, from the parent's heap; or null.
  using CacheNodeMaker = TreeCacheNode* (*)(const TreeNodeData* data, TreeCacheNode* parent, TreeNode* node, uint16_t flags);
  // With this data being `node`'s writable data: keeps `unfiltered` as the node's unfiltered
  // bounds state when its filters widened them (`filtered`), or drops the state; a write the
  // context cannot make is counted as its write failure.
  void SetUnfilteredBoundsState(TreeNode* node, bool filtered, const RectF& unfiltered);
  // The node's cache node (made when it has none), inserted.
  TreeCacheNode* FindOrMakeCacheNode(HAL* hal, TreeCacheNode* parent, TreeCacheNode* previous, TreeNode* node, uint16_t depth, CacheNodeMaker make) const;
  // Copies the base fields into `copy` (the state bag with arrays of its own).
  bool CopyBaseInto(TreeNodeData* copy) const;
  // The fields CloneIntoContext takes over.
  void CopyCloneFieldsTo(TreeNodeData* data) const;

  // A copy of `source` in the arena, made by T::CopyInto (which copies the base with
  // CopyBaseInto); null for want of memory.
  template <typename T>
  static T* CloneInArena(LinearArena* arena, const T& source) {
    void* memory = arena->Alloc(sizeof(T));
    if (!memory) return nullptr;
    T* copy = new (memory) T();
    if (!source.CopyInto(copy)) {
      copy->Destruct();
      return nullptr;
    }
    return copy;
  }
};

}  // namespace Calyxa::Render
