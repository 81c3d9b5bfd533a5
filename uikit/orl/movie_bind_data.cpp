/*
 * Holds what one definition's bind task resolved, and the state that other threads wait on.
 * Imported definitions, kept resources and the per-key cache each hold one counted reference,
 * guarded by the bind lock, and the destructor gives every one of them back. Bind state, progress
 * and the cancel flag are atomics. With a sync object, every state change also notifies its
 * condition so that WaitForBindState and WaitForFinish callers re-check. ResolveImport binds an
 * import's items, then records the import and copies matching fonts from it.
 */
#include "uikit/orl/movie_bind_data.h"

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_load_sync.h"

#include <cstring>

namespace Calyxa::Orl {

MovieBindData::MovieBindData(MemoryHeap* heap, MovieDataDef* dataDef, MovieDefImpl* owner, uint32_t loadFlags,
                             bool withSync)
    : heap_(heap), dataDef_(dataDef), owner_(owner), loadFlags_(loadFlags), resourceBinding_(heap) {
  // The data definition is counted here and released last in the destructor; the owner is not
  // counted.
  dataDef_->AddRef();
  resourceBinding_.SetOwner(owner);
  // Without a sync object nothing can block: WaitForBindState and WaitForFinish return at once.
  if (withSync) sync_ = new (heap) MovieLoadSync;
}

MovieBindData::~MovieBindData() {
  if (sync_) {
    Mutex::Locker hold(&sync_->SyncMutex);
    resourceBinding_.Clear();
  } else {
    resourceBinding_.Clear();
  }
  // Each cached object and kept resource holds the one reference taken by SetCachedObject or
  // KeepResource, given back here.
  cache_.ForEach([](const void* const&, RefCountBase*& object) { object->Release(); });
  cache_.Clear();
  for (size_t i = 0; i < keptResources_.GetSize(); ++i) keptResources_[i]->Release();
  keptResources_.Clear();
  // Null entries (font-library and self imports) hold no reference, so they are skipped.
  for (size_t i = 0; i < importedDefs_.GetSize(); ++i) {
    if (importedDefs_[i]) importedDefs_[i]->Release();
  }
  importedDefs_.Clear();
  if (sync_) sync_->Release();
  dataDef_->Release();
}

MovieDefImpl* MovieBindData::GetOwnerAddRef() {
  // The bind lock keeps Detach from clearing owner_ between the null test and TryAddRef.
  Lock::Locker hold(&bindLock_);
  // The owner may be on its way out on another thread: then it is as good as gone.
  return owner_ && owner_->TryAddRef() ? owner_ : nullptr;
}

void MovieBindData::Detach() {
  {
    Lock::Locker hold(&bindLock_);
    // Cleared first, so any GetOwnerAddRef from here on returns null.
    owner_ = nullptr;
  }
  resourceBinding_.SetOwner(nullptr);
  // Only NotStarted (0) or Binding (1) is asked to cancel; a Finished, Cancelled or Failed binding
  // keeps its state.
  if ((GetBindState() & Bind_StateMask) < Bind_Finished) RequestCancel();
  // A bind task that has run out of frames waits on the load's sync, not on this binding's.
  // Notifying it makes it re-test IsCancelled and stop.
  if (MovieLoadSync* loadSync = dataDef_->GetLoadData()->GetSync()) {
    Mutex::Locker hold(&loadSync->SyncMutex);
    loadSync->SyncCondition.NotifyAll();
  }
}

bool MovieBindData::AddImportedDef(MovieDefImpl* def) {
  Lock::Locker hold(&bindLock_);
  // Null is pushed too, to keep the slot. A failed push takes no reference and reports false.
  if (!importedDefs_.PushBack(def)) return false;
  if (def) def->AddRef();
  return true;
}

MovieDefImpl* MovieBindData::GetImportedDefAddRef(uint32_t index) {
  Lock::Locker hold(&bindLock_);
  // An index past the end and a null slot both give null.
  MovieDefImpl* def = index < importedDefs_.GetSize() ? importedDefs_[index] : nullptr;
  if (def) def->AddRef();
  return def;
}

uint32_t MovieBindData::GetImportedDefCount() {
  Lock::Locker hold(&bindLock_);
  return uint32_t(importedDefs_.GetSize());
}

void MovieBindData::CopyImportedDefs(ArrayBuf<MovieDefImpl*>* out, MovieDefImpl* skip) {
  Lock::Locker hold(&bindLock_);
  for (size_t i = 0; i < importedDefs_.GetSize(); ++i) {
    MovieDefImpl* def = importedDefs_[i];
    // An entry that fails to push gets no reference, so `out` only holds counts the caller must
    // release.
    if (!def || def == skip || !out->PushBack(def)) continue;
    def->AddRef();
  }
}

bool MovieBindData::IsImport(MovieDefImpl* def) {
  Lock::Locker hold(&bindLock_);
  for (size_t i = 0; i < importedDefs_.GetSize(); ++i) {
    if (importedDefs_[i] == def) return true;
  }
  return false;
}

void MovieBindData::ResolveImport(const ImportRecord& record, MovieDefImpl* imported, LoadStates* loadStates,
                                  bool selfRecursive) {
  for (uint32_t i = 0; i < record.ItemCount; ++i) {
    const ImportItem& item = record.Items[i];
    ResourceBindData found;
    // A name the imported movie does not export is logged and skipped; the other items still bind.
    if (!imported->GetExportedResource(&found, item.Name, nullptr)) {
      loadStates->LogError("Import failed - resource '%s' is not exported from movie '%s'", item.Name.ToCStr(),
                           record.URL.ToCStr());
      continue;
    }
    ResourceHandle handle;
    // Only items whose id maps to a binding index receive the exported data.
    if (dataDef_->GetResourceHandle(item.Id, &handle) && handle.IsIndex()) {
      resourceBinding_.SetResourceData(handle.GetBindingIndex(), found);
    }
  }
  // A movie importing itself is not recorded as its own import (that would hold itself), but its
  // place in the list is kept, so that later imports keep their sequence numbers.
  AddImportedDef(selfRecursive ? nullptr : imported);
  if (selfRecursive) return;
  // Lowered so that "Fonts_GLYPHS.swf" and "fonts_glyphs.swf" both mark a glyph movie.
  const String lower = record.URL.ToLower();
  const bool glyphs = std::strstr(lower.ToCStr(), "_glyphs") != nullptr;
  // The glyph-movie list holds its own reference, taken only when the push succeeded.
  if (glyphs && loadStates->GetGlyphMovies().PushBack(imported)) imported->AddRef();
  // A glyph movie replaces every local font of matching name and style. Any other import replaces
  // only local fonts that have no glyph shapes.
  SubstituteFonts(imported, glyphs);
}

void MovieBindData::SubstituteFonts(MovieDefImpl* imported, bool allFonts) {
  MovieBindData* other = imported->GetBindData();
  for (FontRecord* local = dataDef_->GetLoadData()->GetFontRecords().Head; local; local = local->Next) {
    // With allFonts false, a local font that has glyph shapes of its own is kept.
    if (!local->Font || (!allFonts && local->Font->GetGlyphShapeCount() > 0)) continue;
    for (FontRecord* r = imported->GetDataDef()->GetLoadData()->GetFontRecords().Head; r; r = r->Next) {
      const Font* font = r->Font;
      // Candidates need glyph shapes and a name the local font has.
      if (!font || font->GetGlyphShapeCount() == 0 || !font->HasName(local->Font->GetName())) continue;
      // The low two style bits always have to match. The 0x300 bits have to match as well when the
      // imported font sets either of them.
      const uint32_t mask = (font->GetFontFlags() & 0x300) ? 0x303 : 0x3;
      if (!font->MatchesStyle(*local->Font, mask)) continue;
      ResourceBindData bound;
      // The first matching imported font wins: its bound data in the imported binding becomes this
      // binding's data at the local font's index.
      other->GetResourceBinding().GetResourceData(&bound, r->BindingIndex);
      resourceBinding_.SetResourceData(local->BindingIndex, bound);
      break;
    }
  }
}

void MovieBindData::AddFontLibPlaceholders(const ImportRecord& record) {
  for (uint32_t i = 0; i < record.ItemCount; ++i) {
    const ImportItem& item = record.Items[i];
    auto* font = new (heap_) FontData(item.Name.ToCStr(), 0);
    if (!font) continue;
    font->SetFontFlags(font->GetFontFlags() | Font::Flag_NotResolved);
    auto* resource = new (heap_) FontResource(font, &resourceBinding_);
    font->Release();
    if (!resource) continue;
    ResourceHandle handle;
    if (dataDef_->GetResourceHandle(item.Id, &handle) && handle.IsIndex()) {
      resourceBinding_.SetResourceData(handle.GetBindingIndex(), ResourceBindData(resource, &resourceBinding_));
    }
    resource->Release();
  }
  // One null entry per record keeps the import numbering in step with the records, as
  // ResolveImport does for a self import.
  AddImportedDef(nullptr);
}

bool MovieBindData::KeepResource(Resource* resource) {
  Lock::Locker hold(&bindLock_);
  // Null or a failed push returns false without taking a reference.
  if (!resource || !keptResources_.PushBack(resource)) return false;
  resource->AddRef();
  return true;
}

RefCountBase* MovieBindData::GetCachedObjectAddRef(const void* key) {
  Lock::Locker hold(&bindLock_);
  RefCountBase** found = cache_.Get(key);
  if (!found) return nullptr;
  (*found)->AddRef();
  return *found;
}

void MovieBindData::SetCachedObject(const void* key, RefCountBase* object) {
  // The displaced object is released only after the lock is dropped, so anything its release runs
  // does not hold the bind lock.
  RefCountBase* dropped = nullptr;
  {
    Lock::Locker hold(&bindLock_);
    if (RefCountBase** found = cache_.Get(key)) {
      dropped = *found;
      if (object) {
        *found = object;
      } else {
        cache_.Remove(key);
      }
    } else if (object && !cache_.Add(key, object)) {
      return;
    }
    // One reference per stored object. Storing the same object again adds one here and releases
    // one through `dropped`, so its count is unchanged.
    if (object) object->AddRef();
  }
  if (dropped) dropped->Release();
}

void MovieBindData::SetBindState(uint32_t state) {
  if (!sync_) {
    // With no sync object nobody waits, so the store alone suffices.
    bindState_.store(state, std::memory_order_release);
    return;
  }
  Mutex::Locker hold(&sync_->SyncMutex);
  bindState_.store(state, std::memory_order_release);
  sync_->SyncCondition.NotifyAll();
}

void MovieBindData::UpdateBindState(uint32_t keep, uint32_t add) {
  if (!sync_) {
    bindState_.store((GetBindState() & keep) | add, std::memory_order_release);
    return;
  }
  Mutex::Locker hold(&sync_->SyncMutex);
  // Example: state 0x101 (Binding plus FirstFrame) and SetBindStateLow(Finished) give keep = ~0xF,
  // so the result is 0x100 | 2 = 0x102.
  bindState_.store((GetBindState() & keep) | add, std::memory_order_release);
  sync_->SyncCondition.NotifyAll();
}

bool MovieBindData::WaitForBindState(uint32_t mask) {
  // Cancelled (3) and Failed (4) also end the wait, since an ended binding sets no further bits.
  auto stopped = [&] { return (GetBindState() & mask) != 0 || (GetBindState() & Bind_StateMask) >= Bind_Cancelled; };
  // Tested once before locking to skip the mutex when already done. The loop re-tests after each
  // wake, because a notify may be for another change.
  if (sync_ && !stopped()) {
    Mutex::Locker hold(&sync_->SyncMutex);
    while (!stopped()) sync_->SyncCondition.Wait(&sync_->SyncMutex, -1);
  }
  // Read again, so a binding that stopped with the bit already set still reports true.
  return (GetBindState() & mask) != 0;
}

void MovieBindData::SetFinished() {
  if (!sync_) return;
  Mutex::Locker hold(&sync_->SyncMutex);
  // Finished is written under the mutex that WaitForFinish holds while testing it, so the wake
  // cannot slip in between its test and its wait.
  sync_->Finished = true;
  sync_->SyncCondition.NotifyAll();
}

void MovieBindData::WaitForFinish() {
  if (!sync_) return;
  Mutex::Locker hold(&sync_->SyncMutex);
  while (!sync_->Finished) sync_->SyncCondition.Wait(&sync_->SyncMutex, -1);
}

// Only sets the flag; the bind task checks it between frames and before each resource.
void MovieBindData::RequestCancel() { cancel_.store(true, std::memory_order_release); }

void MovieBindData::SetProgress(uint32_t boundFrames, uint32_t bytesLoaded) {
  bytesLoaded_.store(bytesLoaded, std::memory_order_release);
  boundFrames_.store(boundFrames, std::memory_order_release);
}

}  // namespace Calyxa::Orl
