#pragma once
// Render items: what the tree cache strings into draw chains. An item is a pair {handler, data}
// owned by a tree-cache node; the handler is one of a fixed set of static objects that counts
// the data, says how the item nests with the items after it and hands the item to the HAL.
// Shape items carry what a shape draws; the begin and end items of a node's effects (blend
// mode, filters, mask, 3D view, projection, user data) wrap the items of its subtree.
//
// Emitting an item queues, in the HAL's render queue, the push, pop or draw of the owner list
// the item shares with the items merged with it; an item without a list gets one of its own
// when first emitted.

#include <cstdint>

namespace Calyxa {
class RefCountBase;
}

namespace Calyxa::Render {

class HAL;
class OwnerList;
class TreeCacheNode;
struct ItemRange;
struct RenderItem;

class RenderItemHandler {
 public:
  enum Id : uint32_t {
    Id_Shape = 1,
    Id_ComplexShape = 2,
    Id_MaskBegin = 4,
    Id_MaskEnd = 5,
    Id_BlendBegin = 6,
    Id_BlendEnd = 7,
    Id_FilterBegin = 8,
    Id_FilterEnd = 9,
    Id_ViewMatrixBegin = 10,
    Id_ViewMatrixEnd = 11,
    Id_ProjectionBegin = 12,
    Id_ProjectionEnd = 13,
    Id_UserDataBegin = 14,
    Id_UserDataEnd = 15,
    Id_Text = 16,
  };
  enum Flags : uint32_t {
    Handler_OpensScope = 0x1000,
    Handler_Mergeable = 0x2000,
    Handler_Instancing = 0x4000,
    Handler_NeverMerges = 0x8000,
  };
  // How CheckScope answers for an item that follows an open scope's top.
  enum Scope : int { Scope_Inside = 0, Scope_NewTop = 1, Scope_Closes = 2 };

  constexpr RenderItemHandler(uint32_t id, uint32_t flags) : id_(id), flags_(flags) {}
  virtual ~RenderItemHandler() = default;

  uint32_t GetId() const { return id_; }
  uint32_t GetFlags() const { return flags_; }
  // The data is a plain value: nothing to count.
  virtual void AddRef(uintptr_t data) const { (void)data; }
  virtual void Release(uintptr_t data) const { (void)data; }
  virtual int CheckScope(const RenderItem* next) const;
  // Gives the item a list of the handler's kind at index 0 unless it has one; true when the
  // item has a list afterwards. `range` is the run the item starts, for the lists that look at
  // what the item's scope holds (null: the items linked after it).
  virtual bool PrepareOwnerList(HAL* hal, RenderItem* item, const ItemRange* range) const;
  // Queues the item's push, pop or draw in the HAL's render queue.
  virtual void Emit(HAL* hal, RenderItem* item) const;
  // Whether two data words draw alike. For user-data items: the same object, which (when set)
  // does not keep the items of its node's children apart; for the others, the same word.
  virtual bool SameData(uintptr_t a, uintptr_t b) const { return a == b; }

  static const RenderItemHandler& Shape;
  // Shapes that carry their separate-batch flag: never merged with the others.
  static const RenderItemHandler& ShapeSeparate;
  // Shapes of several fills whose mesh the node keeps (the item's data is the mesh source).
  static const RenderItemHandler& ComplexShape;
  static const RenderItemHandler& ComplexShapeSeparate;
  static const RenderItemHandler MaskBegin;
  static const RenderItemHandler MaskEnd;
  static const RenderItemHandler BlendBegin;
  // The begin item of a blend mode that draws into a layer of its own.
  static const RenderItemHandler BlendBeginLayer;
  static const RenderItemHandler BlendEnd;
  static const RenderItemHandler& FilterBegin;
  static const RenderItemHandler FilterEnd;
  static const RenderItemHandler& ViewMatrixBegin;
  static const RenderItemHandler ViewMatrixEnd;
  static const RenderItemHandler& ProjectionBegin;
  static const RenderItemHandler ProjectionEnd;
  static const RenderItemHandler& UserDataBegin;
  static const RenderItemHandler UserDataEnd;

 private:
  uint32_t id_;
  uint32_t flags_;
};

// A handler whose data is a counted kit object.
class CountedItemHandler : public RenderItemHandler {
 public:
  using RenderItemHandler::RenderItemHandler;
  void AddRef(uintptr_t data) const override;
  void Release(uintptr_t data) const override;
};

struct RenderItem {
  RenderItem() = default;
  RenderItem(const RenderItem&) = delete;
  RenderItem& operator=(const RenderItem&) = delete;
  ~RenderItem() { Set(nullptr, 0); }

  // Holds the data through the new handler and lets go of the old data through the old one.
  // Another handler or data leaves the item's owner list, which was made for the old ones.
  void Set(const RenderItemHandler* handler, uintptr_t data);
  uint32_t GetHandlerId() const { return Handler ? Handler->GetId() : 0; }
  // Puts the item in `list` at `index` (leaving any list it was in); null only leaves.
  bool SetOwner(HAL* hal, OwnerList* list, uint32_t index);

  RenderItem* Next = nullptr;
  const RenderItemHandler* Handler = nullptr;
  uintptr_t Data = 0;
  TreeCacheNode* Node = nullptr;
  // The list the item is in (counted), and its index there (kept by the list).
  OwnerList* Owner = nullptr;
  uint32_t Index = 0;
  uint16_t Depth = 0;
};

// A run of linked items from First to Last. Length counts the items; bit 31 is a flag of the
// holder (a container's chain that was never built), never an item.
struct ItemRange {
  static constexpr uint32_t kFlag = 0x80000000u;

  RenderItem* First = nullptr;
  RenderItem* Last = nullptr;
  uint32_t Length = 0;

  uint32_t Count() const { return Length & ~kFlag; }
  bool IsEmpty() const { return Count() == 0; }
};

// Item makers: each gives the item its handler and data, counted through the handler. Shapes
// that carry the separate-batch flag (theirs or an ancestor's) take the second handler, so
// they never merge with the others.
void MakeShapeItem(RenderItem* item, RefCountBase* mesh, bool separateBatch);
void MakeComplexShapeItem(RenderItem* item, RefCountBase* meshSource, bool separateBatch);
// n = 0: the mask's begin; 1: the end of its submission; 2: its pop.
void MakeMaskItem(RenderItem* item, uint32_t n);
// The begin (6, 8, 10, 12, 14) or end (7, 9, 11, 13, 15) item of an effect. Begin items carry
// `data` (a blend mode drawn in a layer of its own takes the layer handler); end items carry 0,
// but for the blend end, which carries `data` (20, or 21 after a layer's mode). False for
// another kind.
bool MakeEffectItem(RenderItem* item, uint32_t kind, uintptr_t data);

// A blend or filter begin item whose list was made before a mask came directly inside its
// scope (or before one left it) leaves that list; the next emit makes one that knows.
void RefreshMaskInside(RenderItem* begin);
// Links `tail` after `to` (either may be empty).
void AppendRange(ItemRange* to, const ItemRange& tail);
void SetRangeDepth(const ItemRange& range, uint16_t depth);
// Whether the items of `tail` can be drawn merged with those of `run`: each of them finds an
// item of the run, in order, with the same handler and data and a handler that merges. Items
// that open a scope never merge.
bool CanMergeRanges(const ItemRange& run, const ItemRange& tail);
// Both single items with the same handler and data, whose handler draws instanced.
bool SameInstancingKey(const ItemRange& a, const ItemRange& b);

}  // namespace Calyxa::Render
