/*
 * Turns a primitive's list of batches into drawable batches, in steps that can stop and resume.
 * Begin takes formats and limits from the HAL. Process walks the batches from Current, giving each
 * batch it passes a cache item, and hands each pending batch to Rearrange. Rearrange cuts that
 * batch into merged, single, instanced or failed batches, and MergeBatches joins neighbours.
 * Current, PreparedEnd, Scan and the shared BatchCursor all point into one list, so Forget and
 * SplitFront move them whenever a batch goes or splits; EmitPrimitive draws only the batches
 * before Current.
 */
#include "uikit/render/hal/batch_builder.h"

#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/mesh_cache.h"
#include "uikit/render/hal/mesh_generation_request.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/primitive.h"
#include "uikit/render/mesh/primitive_fill.h"
#include "uikit/render/mesh/vertex_format.h"

namespace Calyxa::Render {

void BatchBuilder::Reset() {
  // With Prim null, the next Primitive::Prepare never matches and always calls Begin; clearing
  // Retry lets the instance-set lookup run again.
  ItemData = nullptr;
  Prim = nullptr;
  Current = PreparedEnd = Scan = nullptr;
  Rearranging = false;
  Retry = 0;
}

void BatchBuilder::Begin(HAL* hal, void* itemData, Primitive* primitive, BatchCursor* cursor, MeshCache* cache) {
  Hal = hal;
  ItemData = itemData;
  Prim = primitive;
  Cursor = cursor;
  Cache = cache;
  // The formats start null, so a fill without a format, or no HAL, leaves them null. MergeLimit
  // stays 0 unless the HAL maps at least one format, and with 0 Rearrange takes every mesh as a
  // batch of its own.
  SourceFormat = SingleFormat = MergedFormat = InstancedFormat = nullptr;
  MergeLimit = 0;
  PrimitiveFill* fill = primitive->GetFill();
  if (fill) SourceFormat = fill->GetFormat();
  if (hal && fill && SourceFormat) {
    hal->MapVertexFormat(fill->GetType(), SourceFormat, &SingleFormat, &MergedFormat, &InstancedFormat, 0);
    if (SingleFormat || MergedFormat || InstancedFormat) MergeLimit = hal->GetBatchLimit(primitive);
  }
  Current = PreparedEnd = Scan = primitive->First();
  Rearranging = false;
  rearrangeLeft_ = 0;
}

bool BatchBuilder::HasData(MeshBase* mesh) const {
  const MeshCacheData& data = mesh->GetCacheData();
  // A mesh counts as having data when it is staged, has already failed, or is unmergeable with a
  // cache item of its own; Rearrange generates every other mesh.
  return data.StagingOwner || data.Failed || (data.NotMergeable && MeshCache::FindOwnItem(mesh));
}

// Returns 1 when a cache item could not be made and the call must be repeated: Prepare then comes
// back here without Begin, so the walk resumes at Current. Returns 0 once Current reaches the end.
int BatchBuilder::Process(bool waitFlag) {
  PrimitiveBatch* const end = Prim->End();
  while (Current != end) {
    while (Current != PreparedEnd && Current != end) {
      if (!Current->GetCacheItem() && Cache && Current->Type != PrimitiveBatch::Type_Failed) {
        Prim->UpdateStartIndices();
        // An instanced batch repeats one mesh, so that one mesh is its key.
        const uint32_t n = Current->IsInstanced() ? 1 : Current->MeshCount;
        meshes_.Resize(n);
        for (uint32_t i = 0; i < n; ++i) meshes_[i] = Prim->GetMesh(Current->StartIndex + i);
        const uint32_t key = MeshListView::KeyOf(meshes_.GetData(), n);
        MeshCacheItem* shared = nullptr;
        // A retry goes straight to CreateBatchItem, skipping the lookup that already missed.
        if (!Retry) {
          ++InstanceLookups;
          shared = Cache->FindInstanceSet(meshes_.GetData(), n, key);
        }
        if (shared) {
          Current->SetCacheItem(shared);
        } else if (!Cache->CreateBatchItem(Hal, Current, meshes_.GetData(), n, waitFlag)) {
          Retry = 1;
          return 1;
        }
        Retry = 0;
        // Only the first item made in a call may wait.
        waitFlag = false;
      }
      if (MeshCacheItem* item = Current->GetCacheItem()) Cache->MoveToList(item, MeshCacheLists::List_Prepared);
      Current = Current->GetNext();
    }
    if (Current == end) break;
    if (!Rearranging) {
      // PreparedEnd stops on the last non-pending batch passed, one behind Scan, and the inner
      // loop halts before it.
      while (Scan != end && !Scan->IsPending()) {
        PreparedEnd = Scan;
        Scan = Scan->GetNext();
      }
      if (Scan == end) {
        PreparedEnd = end;
        continue;
      }
      if (Scan->MeshCount == 0) {
        // Nothing to draw: the batch goes.
        PrimitiveBatch* empty = Scan;
        Scan = Scan->GetNext();
        // The pointers move to the next batch before the empty one is destroyed.
        Forget(empty, Scan);
        empty->Destroy();
        continue;
      }
      Rearranging = true;
      // A pending batch may take several Rearrange calls; rearrangeLeft_ counts its meshes still
      // to be cut.
      rearrangeLeft_ = Scan->MeshCount;
    }
    Rearrange();
  }
  return 0;
}

void BatchBuilder::Forget(PrimitiveBatch* batch, PrimitiveBatch* replacement) {
  // Every pointer that names batch moves to replacement, so none is left on a destroyed batch.
  if (Current == batch) Current = replacement;
  if (PreparedEnd == batch) PreparedEnd = replacement;
  if (Scan == batch) Scan = replacement;
  if (Cursor && Cursor->Batch == batch) Cursor->Batch = replacement;
}

PrimitiveBatch* BatchBuilder::SplitFront(PrimitiveBatch* p, uint32_t count, int32_t type, const VertexFormat* format) {
  // The new batch takes the first count meshes of p and is linked before it, while p keeps the
  // rest. Scan still names p, the part Rearrange cuts next.
  PrimitiveBatch* batch = PrimitiveBatch::Create(Prim, type, p->StartIndex, count);
  if (!batch) return nullptr;
  batch->Format = format;
  Prim->LinkBefore(batch, p);
  p->StartIndex += count;
  p->MeshCount -= count;
  if (Current == p) Current = batch;
  if (Cursor && Cursor->Batch == p) Cursor->Batch = batch;
  return batch;
}

void BatchBuilder::Rearrange() {
  // Cuts the front of the Scan batch. It takes k meshes; the last run of equal meshes may become a
  // batch of its own, and the m = k - run meshes before them one merged batch. Example, threshold
  // 3 with instancing and room in every limit: meshes A B C C C D stop at D with k = 5 and run =
  // 3, so a merged A B, then an instanced C C C, are split off and D is left for the next call.
  PrimitiveBatch* p = Scan;
  Prim->UpdateStartIndices();
  const MeshCacheParams& params = Cache ? Cache->GetParams() : Hal->GetMeshCacheParams();
  const bool instancing = InstancedFormat && params.InstancingThreshold > 0;
  uint32_t threshold = params.InstancingThreshold;
  const uint32_t mergedSize = MergedFormat ? MergedFormat->Size : 0;
  uint32_t run = 0, k = 0, indexSum = 0;
  uint64_t vertexBytes = 0;
  bool partial = false, failure = false;
  uint8_t stopFlag = 0;
  MeshBase* previous = nullptr;
  const uint32_t count = p->MeshCount;
  for (uint32_t i = 0; i < count; ++i) {
    MeshBase* mesh = Prim->GetMesh(p->StartIndex + i);
    uint32_t newRun;
    if (mesh == previous) {
      newRun = run + 1;
    } else {
      // With instancing, a run that has reached the threshold ends the walk when a different mesh
      // comes, so that run stays the last one.
      if (instancing && previous && run >= threshold) break;
      newRun = 1;
    }
    bool meshFailed = false;
    if (mesh && !HasData(mesh) && Cache) {
      const int32_t status = GenerateMesh(Cache, Hal, mesh, SourceFormat, SingleFormat, MergedFormat, false);
      if (status == MeshGenerationRequest::Status_Partial) partial = true;
      // Only the listed status values count as success; a partial result is noted so that its run
      // is marked failed.
      meshFailed = !(status == 0 || status == 1 || status == 3 || status == 7);
    } else if (mesh && mesh->GetCacheData().Failed) {
      meshFailed = true;
    }
    if (!mesh || meshFailed || mesh->GetCacheData().NotMergeable || !MergedFormat) {
      // Taken, and the walk ends: the final run is kept whatever its length.
      ++k;
      run = newRun;
      failure = !mesh || meshFailed;
      stopFlag = 1;
      // A threshold of 1 lets the final run stand as its own batch.
      threshold = 1;
      previous = mesh;
      break;
    }
    const MeshCacheData& data = mesh->GetCacheData();
    const uint64_t bytes = uint64_t(data.VertexCount) * mergedSize;
    if (indexSum + data.IndexCount > params.MergeBatchIndexLimit || vertexBytes + bytes > params.MergeBatchBytesLimit ||
        k >= MergeLimit) {
      if (k == 0) {
        // Past every limit on its own: it is drawn alone, or the cut would never move on.
        k = 1;
        run = 1;
        previous = mesh;
        threshold = 1;
      }
      break;
    }
    ++k;
    run = newRun;
    indexSum += data.IndexCount;
    vertexBytes += bytes;
    previous = mesh;
    // A run as long as MergeLimit is already a full instanced batch.
    if (instancing && run >= MergeLimit) break;
  }
  // The final run reaches over the equal meshes that follow, as one instanced batch.
  if (instancing && !failure) {
    while (k < count && run < MergeLimit && Prim->GetMesh(p->StartIndex + k) == previous) {
      ++run;
      ++k;
    }
  } else if (run > 1) {
    // Without instancing, or after a failure, a run of several meshes stays in the merged part.
    run = 0;
  }
  // A run shorter than the threshold joins the merged part, unless the whole take is one run of
  // several equal meshes.
  if (run < threshold && !(run == k && run > 1)) run = 0;
  const uint32_t m = k - run;
  PrimitiveBatch* made = nullptr;
  if (m > 0) {
    if (m == p->MeshCount) {
      // The whole batch is one merged or single batch, so it is retyped in place and may absorb
      // its neighbours.
      p->Type = m == 1 ? PrimitiveBatch::Type_Single : PrimitiveBatch::Type_Merged;
      p->Format = m == 1 ? SingleFormat : MergedFormat;
      p->StoppedAtUnmergeable = stopFlag;
      p->DropCacheItem();
      made = p;
      uint32_t vertices = 0, indices = 0;
      p->GetTotals(&vertices, &indices);
      uint64_t totalBytes = uint64_t(vertices) * mergedSize;
      uint32_t totalIndices = indices;
      // P takes in its neighbours: each is checked as the batch that goes.
      PrimitiveBatch* prev = p->GetPrev();
      // The previous neighbour is tried only when p is not PreparedEnd; a join starts the batch at
      // prev's start index.
      if (p != PreparedEnd && prev != Prim->End()) MergeBatches(prev, p, p, prev, &totalBytes, &totalIndices);
      PrimitiveBatch* next = p->GetNext();
      if (next != Prim->End()) MergeBatches(p, next, p, next, &totalBytes, &totalIndices);
      if (made->MeshCount == 1) {
        made->Type = PrimitiveBatch::Type_Single;
        made->Format = SingleFormat;
      }
      PreparedEnd = made;
      Scan = made;
      Rearranging = false;
      return;
    }
    // m is split off first, so the run split off next comes after it.
    made = SplitFront(p, m, m == 1 ? PrimitiveBatch::Type_Single : PrimitiveBatch::Type_Merged, m == 1 ? SingleFormat : MergedFormat);
    if (!made) {
      Rearranging = false;
      return;
    }
    made->StoppedAtUnmergeable = stopFlag;
    PreparedEnd = made;
  }
  if (run > 0) {
    int32_t type = PrimitiveBatch::Type_Single;
    const VertexFormat* format = SingleFormat;
    if (run > 1 && !failure) {
      type = PrimitiveBatch::Type_Instanced;
      format = InstancedFormat;
    } else if (partial || failure) {
      type = PrimitiveBatch::Type_Failed;
    }
    PrimitiveBatch* batch = SplitFront(p, run, type, format);
    if (!batch) {
      Rearranging = false;
      return;
    }
    batch->StoppedAtUnmergeable = stopFlag;
    PreparedEnd = batch;
    made = batch;
  }
  // When the cuts empty p, it is destroyed and the pointers move to the last batch made.
  rearrangeLeft_ = k >= rearrangeLeft_ ? 0 : rearrangeLeft_ - k;
  if (p->MeshCount == 0) {
    Forget(p, made);
    p->Destroy();
    Scan = made;
    rearrangeLeft_ = 0;
  }
  // A take of no meshes also ends rearranging, so no call repeats without progress.
  if (rearrangeLeft_ == 0 || k == 0) Rearranging = false;
}

bool BatchBuilder::MergeBatches(PrimitiveBatch* a, PrimitiveBatch* b, PrimitiveBatch* into, PrimitiveBatch* other, uint64_t* vertexBytes,
                                uint32_t* indexTotal) {
  // Joins the adjacent batches a and b, a first, into `into`, and destroys `other`, the one of
  // them that goes. It refuses and changes nothing when other stopped at an unmergeable mesh or
  // has a type after Type_Merged, or when the joined batch would pass the mesh, byte or index
  // limit. On success the running totals grow by other's share and Scan names `into`.
  if (other->StoppedAtUnmergeable || !MergedFormat || other->Type > PrimitiveBatch::Type_Merged) return false;
  if (a->MeshCount + b->MeshCount > MergeLimit) return false;
  const MeshCacheParams& params = Cache ? Cache->GetParams() : Hal->GetMeshCacheParams();
  uint32_t vertices = 0, indices = 0;
  other->GetTotals(&vertices, &indices);
  const uint64_t bytes = uint64_t(vertices) * MergedFormat->Size;
  if (*vertexBytes + bytes > params.MergeBatchBytesLimit || *indexTotal + indices > params.MergeBatchIndexLimit) return false;
  into->MeshCount = a->MeshCount + b->MeshCount;
  into->Type = PrimitiveBatch::Type_Merged;
  into->Format = MergedFormat;
  into->StartIndex = a->StartIndex;
  into->DropCacheItem();
  Forget(other, into);
  other->Destroy();
  Scan = into;
  *vertexBytes += bytes;
  *indexTotal += indices;
  Rearranging = false;
  return true;
}

int Primitive::Prepare(RenderQueueItem& entry, RenderQueueProcessor* processor, bool waitFlag) {
  // While a cached primitive is active, nothing is prepared here.
  if (processor->CachedPrimitiveActive) return RenderQueueItem::Prepare_Done;
  BatchBuilder& builder = processor->GetBatchBuilder();
  HAL* hal = processor->GetHAL();
  // The builder restarts only for another item or primitive, so a call after Process returned 1
  // resumes the walk.
  if (builder.ItemData != entry.Data || builder.Prim != this) {
    builder.Begin(hal, entry.Data, this, &processor->GetBatchCursor(), hal ? hal->GetMeshCache() : nullptr);
  }
  return builder.Process(waitFlag);
}

void Primitive::Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) {
  (void)entry;
  if (processor->SkipCachedLayer) return;
  EmitPrimitive(this, processor->GetHAL(), &processor->GetBatchBuilder(), &processor->GetBatchCursor());
}

void EmitPrimitive(Primitive* primitive, HAL* hal, BatchBuilder* builder, BatchCursor* cursor) {
  // Drawing resumes at the cursor's batch when the cursor last served this primitive. While this
  // primitive is being built it stops at the builder's Current, so only batches Process has passed
  // are drawn.
  PrimitiveBatch* first = cursor->Prim == primitive ? cursor->Batch : primitive->First();
  cursor->Prim = primitive;
  PrimitiveBatch* end = builder->Prim == primitive ? builder->Current : primitive->End();
  if (!first) first = primitive->First();
  if (first != end) {
    primitive->UpdateStartIndices();
    if (hal) hal->DrawProcessedPrimitive(primitive, first, end);
  }
  // The cursor keeps the stop point, so the next emit of this primitive continues from there.
  cursor->Batch = end;
}

}  // namespace Calyxa::Render
