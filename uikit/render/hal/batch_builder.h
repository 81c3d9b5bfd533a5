#pragma once
// Before the render queue emits a primitive, its pending batches are cut into instanced batches
// (one mesh repeated), merged batches (several meshes copied into one buffer) and single
// batches, and every batch gets a GPU mesh-cache item holding its vertices. The builder does
// this in the primitive's Prepare step and stops early when the cache is full, so that the
// queue can emit what is ready and prepare the rest afterwards; Emit draws the prepared range.

#include "uikit/kernel/array_buf.h"

#include <cstdint>

namespace Calyxa::Render {

class HAL;
class MeshBase;
class MeshCache;
class Primitive;
class PrimitiveBatch;
struct VertexFormat;

// Where the next Emit draws from.
struct BatchCursor {
  Primitive* Prim = nullptr;
  PrimitiveBatch* Batch = nullptr;
};

class BatchBuilder {
 public:
  // Starts on a primitive: asks the HAL for its GPU formats and merge limit.
  void Begin(HAL* hal, void* itemData, Primitive* primitive, BatchCursor* cursor, MeshCache* cache);
  // Arranges pending batches and gives batches cache items, from where the last call stopped:
  // 0 when the primitive is ready, 1 when the cache ran out of room (emit, then call again).
  int Process(bool waitFlag);
  // At frame start.
  void Reset();

  void* ItemData = nullptr;
  HAL* Hal = nullptr;
  MeshCache* Cache = nullptr;
  Primitive* Prim = nullptr;
  BatchCursor* Cursor = nullptr;
  uint32_t MergeLimit = 0;
  const VertexFormat* SourceFormat = nullptr;
  const VertexFormat* SingleFormat = nullptr;
  const VertexFormat* MergedFormat = nullptr;
  const VertexFormat* InstancedFormat = nullptr;
  // Set when the cache had no room: the next Process skips the instance-set lookup once.
  uint32_t Retry = 0;
  PrimitiveBatch* Current = nullptr;
  PrimitiveBatch* PreparedEnd = nullptr;
  PrimitiveBatch* Scan = nullptr;
  bool Rearranging = false;
  // Instance-set lookups made, for the checks of the retry path.
  uint32_t InstanceLookups = 0;

 private:
  void Rearrange();
  bool MergeBatches(PrimitiveBatch* a, PrimitiveBatch* b, PrimitiveBatch* into, PrimitiveBatch* other, uint64_t* vertexBytes,
                    uint32_t* indexTotal);
  // A new batch of `count` entries from P's start, linked before P; P shrinks.
  PrimitiveBatch* SplitFront(PrimitiveBatch* p, uint32_t count, int32_t type, const VertexFormat* format);
  void Forget(PrimitiveBatch* batch, PrimitiveBatch* replacement);
  bool HasData(MeshBase* mesh) const;

  uint32_t rearrangeLeft_ = 0;
  ArrayBuf<MeshBase*> meshes_;
};

// Draws the primitive's batches from the cursor up to where the builder stopped.
void EmitPrimitive(Primitive* primitive, HAL* hal, BatchBuilder* builder, BatchCursor* cursor);

}  // namespace Calyxa::Render
