/*
 * Keeps a primitive's entry array and its sentinel-headed ring of batches in step. Each batch
 * covers MeshCount consecutive entries, and the counts in list order add up to the entry count.
 * Insert, SetMesh and RemoveRange edit the entries, then grow, shrink, destroy or send back to
 * pending only the batches the edit touches. A pending batch also leaves its mesh cache item.
 * StartIndex values may go stale after an edit: each edit lowers firstDirty_, and
 * UpdateStartIndices, reached through GetTotals, rewrites the starts from the last batch back to
 * that point.
 */
#include "uikit/render/mesh/primitive.h"

#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/mesh_cache.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/primitive_fill.h"

#include <cstring>
#include <new>

namespace Calyxa::Render {

// CreatedCount and AliveCount move in the constructor and destructor; EntriesInserted moves only
// on a successful Insert.
uint32_t Primitive::CreatedCount = 0;
uint32_t Primitive::AliveCount = 0;
uint32_t Primitive::EntriesInserted = 0;

// Allocates on the heap that owns the primitive's memory, or on the global heap when GetHeapOf
// finds none. The batch starts unlinked and with no cache item, so Destroy also works on it before
// LinkBefore.
PrimitiveBatch* PrimitiveBatch::Create(Primitive* primitive, int32_t type, uint32_t start, uint32_t count) {
  MemoryHeap* heap = GlobalHeap->GetHeapOf(primitive);
  auto* batch = new (heap ? heap : GlobalHeap) PrimitiveBatch;
  if (!batch) return nullptr;
  batch->primitive_ = primitive;
  batch->Type = type;
  batch->StartIndex = start;
  batch->MeshCount = count;
  return batch;
}

PrimitiveBatch* PrimitiveBatch::GetPrev() const { return prev_; }
PrimitiveBatch* PrimitiveBatch::GetNext() const { return next_; }

// Start indices are refreshed first because an earlier Insert or RemoveRange may have left
// StartIndex stale. An instanced batch sums only its first entry, and null meshes add nothing.
void PrimitiveBatch::GetTotals(uint32_t* vertexTotal, uint32_t* indexTotal) {
  primitive_->UpdateStartIndices();
  const uint32_t n = IsInstanced() ? 1 : MeshCount;
  uint32_t vertices = 0, indices = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (Mesh* mesh = primitive_->GetMesh(StartIndex + i)) {
      vertices += mesh->GetCacheData().VertexCount;
      indices += mesh->GetCacheData().IndexCount;
    }
  }
  *vertexTotal = vertices;
  *indexTotal = indices;
}

void PrimitiveBatch::DropCacheItem() {
  if (!cacheItem_) return;
  cacheItem_->RemoveBatch(this);
  cacheItem_ = nullptr;
}

// Returns early for the item already held, so the batch never joins the same item's list twice; a
// null item only detaches it.
void PrimitiveBatch::SetCacheItem(MeshCacheItem* item) {
  if (item == cacheItem_) return;
  DropCacheItem();
  if (!item) return;
  item->AddBatch(this);
  cacheItem_ = item;
}

// Inside the ring a batch always has both neighbours, because the sentinel closes it; the null
// checks matter only for a batch that was never linked.
void PrimitiveBatch::Destroy() {
  if (prev_) prev_->next_ = next_;
  if (next_) next_->prev_ = prev_;
  prev_ = next_ = nullptr;
  DropCacheItem();
  delete this;
}

Primitive* Primitive::Create(PrimitiveFill* fill, MemoryHeap* heap) { return new (heap ? heap : GlobalHeap) Primitive(fill); }

// Fill types 5 to 8 give texture class 2, types 9 and 10 give 3, and any other type gives 1; with
// no fill the class stays 1. A self-linked sentinel is the empty batch list.
Primitive::Primitive(PrimitiveFill* fill) : fill_(fill) {
  if (fill_) {
    fill_->AddRef();
    const uint32_t type = fill_->GetType();
    textureClass_ = (type >= 5 && type <= 8) ? 2 : (type == 9 || type == 10) ? 3 : 1;
  }
  sentinel_.prev_ = sentinel_.next_ = &sentinel_;
  sentinel_.primitive_ = this;
  ++CreatedCount;
  ++AliveCount;
}

// Each Destroy unlinks the front batch, so First advances. The RemoveRange that follows finds no
// batches and only releases the entries' meshes.
Primitive::~Primitive() {
  --AliveCount;
  while (First() != End()) First()->Destroy();
  RemoveRange(0, uint32_t(entries_.GetSize()));
  entries_.Reserve(0);
  if (fill_) fill_->Release();
}

size_t Primitive::GetBatchCount() const {
  size_t n = 0;
  for (PrimitiveBatch* b = First(); b != End(); b = b->next_) ++n;
  return n;
}

// The batch must not already be linked, because its old neighbours are not unlinked here.
void Primitive::LinkBefore(PrimitiveBatch* batch, PrimitiveBatch* before) {
  batch->primitive_ = this;
  batch->next_ = before;
  batch->prev_ = before->prev_;
  before->prev_->next_ = batch;
  before->prev_ = batch;
}

PrimitiveBatch* Primitive::NewPendingBatch(uint32_t start, uint32_t count) {
  return PrimitiveBatch::Create(this, PrimitiveBatch::Type_Pending, start, count);
}

// The batch builder cuts pending batches again, so the cached geometry no longer matches and the
// batch leaves its cache item.
void Primitive::MakePending(PrimitiveBatch* batch) {
  batch->Type = PrimitiveBatch::Type_Pending;
  batch->DropCacheItem();
}

// An index equal to the entry count appends. Without a HAL the instance limit is 24; with one, the
// limit comes from the mesh cache's params, or from the HAL's own cache params when there is no
// cache.
bool Primitive::Insert(HAL* hal, uint32_t index, Mesh* mesh, const MatrixHandle& matrix) {
  if (index > entries_.GetSize()) return false;
  uint32_t limit = 24;
  if (hal) limit = hal->GetMeshCache() ? hal->GetMeshCache()->GetParams().BatchInstanceLimit : hal->GetMeshCacheParams().BatchInstanceLimit;
  // The entry goes in first, so that no batch is changed when memory runs out.
  const size_t n = entries_.GetSize();
  if (!entries_.Resize(n + 1)) return false;
  // The slot that Resize built at the end is destroyed, the tail is shifted up bytewise, and the
  // new entry is built in place, so each slot holds one live object.
  entries_[n].~PrimitiveEntry();
  std::memmove(static_cast<void*>(&entries_[index + 1]), static_cast<const void*>(&entries_[index]),
               (n - index) * sizeof(PrimitiveEntry));
  new (&entries_[index]) PrimitiveEntry{matrix, mesh};
  if (mesh) mesh->AddRef();

  // s is the first entry index of b. Example: batches {Merged 2, Merged 3} and index 2. The first
  // batch ends before 2, so s becomes 2; the previous batch is not pending, so a new pending batch
  // of one is linked before the Merged 3.
  uint32_t s = 0;
  PrimitiveBatch* prev = nullptr;
  bool placed = false;
  for (PrimitiveBatch* b = First();; b = b->next_) {
    if (s == index) {
      if (prev && prev->IsPending()) {
        ++prev->MeshCount;
        placed = true;
        break;
      }
      if (b == End() || !b->IsPending()) {
        PrimitiveBatch* fresh = NewPendingBatch(s, 1);
        if (fresh) {
          LinkBefore(fresh, b);
          placed = true;
        }
        break;
      }
    } else if (b == End()) {
      break;
    }
    // When the index falls inside b, b grows by one. An instanced batch stays instanced only if
    // the new mesh equals its old first mesh (at s+1 when the new entry took slot s) and the count
    // stays within the limit: 23 + 1 = 24 stays instanced, while 25 goes pending.
    if (index - s < b->MeshCount) {
      ++b->MeshCount;
      const bool keepsInstanced = b->IsInstanced() && GetMesh(s + (index == s ? 1 : 0)) == mesh && b->MeshCount <= limit;
      if (!keepsInstanced && !b->IsPending()) MakePending(b);
      placed = true;
      break;
    }
    prev = b;
    s += b->MeshCount;
  }
  if (!placed) {
    // No batch could take it (memory ran out): the entry goes again.
    RemoveEntries(index, 1);
    return false;
  }
  // Every start from index onward may now be stale.
  if (index < firstDirty_) firstDirty_ = index;
  ++EntriesInserted;
  return true;
}

// Callers pass a range inside the array. The vacated end slots get fresh default entries, so
// Resize has live objects to destroy there.
void Primitive::RemoveEntries(uint32_t start, uint32_t count) {
  const size_t n = entries_.GetSize();
  for (uint32_t i = start; i < start + count; ++i) {
    if (entries_[i].M) entries_[i].M->Release();
    entries_[i].~PrimitiveEntry();
  }
  std::memmove(static_cast<void*>(&entries_[start]), static_cast<const void*>(&entries_[start + count]),
               (n - start - count) * sizeof(PrimitiveEntry));
  for (size_t i = n - count; i < n; ++i) new (&entries_[i]) PrimitiveEntry;
  entries_.Resize(n - count);
}

// The new mesh is counted before the old one is released. Running sums of MeshCount find the batch
// holding the index, and only that batch goes pending; the counts do not change, so the starts
// stay valid.
void Primitive::SetMesh(uint32_t index, Mesh* mesh) {
  if (index >= entries_.GetSize() || entries_[index].M == mesh) return;
  if (mesh) mesh->AddRef();
  if (entries_[index].M) entries_[index].M->Release();
  entries_[index].M = mesh;
  uint32_t end = 0;
  for (PrimitiveBatch* b = First(); b != End(); b = b->next_) {
    end += b->MeshCount;
    if (end > index) {
      MakePending(b);
      return;
    }
  }
}

// Removed entries shift later ones down, so after a batch loses its tail the next batch starts at
// a. Example: batches {Merged 3, Single 1, Merged 4}, removing 4 from 2. The first batch loses k =
// min(3 + 0 - 2, 4) = 1 entry and goes pending, the Single batch starts at a and is destroyed, and
// the last batch loses 2 of its 4 entries.
void Primitive::RemoveRange(uint32_t a, uint32_t c) {
  const uint32_t n = uint32_t(entries_.GetSize());
  if (a >= n || c == 0) return;
  if (c > n - a) c = n - a;
  const uint32_t removed = c;
  uint32_t s = 0;
  for (PrimitiveBatch* b = First(); c > 0 && b != End();) {
    PrimitiveBatch* next = b->next_;
    const uint32_t d = b->MeshCount;
    if (a - s < d) {
      if (a == s && c < d) {
        b->MeshCount = d - c;
        // A shortened instanced batch keeps its type; any other shortened batch is cut again.
        if (!b->IsInstanced()) MakePending(b);
        c = 0;
      } else if (a == s) {
        b->Destroy();
        c -= d;
      } else {
        const uint32_t k = d + s - a < c ? d + s - a : c;
        b->MeshCount = d - k;
        if (!b->IsInstanced()) MakePending(b);
        c -= k;
        s += b->MeshCount;
      }
    } else {
      s += d;
    }
    b = next;
  }
  RemoveEntries(a, removed);
  if (a < firstDirty_) firstDirty_ = a;
}

// Walking back from the last batch gives each start as n minus the counts after it. The walk stops
// after the first batch that starts below firstDirty_. Example: 9 entries, counts 4, 2 and 3,
// firstDirty_ 5: the last batch gets 6, the middle one 4, and the walk ends.
void Primitive::UpdateStartIndices() {
  const uint32_t n = uint32_t(entries_.GetSize());
  if (firstDirty_ < n) {
    uint32_t v = n;
    for (PrimitiveBatch* b = Last(); b != End(); b = b->prev_) {
      v -= b->MeshCount;
      b->StartIndex = v;
      if (v < firstDirty_) break;
    }
  }
  firstDirty_ = n;
}

}  // namespace Calyxa::Render
