/*
 * Owns the pages of render-tree nodes and a chain of captures: the open one that the owner thread
 * writes, the finished one waiting for the drawing side, the displayed one and the retired one
 * before it. The owner thread creates and destroys nodes, recording each in the open capture. The
 * drawing side takes the finished capture through NextCapture or TakeCapture, which marks its page
 * versions as displayed, shifts the chain, tells listeners and delivers its change records and
 * destroyed nodes to a ContextNotify. Display handles reach the context through the ContextLock,
 * which can outlive it, and that lock guards the state the two threads share. Shutdown tells
 * listeners, then may wait until the drawing thread has dropped its caches.
 */
#include "uikit/render/context/context.h"

#include "uikit/kernel/event.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/thread.h"
#include "uikit/render/context/entry_data.h"
#include "uikit/render/context/tree_node_data.h"

#include <new>

namespace Calyxa::Render {

namespace {

// An all-ones pointer marks a link or handle that is in no list; the DisplayHandle destructor
// compares next_ with it to decide whether to unlink.
ContextNotifyLink* UnlinkedNotifyLink() { return reinterpret_cast<ContextNotifyLink*>(~uintptr_t(0)); }
DisplayHandle* UnlinkedHandle() { return reinterpret_cast<DisplayHandle*>(~uintptr_t(0)); }


// Data is always freed to GlobalHeap, not to the context's heap.
void FreeData(EntryData* data) {
  data->Destruct();
  GlobalHeap->Free(data);
}

}  // namespace

// Construction and teardown

Context* Context::Create(MemoryHeap* heap) {
  if (!heap) return nullptr;
  AllocInfo info{StatRender_Context_Mem};
  void* memory = heap->Alloc(sizeof(Context), &info);
  if (!memory) return nullptr;
  auto* context = new (memory) Context(heap);
  // A context whose lock or first open capture could not be made is released again and reported as
  // null.
  if (!context->contextLock_ || !context->open_) {
    context->Release();
    return nullptr;
  }
  return context;
}

Context::Context(MemoryHeap* heap) : heap_(heap), ownerThread_(Thread::CurrentId()) {
  allocator_.Init(this, heap);
  notifyLink_ = {UnlinkedNotifyLink(), UnlinkedNotifyLink(), this};
  contextLock_ = new ContextLock(this);
  if (!contextLock_) return;
  // The open capture is made only when the lock exists, and the allocator is given the same
  // capture.
  open_ = NewCapture();
  allocator_.openCapture_ = open_;
}

Context::~Context() {
  // Shutdown runs only for a fully built context. The open capture then gets every page's newest
  // version linked before it is destroyed.
  if (contextLock_ && open_) Shutdown(true);
  if (retired_) DestroyCapture(retired_);
  if (displayed_) DestroyCapture(displayed_);
  if (finished_) DestroyCapture(finished_);
  if (open_) {
    for (size_t i = 0; i < allocator_.GetPageCount(); ++i) open_->LinkVersion(allocator_.GetPage(i)->newest);
    DestroyCapture(open_);
  }
  retired_ = displayed_ = finished_ = open_ = nullptr;
  // Nodes still alive: nobody may hold them once their context is gone.
  while (TreeNodePage* page = allocator_.firstPage_) {
    allocator_.firstPage_ = page->next;
    for (TreeNode& e : page->entries) {
      if (EntryData* data = e.BaseData()) FreeData(data);
    }
    heap_->Free(page);
  }
  allocator_.pages_.Clear();
  for (size_t i = 0; i < listeners_.GetSize(); ++i) {
    if (listeners_[i]) listeners_[i]->Release();
  }
  listeners_.Clear();
  heap_->Free(spareSlab_);
  while (ChangeBlock* b = spareBlocks_) {
    spareBlocks_ = b->next;
    heap_->Free(b);
  }
  if (contextLock_) {
    {
      Lock::Locker lock(contextLock_->GetLock());
      // The context pointer is cleared under the lock, so handles that outlive the context see
      // null from then on.
      contextLock_->context_ = nullptr;
    }
    contextLock_->Release();
  }
}

// Nodes

TreeNode* Context::CreateEntry(EntryData* data) {
  // The call owns data even when it fails: if no entry or no "created" change record can be had,
  // the entry is returned and the data freed.
  if (!data) return nullptr;
  TreeNode* e = allocator_.AllocEntry(reinterpret_cast<uintptr_t>(data));
  ChangeRecord* record = e ? open_->AddChange(e, kChangeCreated) : nullptr;
  if (!record) {
    if (e) allocator_.FreeEntry(e);
    FreeData(data);
    return nullptr;
  }
  e->changeRecord_ = record;
  e->refCount_ = 1;
  e->StoreBaseWord(reinterpret_cast<uintptr_t>(data));
  e->SetRenderCache(0);
  e->parent_ = nullptr;
  e->updateNext_ = e->updatePrev_ = nullptr;
  e->AddToUpdateList();
  return e;
}

// Outside a deferral the queued node is destroyed at once, through a Begin/End pair of depth one.
void Context::DestroyEntry(TreeNode* node) {
  node->destroyNext_ = destroyQueue_;
  destroyQueue_ = node;
  if (deferDepth_) return;
  BeginDeferDestroy();
  EndDeferDestroy();
}

void Context::EndDeferDestroy() {
  if (deferDepth_ > 1) {
    --deferDepth_;
    return;
  }
  // Destroying a node may end the counts of its children: they join the queue instead of being
  // destroyed inside this one, so that depth never turns into recursion.
  while (TreeNode* node = destroyQueue_) {
    destroyQueue_ = node->destroyNext_;
    DestroyOne(node);
  }
  // The outermost call leaves the depth at zero after draining every node queued meanwhile.
  deferDepth_ = 0;
}

void Context::DestroyOne(TreeNode* node) {
  Render::Capture* open = open_;
  uintptr_t& slot = node->GetPage()->newest->slots[node->GetIndex()];
  EntryData* newest = SlotData(slot);
  // Releasing the newest data's node references may queue its children, which this drain then
  // picks up.
  newest->ReleaseNodes();
  if (node->IsInUpdateList()) TreeNode::UpdateLinks::Unlink(open->updateFirst_, open->updateLast_, node);
  if (ChangeRecord* record = node->changeRecord_) {
    const bool created = (record->bits & kChangeCreated) != 0;
    newest->Destruct();
    open->FreeChange(record);
    node->changeRecord_ = nullptr;
    // A node created in this same open capture was never seen by the drawing side, so its handle,
    // data and entry are all freed now.
    if (created) {
      // Never published: the entry goes back at once.
      if (node->HasDisplayHandle()) {
        Lock::Locker lock(GetLock());
        ReleaseHandleOf(node);
      }
      GlobalHeap->Free(newest);
      allocator_.FreeEntry(node);
      return;
    }
    // The copy is gone; the destroyed slot points at the node's own data, freed with the entry.
    slot = (node->LoadBaseWord() & ~uintptr_t(1)) | 1;
  } else {
    // Bit 0 of a slot marks the node as destroyed; MergeFrom tests it too.
    slot |= 1;
  }
  open->AppendDestroyed(node);
}

void Context::FreeDestroyedEntries(TreeNode* first) {
  // The next link is read first because the entry is freed inside the loop. A newest copy that
  // differs from the base lives in a capture arena, so it is only destructed, while the base is
  // freed.
  for (TreeNode* node = first; node;) {
    TreeNode* next = node->listNext_;
    if (node->HasDisplayHandle()) ReleaseHandleOf(node);
    EntryData* base = node->BaseData();
    EntryData* newest = SlotData(node->GetPage()->newest->slots[node->GetIndex()]);
    // A copy kept by a merge for a node destroyed without a change (Capture::MergeFrom).
    if (newest && newest != base) newest->Destruct();
    FreeData(base);
    allocator_.FreeEntry(node);
    node = next;
  }
}

// The work is an explicit stack: nested calls only push, and the outermost pops pairs last-in
// first-out until CopyStatesAndChildren stops pushing more. Any failure, including a failed push,
// makes the outermost call release its clone and return null.
TreeNode* Context::FinishClone(TreeNode* source, TreeNode* clone) {
  if (!cloneWork_.PushBack({source, clone})) {
    clone->Release();
    cloneFailed_ = true;
    return nullptr;
  }
  // Nested calls (children, masks) leave their nodes to the outermost one.
  if (cloning_) return clone;
  cloning_ = true;
  cloneFailed_ = false;
  while (size_t n = cloneWork_.GetSize()) {
    const ClonePair pair = cloneWork_[n - 1];
    cloneWork_.Resize(n - 1);
    if (!pair.source->NodeData()->CopyStatesAndChildren(pair.clone, this)) cloneFailed_ = true;
  }
  cloning_ = false;
  cloneWork_.Clear();
  if (cloneFailed_) {
    clone->Release();
    return nullptr;
  }
  return clone;
}

// Display handles

DisplayHandle::DisplayHandle(ContextLock* lock, TreeNode* root)
    : next_(UnlinkedHandle()), prev_(UnlinkedHandle()), lock_(lock), root_(root) {
  // The reference on the ContextLock lets the destructor and GetRoot check context_ after the
  // context is gone.
  lock_->AddRef();
}

DisplayHandle::~DisplayHandle() {
  {
    Lock::Locker hold(lock_->GetLock());
    Context* context = lock_->context_;
    // Unlinking happens only while the context lives, the root is set and the handle is still in
    // the list; a handle already released by the context skips it.
    if (context && root_ && next_ != UnlinkedHandle()) {
      root_->SetHandleFlag(false);
      UnlinkFrom(context);
    }
  }
  lock_->Release();
}

void DisplayHandle::UnlinkFrom(Context* context) {
  DisplayHandle::Links::Unlink(context->firstHandle_, context->lastHandle_, this);
  next_ = prev_ = UnlinkedHandle();
}

TreeNode* DisplayHandle::GetRoot() const {
  Lock::Locker hold(lock_->GetLock());
  return state_ == State_Valid ? root_ : nullptr;
}

DisplayHandle::State DisplayHandle::GetState() const {
  Lock::Locker hold(lock_->GetLock());
  return state_;
}

DisplayHandle* Context::CreateDisplayHandle(TreeNode* root) {
  if (!root) return nullptr;
  // The handle starts in its constructor's state; NextCapture turns State_Created into
  // State_Valid.
  void* memory = GlobalHeap->Alloc(sizeof(DisplayHandle));
  if (!memory) return nullptr;
  auto* handle = new (memory) DisplayHandle(contextLock_, root);
  Lock::Locker lock(GetLock());
  root->SetHandleFlag(true);
  DisplayHandle::Links::PushFront(firstHandle_, lastHandle_, handle);
  return handle;
}

// Under the lock.
void Context::ReleaseHandleOf(TreeNode* node) {
  // Only the first handle rooted at node is released, and its root flag is cleared.
  for (DisplayHandle* h = firstHandle_; h; h = h->next_) {
    if (h->root_ != node) continue;
    h->UnlinkFrom(this);
    h->state_ = DisplayHandle::State_Released;
    h->root_ = nullptr;
    node->SetHandleFlag(false);
    return;
  }
}

void Context::ReleaseAllHandles() {
  while (DisplayHandle* h = firstHandle_) {
    firstHandle_ = h->next_;
    if (h->root_) h->root_->SetHandleFlag(false);
    h->next_ = h->prev_ = UnlinkedHandle();
    h->state_ = DisplayHandle::State_Released;
    h->root_ = nullptr;
  }
  lastHandle_ = nullptr;
}

// Owner-thread state

bool Context::HasChanges() {
  // Records in the first block or destroyed nodes answer without the lock; only extraWorkPending_
  // needs it.
  if ((open_->firstBlock_ && open_->firstBlock_->count) || open_->destroyedFirst_) return true;
  Lock::Locker lock(GetLock());
  return extraWorkPending_;
}

void Context::SetRefreshFlag() { open_->refresh_ = true; }

void Context::SetExtraWorkPending() {
  Lock::Locker lock(GetLock());
  extraWorkPending_ = true;
}

bool Context::IsReleased() {
  Lock::Locker lock(GetLock());
  return shuttingDown_ && !notify_;
}

bool Context::IsReady() {
  Lock::Locker lock(GetLock());
  return !shuttingDown_;
}

void Context::SetOptions(uint32_t flags) {
  Lock::Locker lock(GetLock());
  options_ = flags;
}

uint32_t Context::GetOptions() {
  Lock::Locker lock(GetLock());
  return options_;
}

uint64_t Context::GetReleasedCaptureId() {
  Lock::Locker lock(GetLock());
  return releasedId_;
}

bool Context::OnOwnerThread() const { return Thread::CurrentId() == ownerThread_; }

bool Context::AddListener(CaptureListener* listener) {
  if (!listener) return false;
  Lock::Locker lock(GetLock());
  if (!listeners_.PushBack(listener)) return false;
  listener->AddRef();
  return true;
}

void Context::NotifyListeners(ListenerCall call, ContextNotify* notify, bool wait) {
  Lock::Locker lock(GetLock());
  // A null listener is removed by shifting the rest down. Each call holds its own reference so a
  // listener removed during its call stays alive. The index advances only when the list did not
  // shrink.
  for (size_t i = 0; i < listeners_.GetSize();) {
    CaptureListener* listener = listeners_[i];
    const size_t before = listeners_.GetSize();
    if (!listener) {
      for (size_t j = i + 1; j < before; ++j) listeners_[j - 1] = listeners_[j];
      listeners_.Resize(before - 1);
      continue;
    }
    listener->AddRef();
    if (call == Call_Capture) {
      listener->OnCapture();
    } else if (call == Call_TakeCapture) {
      listener->OnTakeCapture(notify);
    } else {
      listener->OnShutdown(wait);
    }
    listener->Release();
    // A call that took listeners out leaves another one at this index.
    if (listeners_.GetSize() >= before) ++i;
  }
}

// Drawing side

// Under the lock, not shutting down: steps 4 and 5 of taking a capture.
bool Context::TakeLocked(Render::Capture** taken, ContextNotify* notify, bool honourHold) {
  // A capture taken off the owner thread makes Shutdown wait for that drawing thread, recorded
  // here when a notify is given.
  if (!OnOwnerThread()) {
    takenFromOtherThread_ = true;
    if (notify) drawingThread_ = Thread::CurrentId();
  }
  if (notify && honourHold) captureHeld_ = true;
  // With no finished capture the notify is still attached, with false, and nothing moves.
  if (!finished_) {
    if (notify) notify->AttachContext(this, false);
    return false;
  }
  // The page headers lie a page apart: the walk asks for those a few versions ahead early.
  PageVersion* ahead = finished_->firstVersion_;
  // The prefetch pointer starts eight versions ahead of the walk.
  for (int i = 0; i < 8 && ahead; ++i) ahead = ahead->next;
  for (PageVersion* v = finished_->firstVersion_; v; v = v->next) {
    if (ahead) {
      if (ahead->page) __builtin_prefetch(ahead->page, 1);
      ahead = ahead->next;
    }
    if (v->page) v->page->displayed = v;
  }
  // Displayed becomes retired and finished becomes displayed, ids alongside; finished is then
  // empty until the next capture finishes.
  retired_ = displayed_;
  retiredId_ = displayedId_;
  displayed_ = finished_;
  displayedId_ = finishedId_;
  finished_ = nullptr;
  if (notify) {
    notify->AttachContext(this, true);
    *taken = displayed_;
  }
  NotifyListeners(Call_TakeCapture, notify, false);
  extraWorkPending_ = false;
  return true;
}

// Under the lock, shutting down: the drawing side lets go of everything.
void Context::LetGoFromDrawingSide(ContextNotify* notify) {
  ReleaseAllHandles();
  ReleaseRenderCaches();
  NotifyListeners(Call_TakeCapture, notify, false);
  extraWorkPending_ = false;
  // Clearing the lock's context makes every later NextCapture on any handle return false.
  contextLock_->context_ = nullptr;
}

bool Context::NextCapture(DisplayHandle* handle, ContextNotify* notify) {
  if (!handle) return false;
  ContextLock* contextLock = handle->lock_;
  Render::Capture* taken = nullptr;
  Context* context;
  bool valid;
  {
    Lock::Locker hold(contextLock->GetLock());
    context = contextLock->context_;
    // The context is reached through the handle's lock because it may already be gone, in which
    // case the call returns false.
    if (!context || handle->state_ == DisplayHandle::State_Released) return false;
    // While captureHeld_ is set no new capture is taken, but the handle's state still advances.
    // TakeLocked sets the hold again, and it stays until something clears captureHeld_.
    if (!context->captureHeld_) {
      if (context->shuttingDown_) {
        context->LetGoFromDrawingSide(notify);
        return false;
      }
      context->TakeLocked(&taken, notify, true);
    }
    if (handle->state_ == DisplayHandle::State_Created) handle->state_ = DisplayHandle::State_Valid;
    valid = handle->state_ == DisplayHandle::State_Valid;
  }
  // Changes are delivered outside the lock.
  if (taken) context->DeliverChanges(taken, notify);
  return valid;
}

bool Context::TakeCapture(Render::Capture** out, ContextNotify* notify, int mode) {
  *out = nullptr;
  Lock::Locker lock(GetLock());
  if (shuttingDown_) {
    if (contextLock_->context_) LetGoFromDrawingSide(notify);
    return false;
  }
  // Mode 1 honours and sets the hold: with a hold already set it returns true with *out null. When
  // shutting down, the drawing side lets go only once, while the lock still names this context.
  if (mode == 1 && captureHeld_) return true;
  TakeLocked(out, notify, mode == 1);
  return true;
}

bool Context::TakeCaptureAndNotify(ContextNotify* notify, int mode) {
  Render::Capture* taken = nullptr;
  const bool result = TakeCapture(&taken, notify, mode);
  if (taken && notify) DeliverChanges(taken, notify);
  return result;
}

void Context::DeliverChanges(Render::Capture* capture, ContextNotify* notify) {
  // The refresh flag is cleared after delivery so it is reported for one capture only.
  notify->EntryChanges(this, capture->firstBlock_, capture->refresh_);
  capture->refresh_ = false;
  for (TreeNode* node = capture->destroyedFirst_; node; node = node->listNext_) {
    notify->EntryDestroyed(node);
    // The destroyed marker stops ReleaseRenderCaches from asking to drop a cache already dropped.
    node->SetRenderCache(TreeNode::kRenderCacheDestroyed);
  }
  // The lock is taken only when there are destroyed nodes whose display handles may need
  // releasing.
  if (!capture->destroyedFirst_) return;
  Lock::Locker lock(GetLock());
  for (TreeNode* node = capture->destroyedFirst_; node; node = node->listNext_) {
    if (node->HasDisplayHandle()) ReleaseHandleOf(node);
  }
}

void Context::ReleaseRenderCaches() {
  Lock::Locker lock(GetLock());
  if (ContextNotify* notify = notify_) {
    if (displayed_) {
      for (PageVersion* v = displayed_->firstVersion_; v; v = v->next) {
        if (!v->page) continue;
        // Only entries in pages of the displayed capture are visited, and only those with a live
        // cache are dropped.
        for (TreeNode& e : v->page->entries) {
          const uintptr_t cache = e.GetRenderCache();
          if (cache && cache != TreeNode::kRenderCacheDestroyed) notify->DropEntryCache(&e);
        }
      }
    }
    notify->DetachContext(this);
  }
  // Shutdown's wait loop blocks on this event until the drawing side reaches here.
  if (shutdownWaitEvent_) {
    shutdownWaitEvent_->SetEvent();
    shutdownWaitEvent_ = nullptr;
  }
}

// Shutdown

void Context::Shutdown(bool wait) {
  NotifyListeners(Call_Shutdown, nullptr, wait);
  {
    Lock::Locker lock(GetLock());
    extraWorkPending_ = false;
  }
  for (;;) {
    Lock::Locker lock(GetLock());
    ReleaseRetiredCapture();
    shuttingDown_ = true;
    // Without waiting, the context is only marked as shutting down; the drawing side lets go on
    // its next take.
    if (!wait) return;
    // The drawing side holds caches of the tree on another thread: it must drop them there.
    // On that thread itself, nobody else would, so they go at once.
    if (notify_ && takenFromOtherThread_ && Thread::CurrentId() != drawingThread_) {
      Event event;
      if (ThreadCommandQueue* queue = notify_->GetThreadCommandQueue()) {
        shutdownWaitEvent_ = &event;
        queue->PushThreadCommand(&notify_->wakeUp_);
      } else {
        shutdownWaitEvent_ = &event;
      }
      GetLock()->Unlock();
      event.Wait(-1);
      GetLock()->DoLock();
      continue;
    }
    if (notify_) ReleaseRenderCaches();
    ReleaseAllHandles();
    contextLock_->context_ = nullptr;
    return;
  }
}

}  // namespace Calyxa::Render
