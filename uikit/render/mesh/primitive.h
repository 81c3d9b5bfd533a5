#pragma once
// A primitive is the unit the HAL draws for ordinary shapes: one fill and an ordered list of
// (matrix, mesh) entries, one per drawn instance that uses the fill. The entries are split into
// consecutive runs, batches, each one draw: an instanced run (one mesh, many matrices), a run
// merged into one vertex buffer, or a single mesh. Changes send the batch they touch back to
// pending; the batch builder cuts pending batches when the primitive is prepared.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/render/hal/render_queue.h"
#include "uikit/render/mesh/matrix_pool.h"

#include <cstdint>

namespace Calyxa::Render {

class HAL;
class Mesh;
class MeshCacheItem;
class Primitive;
class PrimitiveFill;
struct VertexFormat;

class PrimitiveBatch : public HeapObject {
 public:
  enum Type : int32_t { Type_Single = 0, Type_Merged = 1, Type_Instanced = 2, Type_Pending = 3, Type_Failed = 4 };

  // Not yet linked; allocated on the heap that holds the primitive.
  static PrimitiveBatch* Create(Primitive* primitive, int32_t type, uint32_t start, uint32_t count);
  // Sums the vertex and index counts of the meshes the batch draws (its first mesh only when
  // instanced), after bringing the start indices up to date.
  void GetTotals(uint32_t* vertexTotal, uint32_t* indexTotal);
  // Leaves its cache item's batch list and forgets the item.
  void DropCacheItem();
  // Joins the item's batch list (leaving any earlier item's).
  void SetCacheItem(MeshCacheItem* item);
  // Unlinks from the primitive, drops the cache item, frees.
  void Destroy();

  PrimitiveBatch* GetPrev() const;
  PrimitiveBatch* GetNext() const;
  bool IsInstanced() const { return Type == Type_Instanced; }
  bool IsPending() const { return Type == Type_Pending; }
  MeshCacheItem* GetCacheItem() const { return cacheItem_; }
  Primitive* GetPrimitive() const { return primitive_; }

  int32_t Type = Type_Pending;
  // The GPU format the batch is drawn with, and whether its cut stopped at a mesh that must not
  // be merged.
  const VertexFormat* Format = nullptr;
  uint8_t StoppedAtUnmergeable = 0;
  uint32_t MeshCount = 0;
  uint32_t StartIndex = 0;

  // The batch list of the cache item (kept by the item).
  PrimitiveBatch* ItemPrev = nullptr;
  PrimitiveBatch* ItemNext = nullptr;

 private:
  friend class Primitive;
  PrimitiveBatch() = default;
  PrimitiveBatch* prev_ = nullptr;
  PrimitiveBatch* next_ = nullptr;
  MeshCacheItem* cacheItem_ = nullptr;
  Primitive* primitive_ = nullptr;
};

struct PrimitiveEntry {
  MatrixHandle Matrix;
  Mesh* M = nullptr;  // counted
};

class Primitive : public RefCountBase, public RenderQueueItem::Interface {
 public:
  // Counts the fill up; on `heap` (the global heap when none).
  static Primitive* Create(PrimitiveFill* fill, MemoryHeap* heap = nullptr);

  // Inserts the entry before `index`, growing the batch it falls in or a pending batch.
  bool Insert(HAL* hal, uint32_t index, Mesh* mesh, const MatrixHandle& matrix);
  void SetMesh(uint32_t index, Mesh* mesh);
  void RemoveRange(uint32_t start, uint32_t count);
  void UpdateStartIndices();

  // The batch list, in entry order; End() is the sentinel.
  PrimitiveBatch* First() const { return sentinel_.next_; }
  PrimitiveBatch* Last() const { return sentinel_.prev_; }
  PrimitiveBatch* End() const { return const_cast<PrimitiveBatch*>(&sentinel_); }
  size_t GetBatchCount() const;
  // Links the batch before `before` (End() appends).
  void LinkBefore(PrimitiveBatch* batch, PrimitiveBatch* before);

  PrimitiveFill* GetFill() const { return fill_; }
  uint8_t GetTextureClass() const { return textureClass_; }
  size_t GetEntryCount() const { return entries_.GetSize(); }
  PrimitiveEntry& GetEntry(size_t i) { return entries_[i]; }
  Mesh* GetMesh(size_t i) const { return entries_[i].M; }
  uint32_t GetFirstDirtyIndex() const { return firstDirty_; }

  // The render queue's steps (the batch builder's).
  int Prepare(RenderQueueItem& entry, RenderQueueProcessor* processor, bool waitFlag) override;
  void Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) override;

  static uint32_t CreatedCount;
  static uint32_t AliveCount;
  static uint32_t EntriesInserted;

 protected:
  explicit Primitive(PrimitiveFill* fill);
  ~Primitive() override;

 private:
  PrimitiveBatch* NewPendingBatch(uint32_t start, uint32_t count);
  // Releases the entries' meshes and handles and closes the gap.
  void RemoveEntries(uint32_t start, uint32_t count);
  static void MakePending(PrimitiveBatch* batch);

  PrimitiveFill* fill_;
  PrimitiveBatch sentinel_;
  uint8_t textureClass_ = 1;
  ArrayBuf<PrimitiveEntry> entries_;
  uint32_t firstDirty_ = 0;
};

}  // namespace Calyxa::Render
