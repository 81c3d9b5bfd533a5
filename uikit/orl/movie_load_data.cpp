/*
 * Holds and fills one movie's load results. Construction registers five built-in definitions under
 * fixed ids. Tag memory comes from a bump allocator over linked heap pages. The load state and
 * frame count are published through atomics and, when a sync object exists, through its mutex and
 * condition, so WaitForFrame and WaitForLoadFinish can block. The character table, exports and
 * symbol classes sit behind resourceLock_, and the frame lists and labels behind framesLock_;
 * writers always lock, while most readers pass a lock only while the state is below Load_Finished.
 */
#include "uikit/orl/movie_load_data.h"

#include "uikit/kernel/log.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/loader_heap_desc.h"
#include "uikit/orl/display/button_def.h"
#include "uikit/orl/display/execute_tag.h"
#include "uikit/orl/display/sprite_def.h"
#include "uikit/orl/empty_character_def.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/frame_labels.h"
#include "uikit/orl/movie_load_sync.h"
#include "uikit/orl/shape/shape_character_def.h"
#include "uikit/orl/text/edit_text_char.h"

#include <cmath>
#include <cstring>

namespace Calyxa::Orl {

MovieLoadData::MovieLoadData(MovieDataDef* owner, const char* url, MemoryHeap* heap, bool withSync)
    : pageAllocator_(LinearPageAllocator::kDefaultPageSize, heap), heap_(heap), url_(url ? url : "") {
  // When a sync object is asked for and its allocation yields null, the constructor returns before
  // registering the built-ins, so builtInsOk_ stays false and IsValid reports the failure.
  if (withSync && !(sync_ = new MovieLoadSync)) return;
  RegisterBuiltIns(owner);
}

void MovieLoadData::RegisterBuiltIns(MovieDataDef* owner) {
  // The slots start null, so a failed allocation below shows up in the loop as a missing
  // definition rather than an uninitialised pointer.
  CharacterDef* defs[5] = {};
  defs[0] = new (heap_) SpriteDef(owner);
  auto* text = new (heap_) EditTextChar;
  if (text) text->SetBuiltInDefaults();
  defs[1] = text;
  defs[2] = new (heap_) ButtonDef;
  // The local reference to the glyph data is released once the shape has been built from it; if
  // the glyph allocation fails, slot 3 stays null.
  if (auto* glyph = new (heap_) GlyphShapeData) {
    defs[3] = new (heap_) ShapeCharacterDef(glyph);
    glyph->Release();
  }
  defs[4] = new (heap_) EmptyCharacterDef;
  bool ok = true;
  // Slot i gets id kEmptySpriteId + i: 0x10001 sprite, 0x10002 text field, 0x10003 button, 0x10004
  // shape and 0x10005 empty definition, matching the header constants. A missing definition clears
  // ok, but the loop goes on so every created one is still added and its local reference released.
  for (uint32_t i = 0; i < 5; ++i) {
    if (!defs[i]) {
      ok = false;
      continue;
    }
    defs[i]->SetId(kEmptySpriteId + i);
    // AddResource is evaluated before ok, so it runs even after an earlier failure, and one false
    // keeps ok false for good.
    ok = AddResource(kEmptySpriteId + i, defs[i]) && ok;
    defs[i]->Release();
  }
  builtInsOk_ = ok;
}

MovieLoadData::~MovieLoadData() {
  {
    // The lock is taken only while a load may still be writing; once loading has ended the data no
    // longer changes.
    Lock::Locker hold(IsLoading() ? &resourceLock_ : nullptr);
    playlist_.DestroyTags();
    initActions_.DestroyTags();
    pageAllocator_.FreeAll();
    if (metadata_) heap_->Free(metadata_);
    metadata_ = nullptr;
    if (attached_) attached_->Release();
    attached_ = nullptr;
  }
  // The scene array was placement-constructed in GlobalHeap memory, so it is destroyed explicitly
  // and returned to that heap, not to heap_.
  if (scenes_ && ownsScenes_) {
    scenes_->~ArrayBuf<SceneInfo>();
    GlobalHeap->Free(scenes_);
  }
  scenes_ = nullptr;
  labels_.Clear();
  playlist_.Clear();
  initActions_.Clear();
  exportNames_.Clear();
  symbolClasses_.Clear();
  exports_.Clear();
  resources_.Clear();
  shadowed_.Clear();
  if (extraResource_) extraResource_->Release();
  // Only destructors run for import records and their items; the header places records in tag
  // memory, which is returned with the tag pages at the end.
  for (ImportRecord* r = importRecords_.Head; r; r = r->Next) {
    for (uint32_t i = 0; i < r->ItemCount; ++i) r->Items[i].~ImportItem();
    r->~ImportRecord();
  }
  for (ResourceDataRecord* r = resourceDataRecords_.Head; r; r = r->Next) {
    if (r->Data.Creator) r->Data.Creator->Release(r->Data.Data);
  }
  for (FontRecord* r = fontRecords_.Head; r; r = r->Next) {
    if (r->Font) r->Font->Release();
  }
  if (sync_) sync_->Release();
  if (imageHeap_) imageHeap_->Release();
  // Tag pages are freed last, after every destructor that may still touch objects living in them.
  for (TagPage* page = tagPages_; page;) {
    TagPage* next = page->next;
    heap_->Free(page);
    page = next;
  }
}

MemoryHeap* MovieLoadData::GetImageHeap() {
  Lock::Locker hold(&resourceLock_);
  // Checking and creating under resourceLock_ means concurrent first calls make only one image
  // heap.
  if (!imageHeap_ && heap_) {
    imageHeap_ = heap_->CreateHeap("_Images", LoaderHeapDesc(false, 32, 4096, 5));
  }
  return imageHeap_;
}

void* MovieLoadData::AllocTagMemory(size_t size) {
  // Requests above 2 GiB are refused before rounding, so the addition below cannot wrap.
  if (size > (size_t(1) << 31)) return nullptr;
  // Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
  size = (size + 7) & ~size_t(7);
  // Example: 5000 bytes exceed 4088 and get a block of 5000 bytes plus a TagPage header; 4088 or
  // fewer are carved from a page's 8176 usable bytes.
  if (size > kTagOwnBlockAbove) {
    // A block of its own, linked behind the current page, which stays current.
    auto* block = static_cast<TagPage*>(heap_->Alloc(size + sizeof(TagPage)));
    if (!block) return nullptr;
    if (tagPages_) {
      block->next = tagPages_->next;
      tagPages_->next = block;
    } else {
      block->next = nullptr;
      tagPages_ = block;
    }
    ++tagOwnBlockCount_;
    // The caller's memory starts right after the link header.
    return block + 1;
  }
  // A request that does not fit opens a fresh page at the list head and abandons the rest of the
  // old one, so own blocks inserted later still land behind the current page.
  if (size > tagLeft_) {
    auto* page = static_cast<TagPage*>(heap_->Alloc(kTagPageSize));
    if (!page) return nullptr;
    page->next = tagPages_;
    tagPages_ = page;
    tagCurrent_ = reinterpret_cast<uint8_t*>(page + 1);
    tagLeft_ = kTagPageUsable;
    ++tagPageCount_;
  }
  void* result = tagCurrent_;
  tagCurrent_ += size;
  tagLeft_ -= uint32_t(size);
  return result;
}

void MovieLoadData::SetHeader(const MovieHeaderInfo& header) {
  header_ = header;
  // The loaded-frame count is kept as it stands; only the state moves to Load_Loading.
  SetLoadState(GetLoadedFrames(), Load_Loading);
}

void MovieLoadData::SetMetadata(const uint8_t* bytes, uint32_t length) {
  if (metadata_) heap_->Free(metadata_);
  metadata_ = nullptr;
  metadataLength_ = 0;
  // Null bytes, zero length and a failed allocation all leave a null pointer with length 0, so the
  // pair stays consistent.
  if (!bytes || length == 0) return;
  metadata_ = static_cast<uint8_t*>(heap_->Alloc(length));
  if (!metadata_) return;
  std::memcpy(metadata_, bytes, length);
  metadataLength_ = length;
}

void MovieLoadData::SetLoadState(uint32_t loadedFrames, int32_t state) {
  if (!sync_) {
    loadedFrames_.store(loadedFrames, std::memory_order_release);
    loadState_.store(state, std::memory_order_release);
    return;
  }
  // Storing under the mutex keeps a waiter from missing the wake-up between testing its condition
  // and going to sleep.
  Mutex::Locker hold(&sync_->SyncMutex);
  loadedFrames_.store(loadedFrames, std::memory_order_release);
  loadState_.store(state, std::memory_order_release);
  sync_->SyncCondition.NotifyAll();
}

void MovieLoadData::WaitForFrame(uint32_t frame) {
  // Frames are zero-based: waiting for frame 0 ends once one frame is loaded. Any state from
  // Load_Finished up, cancel and failure included, also ends the wait.
  auto ready = [&] { return GetLoadState() >= Load_Finished || GetLoadedFrames() > frame; };
  // The unlocked check skips the mutex when the frame is already there; without a sync object
  // nothing could signal, so it returns at once.
  if (ready() || !sync_) return;
  Mutex::Locker hold(&sync_->SyncMutex);
  while (!ready()) sync_->SyncCondition.Wait(&sync_->SyncMutex, -1);
}

void MovieLoadData::WaitForLoadFinish() {
  // The wait ends as soon as either the load state reaches Load_Finished or SetLoadTaskFinished
  // has set the Finished flag.
  if (GetLoadState() >= Load_Finished || !sync_) return;
  Mutex::Locker hold(&sync_->SyncMutex);
  while (!sync_->Finished && GetLoadState() < Load_Finished) sync_->SyncCondition.Wait(&sync_->SyncMutex, -1);
}

void MovieLoadData::SetLoadTaskFinished() {
  if (!sync_) return;
  Mutex::Locker hold(&sync_->SyncMutex);
  sync_->Finished = true;
  sync_->SyncCondition.NotifyAll();
}

void MovieLoadData::RequestCancel() {
  // Once loading has ended, a cancel request has no effect.
  if (IsLoading()) cancel_.store(true, std::memory_order_release);
}

bool MovieLoadData::SetResourceHandle(uint32_t id, const ResourceHandle& handle) {
  // Example: adding id 7 twice moves the first handle into shadowed_ and puts the second in the
  // table, so lookups see the latest while VisitResources still reaches both.
  ResourceHandle* existing = resources_.Get(id);
  if (!existing) return resources_.Add(id, handle);
  // If the old handle cannot be set aside, the new one is refused and the table keeps the old one.
  if (!shadowed_.PushBack(ShadowedEntry{id, *existing})) return false;
  *existing = handle;
  return true;
}

bool MovieLoadData::AddResource(uint32_t id, Resource* resource) {
  Lock::Locker hold(&resourceLock_);
  return SetResourceHandle(id, ResourceHandle(resource));
}

bool MovieLoadData::AllocBindingIndex(ResourceHandle* handle, uint32_t id) {
  Lock::Locker hold(&resourceLock_);
  *handle = ResourceHandle::FromBindingIndex(nextBindingIndex_++);
  return SetResourceHandle(id, *handle);
}

bool MovieLoadData::AddExport(const String& name, uint32_t id, const ResourceHandle& handle) {
  Lock::Locker hold(&resourceLock_);
  // If the export is stored but the id-to-name entry fails, the export stays in place while false
  // is returned.
  if (!exports_.Set(name, handle)) return false;
  return exportNames_.Set(id, name);
}

bool MovieLoadData::GetResourceHandle(uint32_t id, ResourceHandle* handle) {
  Lock::Locker hold(IsLoading() ? &resourceLock_ : nullptr);
  const ResourceHandle* found = resources_.Get(id);
  if (!found) return false;
  *handle = *found;
  return true;
}

bool MovieLoadData::GetExport(const String& name, ResourceHandle* handle) {
  Lock::Locker hold(IsLoading() ? &resourceLock_ : nullptr);
  const ResourceHandle* found = exports_.Get(name);
  if (!found) return false;
  *handle = *found;
  return true;
}

bool MovieLoadData::GetExportName(uint32_t id, String* name) {
  Lock::Locker hold(IsLoading() ? &resourceLock_ : nullptr);
  const String* found = exportNames_.Get(id);
  if (found) *name = *found;
  return found != nullptr;
}

bool MovieLoadData::AddSymbolClass(const String& name, uint32_t id) {
  Lock::Locker hold(&resourceLock_);
  return symbolClasses_.Set(id, name);
}

bool MovieLoadData::GetLinkedClassName(uint32_t id, String* name) {
  Lock::Locker hold(IsLoading() ? &resourceLock_ : nullptr);
  const String* found = symbolClasses_.Get(id);
  if (found) *name = *found;
  return found != nullptr;
}

bool MovieLoadData::FindSymbolOfClass(const char* name, uint32_t* id) {
  Lock::Locker hold(IsLoading() ? &resourceLock_ : nullptr);
  // The table is keyed by id, so a class name needs a scan over every slot. Empty slots are
  // skipped by their next marker, the comparison is case-sensitive, and the first match in slot
  // order wins.
  for (size_t i = 0; i < symbolClasses_.GetCapacity(); ++i) {
    const auto& slot = symbolClasses_.GetSlot(i);
    if (slot.next == ExportNameTable::kEmpty || std::strcmp(slot.value.ToCStr(), name) != 0) continue;
    *id = slot.key;
    return true;
  }
  return false;
}

bool MovieLoadData::ResizeFrameLists(uint32_t frames) {
  Lock::Locker hold(&framesLock_);
  playlist_.Resize(frames);
  initActions_.Resize(frames);
  return true;
}

uint32_t MovieLoadData::GetPlaylistSize() {
  Lock::Locker hold(IsLoading() ? &framesLock_ : nullptr);
  return uint32_t(playlist_.GetSize());
}

FrameTagList MovieLoadData::GetPlaylist(uint32_t frame) {
  Lock::Locker hold(IsLoading() ? &framesLock_ : nullptr);
  return playlist_.Get(frame);
}

bool MovieLoadData::GetInitActions(uint32_t frame, FrameTagList* out) {
  // Unlike the playlist getters, the init-action getters lock whether or not loading is still
  // going on.
  Lock::Locker hold(&framesLock_);
  if (frame >= initActions_.GetSize()) return false;
  *out = initActions_.Get(frame);
  return true;
}

uint32_t MovieLoadData::GetInitActionFrameCount() {
  Lock::Locker hold(&framesLock_);
  return uint32_t(initActions_.GetSize());
}

uint32_t MovieLoadData::GetInitActionFramesWithTags() {
  Lock::Locker hold(&framesLock_);
  return initActionFrames_;
}

bool MovieLoadData::AddFrameName(const String& label) {
  Lock::Locker hold(&framesLock_);
  // The loaded-frame count is the zero-based index of the frame now being read, so a label names
  // the frame it appears in.
  return labels_.Set(label, GetLoadedFrames());
}

bool MovieLoadData::SetFrame(FrameTable& list, const FrameTagList& tags, Log* log, const char* format) {
  // The frame written is the one being read: with 2 frames loaded, the tags go to index 2.
  const uint32_t frame = GetLoadedFrames();
  if (frame < list.GetSize()) {
    if (list.Set(frame, tags)) return true;
  } else {
    // A frame the header did not count: its tags are dropped, and loading goes on.
    Log* target = log ? log : Log::GetGlobalLog();
    // The message numbers frames from 1: a third ShowFrame against a two-frame header reports
    // frame #3 against 2.
    Log::LogError(target, format, int(frame + 1), int(list.GetSize()));
  }
  // Tags that were not stored, whether Set refused them or the frame was out of range, are
  // destroyed here so they do not leak.
  uint32_t count = tags.Count;
  ExecuteTag** dropped = tags.Tags;
  DestroyTagList(dropped, count);
  return false;
}

bool MovieLoadData::SetPlaylistFrame(const FrameTagList& tags, Log* log) {
  Lock::Locker hold(&framesLock_);
  return SetFrame(playlist_, tags, log, "Invalid SWF file: failed to load frame #%d since total frames counter is %d");
}

bool MovieLoadData::SetInitActionFrame(const FrameTagList& tags, Log* log) {
  Lock::Locker hold(&framesLock_);
  if (!SetFrame(initActions_, tags, log,
                "Invalid SWF file: failed to load init action frame #%d since total frames counter is %d")) {
    return false;
  }
  // Only frames whose init-action list was stored are counted.
  ++initActionFrames_;
  return true;
}

bool MovieLoadData::GetLabeledFrame(const char* label, int32_t* frame, bool allowNumber) {
  Lock::Locker hold(IsLoading() ? &framesLock_ : nullptr);
  return FindLabeledFrame(labels_, label, frame, allowNumber);
}

bool MovieLoadData::GetFrameLabel(uint32_t frame, String* label, uint32_t* labelFrame) {
  Lock::Locker hold(IsLoading() ? &framesLock_ : nullptr);
  return FindFrameLabel(labels_, frame, label, labelFrame);
}

bool MovieLoadData::GetFrameLabels(uint32_t frame, ArrayBuf<String>* out) {
  Lock::Locker hold(IsLoading() ? &framesLock_ : nullptr);
  return AppendFrameLabels(labels_, frame, out);
}

bool MovieLoadData::AddScene(const String& name, uint32_t offset) {
  // The array is created on the first scene, and ownsScenes_ tells the destructor to free it.
  if (!scenes_) {
    void* memory = GlobalHeap->Alloc(sizeof(ArrayBuf<SceneInfo>));
    if (!memory) return false;
    scenes_ = new (memory) ArrayBuf<SceneInfo>;
    ownsScenes_ = true;
  }
  // On a failed resize, the earlier scenes stay and nothing is added.
  if (!scenes_->Resize(scenes_->GetSize() + 1)) return false;
  SceneInfo& scene = (*scenes_)[scenes_->GetSize() - 1];
  scene.Name = name;
  scene.Offset = offset;
  scene.FrameCount = 0;
  return true;
}

SceneInfo* MovieLoadData::GetScene(uint32_t index) {
  return scenes_ && index < scenes_->GetSize() ? &(*scenes_)[index] : nullptr;
}

SceneInfo* MovieLoadData::GetScenes(uint32_t* count) {
  if (count) *count = scenes_ ? uint32_t(scenes_->GetSize()) : 0;
  // An empty or absent array gives null with a count of 0.
  return scenes_ && scenes_->GetSize() > 0 ? scenes_->GetData() : nullptr;
}

void MovieLoadData::SetAttachedObject(RefCountBaseNTS* object) {
  // Taking the new reference before dropping the old one means setting the same object again
  // cannot free it in between.
  if (object) object->AddRef();
  if (attached_) attached_->Release();
  attached_ = object;
}

void MovieLoadData::SetExtraResource(Resource* resource) {
  if (resource) resource->AddRef();
  if (extraResource_) extraResource_->Release();
  extraResource_ = resource;
}

}  // namespace Calyxa::Orl
