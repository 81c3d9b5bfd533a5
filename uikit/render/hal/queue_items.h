#pragma once
// The render queue's small items whose prepare and emit steps forward to HAL operations: the
// blend, filter and mask primitives (which keep the matrix handles of their layers' areas), and
// the projection, user-data and 3D-view items. The HAL's cached layers keep their results in a
// CachedResults holder.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/render/hal/render_queue.h"
#include "uikit/render/mesh/matrix_pool.h"

#include <cstdint>

namespace Calyxa::Render {

class FilterSet;

// A cached layer's value (0 none, 2 cached and valid) and up to two counted results.
class CachedResults {
 public:
  virtual ~CachedResults();
  // Told when the value turns 0.
  virtual void OnCleared() {}
  void Set(uint32_t value, RefCountBase* const* results, unsigned count);
  // Copies the first `count` (at most 2) results; returns how many were copied.
  unsigned Get(RefCountBase** out, unsigned count) const;
  uint32_t GetValue() const { return value_; }
  static bool IsCached(uint32_t value) { return value < 3; }

 private:
  uint32_t value_ = 0;
  RefCountBase* results_[2] = {nullptr, nullptr};
};

// Base of the blend and filter items (and the drawable images' items): a counted object with a
// list of matrix handles, whose queue interface is the object itself.
class MatrixQueueItem : public RefCountBase, public RenderQueueItem::Interface {
 public:
  MatrixQueueItem() = default;
  ~MatrixQueueItem() override;

  // Replaces the handle's 2D matrix by its texture matrix 0 when it has one, then sets its
  // texture matrix 1 to zeros. Nothing for an index outside the list or a null handle.
  virtual void ResetEntryMatrix(size_t index);

  size_t GetMatrixCount() const { return matrices_.GetSize(); }
  const MatrixHandle& GetMatrix(size_t index) const { return matrices_[index]; }
  // Inserts a counted copy of `handle` before `index` (at most the count); false when memory
  // runs out or the index is out of range.
  bool InsertMatrix(size_t index, const MatrixHandle& handle);
  // Releases `count` handles from `start` (last first); false for a range outside the list.
  bool RemoveMatrices(size_t start, size_t count);
  // The same, after resetting the matrix of each removed entry (ResetEntryMatrix).
  bool RemoveMatricesAndReset(size_t start, size_t count);

  // Resources of the subclass, counted.
  void SetResource(unsigned index, RefCountBase* object);
  RefCountBase* GetResource(unsigned index) const { return resources_[index & 1]; }
  // The layer's bounds: the 2D matrix of the first handle (the unit square onto the layer).
  Matrix2x4 GetBoundsMatrix() const;
  // The bounds element's colour transform, identity without one.
  Cxform GetBoundsCxform() const;

  // Whether the layer has a mask of its own (its targets then get a stencil).
  uint8_t HasMask = 0;
  // The layer's cached results; their value is the cache state (0 none, 2 cached and valid).
  CachedResults Cache;

 private:
  RefCountBase* resources_[2] = {nullptr, nullptr};
  ArrayBuf<MatrixHandle, ContainerHeap::Owner> matrices_;
};

class BlendPrimitive : public MatrixQueueItem {
 public:
  // Modes 20 and 21 end a blend (21 after a mode that drew into a layer of its own).
  explicit BlendPrimitive(uint32_t mode) : Mode(mode) {}
  int Prepare(RenderQueueItem& entry, RenderQueueProcessor* processor, bool waitFlag) override;
  void Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) override;

  const uint32_t Mode;
};

class FilterPrimitive : public MatrixQueueItem {
 public:
  // With a filter set the item pushes the filters, without one it pops them.
  explicit FilterPrimitive(FilterSet* filters);
  ~FilterPrimitive() override;
  int Prepare(RenderQueueItem& entry, RenderQueueProcessor* processor, bool waitFlag) override;
  void Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) override;
  FilterSet* GetFilters() const { return filters_; }

 private:
  FilterSet* filters_;
};

class MaskPrimitive : public MatrixQueueItem {
 public:
  void Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) override;
};

// Pushes its projection when set, pops otherwise.
class ProjectionItem : public HeapObject, public RenderQueueItem::Interface {
 public:
  ProjectionItem() { Matrix.SetIdentity(); }
  void Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) override;
  bool Push = false;
  Matrix4x4 Matrix;
};

// Pushes its 3D view matrix when set, pops otherwise.
class View3DItem : public HeapObject, public RenderQueueItem::Interface {
 public:
  View3DItem() { Matrix.SetIdentity(); }
  void Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) override;
  bool Push = false;
  Matrix3x4 Matrix;
};

// Pushes its user data when it has some, pops otherwise.
class UserDataItem : public HeapObject, public RenderQueueItem::Interface {
 public:
  void Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) override;
  void* Object = nullptr;
};

}  // namespace Calyxa::Render
