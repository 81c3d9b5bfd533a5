#pragma once
// Owner lists: what a render item hands to the HAL. Consecutive items that draw the same way
// share one list, which keeps them in order with what the HAL needs for each (matrix handles,
// meshes) and the queue item that pushes, pops or draws them. A list is counted: each item
// that points at it holds a reference, and it goes when the last item lets go.
//
// Render thread only.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/render/hal/render_queue.h"
#include "uikit/render/mesh/matrix_pool.h"

#include <cstdint>

namespace Calyxa::Render {

class BlendPrimitive;
class ComplexMesh;
class FilterPrimitive;
class FilterSet;
class HAL;
class MaskPrimitive;
class MatrixQueueItem;
class Mesh;
class NodeInfo;
class Primitive;
class PrimitiveFill;
class ProjectionItem;
class UserDataItem;
class View3DItem;
struct RenderItem;

class OwnerList : public RefCountBase {
 public:
  OwnerList() = default;
  ~OwnerList() override;

  // Takes the item in at `index` (at most the count); the items after it move up. False when
  // memory runs out or the index is past the end.
  virtual bool InsertItem(HAL* hal, uint32_t index, RenderItem* item);
  // Lets go of `count` items from `index`; a range outside the list is cut to it.
  virtual void RemoveItems(uint32_t index, uint32_t count);
  // The items' node asks for another mesh (only the shape lists keep meshes per item).
  virtual void UpdateItem(HAL* hal, RenderItem* item, float value) { (void)hal, (void)item, (void)value; }
  // Queues what the list draws for `item`.
  virtual void Emit(HAL* hal, RenderItem* item) = 0;

  size_t GetItemCount() const { return items_.GetSize(); }
  RenderItem* GetItem(size_t i) const { return items_[i]; }
  // The index of the item, or -1 when it is not in the list.
  int32_t FindItem(const RenderItem* item) const;
  bool Dirty = true;

 protected:
  ArrayBuf<RenderItem*, ContainerHeap::Owner> items_;
};

// Lists whose queue item is a matrix item: each item adds the matrix handle of its node's
// effect (or mask area) to the primitive.
class MatrixOwnerList : public OwnerList {
 public:
  explicit MatrixOwnerList(MatrixQueueItem* primitive) : primitive_(primitive) {}
  ~MatrixOwnerList() override;
  bool InsertItem(HAL* hal, uint32_t index, RenderItem* item) override;
  void RemoveItems(uint32_t index, uint32_t count) override;
  void Emit(HAL* hal, RenderItem* item) override;
  MatrixQueueItem* GetPrimitive() const { return primitive_; }

 protected:
  // The handle the item's node gives the list (its effect's, or its mask area's).
  virtual MatrixHandle HandleOf(const RenderItem* item) const = 0;

 private:
  // Effects may replace their handles between frames: the primitive follows.
  void RefreshHandles();
  MatrixQueueItem* primitive_;  // counted
};

class MaskOwnerList : public MatrixOwnerList {
 public:
  MaskOwnerList();
  MaskPrimitive* GetMaskPrimitive() const;

 protected:
  MatrixHandle HandleOf(const RenderItem* item) const override;
};

class BlendOwnerList : public MatrixOwnerList {
 public:
  BlendOwnerList(uint32_t value, bool maskInside);
  BlendPrimitive* GetBlendPrimitive() const;
  uint32_t GetValue() const { return value_; }

 protected:
  MatrixHandle HandleOf(const RenderItem* item) const override;

 private:
  uint32_t value_;
};

class FilterOwnerList : public MatrixOwnerList {
 public:
  // A begin item's list holds the filter set (counted), an end item's none.
  FilterOwnerList(FilterSet* filters, bool maskInside);
  FilterPrimitive* GetFilterPrimitive() const;

 protected:
  MatrixHandle HandleOf(const RenderItem* item) const override;
};

// The view matrix, projection and user-data lists push their state when they have one and pop
// it otherwise.
class ViewMatrixOwnerList : public OwnerList {
 public:
  explicit ViewMatrixOwnerList(const Matrix3x4* matrix);
  ~ViewMatrixOwnerList() override;
  void Emit(HAL* hal, RenderItem* item) override;
  const View3DItem* GetQueueItem() const { return item_; }

 private:
  View3DItem* item_;
};

class ProjectionOwnerList : public OwnerList {
 public:
  explicit ProjectionOwnerList(const Matrix4x4* matrix);
  ~ProjectionOwnerList() override;
  void Emit(HAL* hal, RenderItem* item) override;
  const ProjectionItem* GetQueueItem() const { return item_; }

 private:
  ProjectionItem* item_;
};

class UserDataOwnerList : public OwnerList {
 public:
  // Holds the object (counted) while the list lives.
  explicit UserDataOwnerList(NodeInfo* info);
  ~UserDataOwnerList() override;
  void Emit(HAL* hal, RenderItem* item) override;
  const UserDataItem* GetQueueItem() const { return item_; }

 private:
  NodeInfo* info_;
  UserDataItem* item_;
};

// A {matrix handle, mesh} pair of the complex shape list, as the HAL reads its instances.
struct ComplexShapePair {
  MatrixHandle Matrix;
  ComplexMesh* Mesh = nullptr;  // counted
};
static_assert(sizeof(ComplexShapePair) == 16, "the HAL reads complex shape pairs with a 16-byte stride");

// Simple shape items: one primitive, with the fill of the first item's node, holding an entry
// (the node's mesh, its matrix handle) per item, parallel to the items. Items merge when they
// draw the same mesh, so the primitive's batches draw it instanced.
class ShapeOwnerList : public OwnerList {
 public:
  // Takes the primitive's reference.
  explicit ShapeOwnerList(Primitive* primitive) : primitive_(primitive) {}
  ~ShapeOwnerList() override;
  bool InsertItem(HAL* hal, uint32_t index, RenderItem* item) override;
  void RemoveItems(uint32_t index, uint32_t count) override;
  // The item's node is asked again for its mesh: the entry takes the new one.
  void UpdateItem(HAL* hal, RenderItem* item, float value) override;
  // Queues the primitive.
  void Emit(HAL* hal, RenderItem* item) override;
  Primitive* GetPrimitive() const { return primitive_; }

 private:
  // Nodes replace their matrix handles as they move: the entries follow.
  void RefreshHandles(HAL* hal);
  Primitive* primitive_;  // counted
};

// Complex shape items: one pair per item, parallel to the items. Each run of consecutive pairs
// with the same mesh is one HAL draw, queued with the run's first index as the entry's data.
class ComplexShapeOwnerList : public OwnerList, public RenderQueueItem::Interface {
 public:
  ~ComplexShapeOwnerList() override;
  bool InsertItem(HAL* hal, uint32_t index, RenderItem* item) override;
  void RemoveItems(uint32_t index, uint32_t count) override;
  void Emit(HAL* hal, RenderItem* item) override;

  int Prepare(RenderQueueItem& entry, RenderQueueProcessor* processor, bool waitFlag) override;
  void Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) override;

  size_t GetPairCount() const { return pairs_.GetSize(); }
  const ComplexShapePair& GetPair(size_t i) const { return pairs_[i]; }
  // The number of consecutive pairs from `start` with the start's mesh.
  uint32_t RunLength(uint32_t start) const;

 private:
  // Nodes change their meshes and handles as they move and scale: the pairs follow.
  void RefreshPairs();
  bool ResizePairs(size_t n);
  ArrayBuf<ComplexShapePair, ContainerHeap::Owner> pairs_;
  // The queue entry whose mesh the processor waits for.
  const RenderQueueItem* waitingFor_ = nullptr;
};

// The mesh a complex shape item draws with now: its node's, when the node is a mesh node.
ComplexMesh* ItemComplexMesh(const RenderItem* item);
// The mesh a simple shape item draws for the HAL (null when its node has none), and the fill
// its primitive is made with.
Mesh* ItemMesh(const RenderItem* item, HAL* hal, float value);
PrimitiveFill* ItemFill(const RenderItem* item);
// Whether a mask item lies directly inside the scope the blend or filter begin item `begin`
// opens (not inside a nested scope of the same kind).
bool HasMaskDirectlyInside(const RenderItem* begin);

}  // namespace Calyxa::Render
