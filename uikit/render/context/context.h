#pragma once
// The render Context holds a movie's render tree so that its owner thread (the one playing the
// movie) can change the tree while a drawing thread, or the same thread later in the frame,
// draws a consistent earlier state of it. The owner writes node data copy-on-write and publishes
// the changes with Capture; the drawing side takes the newest published capture with
// NextCapture and learns through its ContextNotify which nodes changed and which were destroyed.
// Copies nobody sees any more are folded back into the nodes' own data and dropped.
//
// Captures move open -> finished (Capture) -> displayed (NextCapture) -> retired (the next
// NextCapture) -> released (the next Capture or Shutdown). A finished capture nobody took is
// merged into the next one, so the drawing side receives every change.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/lock.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/render/context/capture.h"
#include "uikit/render/context/context_notify.h"
#include "uikit/render/context/tree_node.h"

#include <cstdint>

namespace Calyxa {
class Event;
}

namespace Calyxa::Render {

class EntryData;

// The one lock over everything a context shares with the drawing side. Display handles hold it
// too, and see a null context once the context has shut down.
class ContextLock : public RefCountBase {
 public:
  explicit ContextLock(Context* context) : context_(context) {}
  Lock* GetLock() { return &lock_; }
  Context* GetContext() const { return context_; }

 private:
  friend class Context;
  friend class DisplayHandle;
  Lock lock_;
  Context* context_;
};

// What the host keeps for a movie root. Valid once a capture has been taken through it; released
// for good when its root is destroyed or its context shuts down.
class DisplayHandle : public RefCountBase {
 public:
  enum State : uint32_t { State_Created = 0, State_Valid = 1, State_Released = 2 };

  // The root while the handle is valid, else null.
  TreeNode* GetRoot() const;
  State GetState() const;

 protected:
  ~DisplayHandle() override;

 private:
  friend class Context;
  DisplayHandle(ContextLock* lock, TreeNode* root);
  // Takes the handle out of its context's list, leaving its links all bits set.
  void UnlinkFrom(Context* context);
  struct Links;

  DisplayHandle* next_;
  DisplayHandle* prev_;
  ContextLock* lock_;
  State state_ = State_Created;
  TreeNode* root_;
};

struct DisplayHandle::Links : ListLinks<DisplayHandle, &DisplayHandle::next_, &DisplayHandle::prev_> {};

// Pages, entries and the free list of one context.
class TreeNodeAllocator {
 public:
  void Init(Context* context, MemoryHeap* heap);
  // An entry holding `data` in the newest version, or null when no page can be had.
  TreeNode* AllocEntry(uintptr_t data);
  // Returns an entry whose data is gone; frees its page when it was the last one in use.
  void FreeEntry(TreeNode* entry);
  void FreePage(TreeNodePage* page);
  size_t GetPageCount() const { return pages_.GetSize(); }
  TreeNodePage* GetFirstPage() const { return firstPage_; }
  TreeNodePage* GetPage(size_t i) const { return pages_[i]; }

 private:
  friend class Context;
  using PageLinks = ListLinks<TreeNodePage, &TreeNodePage::next, &TreeNodePage::prev>;
  bool AllocPage();
  void PushFree(TreeNode* entry);
  void UnlinkFree(TreeNode* entry);

  Context* context_ = nullptr;
  MemoryHeap* heap_ = nullptr;
  TreeNodePage* firstPage_ = nullptr;
  TreeNodePage* lastPage_ = nullptr;
  TreeNode* freeFirst_ = nullptr;
  TreeNode* freeLast_ = nullptr;
  Capture* openCapture_ = nullptr;
  // The pages again, in an array, so that a capture's walk over them does not wait for one page
  // before it can ask for the next. A page's place in it is kept in the last word of its block.
  ArrayBuf<TreeNodePage*> pages_;
};

class Context : public RefCountBase {
 public:
  // A context on `heap` (pages, versions, captures and arenas come from it) whose owner thread is
  // the calling one; count 1, or null when memory runs out.
  static Context* Create(MemoryHeap* heap);

  MemoryHeap* GetHeap() const { return heap_; }
  uint32_t GetOwnerThread() const { return ownerThread_; }

  // Owner thread.
  // A node for `data` (which the node then owns), created in the open capture with count 1;
  // null for null data, or when no page can be had (the data is then destructed and freed).
  TreeNode* CreateEntry(EntryData* data);
  // A node over new container data (no children) or shape data (no shape, value 0), made on
  // the context's heap; null when memory runs out.
  TreeNode* CreateContainerNode();
  TreeNode* CreateShapeNode();
  // Publishes the open capture. False, with nothing published, while shutting down or when
  // memory runs out (the open capture then keeps its changes for the next try).
  bool Capture();
  bool HasChanges();
  void SetRefreshFlag();
  // Makes the next capture even without tree changes (drawable-image commands need it).
  void SetExtraWorkPending();
  bool IsReleased();
  // Whether captures can still be published (the context is not shutting down).
  bool IsReady();
  // Option bits a host sets through its movie, for the drawing side to read.
  void SetOptions(uint32_t flags);
  uint32_t GetOptions();
  bool AddListener(CaptureListener* listener);
  // A handle for `root` with a reference for the caller; null for a null root or no memory.
  DisplayHandle* CreateDisplayHandle(TreeNode* root);
  // Stops the context. With `wait`, returns only once the drawing side has dropped its caches of
  // the tree, and releases the display handles.
  void Shutdown(bool wait);
  // Ids of the captures: the next one to be made, and the newest one whose data is released.
  uint64_t GetNextCaptureId() const { return nextId_; }
  uint64_t GetReleasedCaptureId();

  // Drawing side.
  // Takes the newest capture for the handle's context and delivers it to `notify`; true when the
  // handle is valid and its root may be drawn.
  static bool NextCapture(DisplayHandle* handle, ContextNotify* notify);
  // The same for a context reached without a handle. Mode 1 honours and sets the capture-held
  // flag like NextCapture; other modes ignore it. `*out` receives the capture taken, if any, to be
  // delivered with DeliverChanges. False only while shutting down.
  bool TakeCapture(Render::Capture** out, ContextNotify* notify, int mode);
  bool TakeCaptureAndNotify(ContextNotify* notify, int mode);
  void DeliverChanges(Render::Capture* capture, ContextNotify* notify);
  // Under the lock: drops the drawing side's caches of the displayed tree and detaches the notify.
  void ReleaseRenderCaches();

  Lock* GetLock() { return contextLock_->GetLock(); }

  // Finishes a node made by a node data's CloneIntoContext in this context: its states, its mask
  // and its children, copied depth first without recursing through the depth of the tree. The
  // copy with a reference for the caller, or null (and nothing left) when memory runs out.
  TreeNode* FinishClone(TreeNode* source, TreeNode* clone);

  // Destruction requests met while this many scopes are open wait until the last one closes,
  // so that no walk of the tree recurses through its depth.
  void BeginDeferDestroy() { ++deferDepth_; }
  void EndDeferDestroy();
  // Counts GetWritableData calls, and other node-data writes, that failed for want of memory;
  // one during the update pass makes the capture fail.
  uint64_t GetWriteFailureCount() const { return writeFailures_; }
  void CountWriteFailure() { ++writeFailures_; }

 protected:
  ~Context() override;

 private:
  friend class TreeNode;
  friend class Render::Capture;
  friend class TreeNodeAllocator;
  friend class ContextNotify;
  friend class DisplayHandle;

  explicit Context(MemoryHeap* heap);

  enum ListenerCall { Call_Capture, Call_TakeCapture, Call_Shutdown };

  // Context capture steps (context_capture.cpp).
  bool PropagateUpdates();
  size_t ListedDepth(TreeNode* node);
  void RequeueListed(TreeNode* first);
  void ReleaseRetiredCapture();
  void FoldDisplayedCopies();
  void FreeDestroyedEntries(TreeNode* first);
  void DestroyCapture(Render::Capture* capture);
  Render::Capture* NewCapture();
  void FreeCaptureStorage(Render::Capture* capture);
  // A block for at least `count` versions, or null.
  VersionSlab* TakeSlab(size_t count);
  void ReleaseSlab(VersionSlab* slab);
  PageVersion* AllocVersion();
  void ReleaseVersion(PageVersion* v);
  ChangeBlock* AllocChangeBlock();
  void ReleaseChangeBlock(ChangeBlock* block);
  bool ReserveChangeBlocks(size_t records);

  // Node destruction (context.cpp).
  void DestroyEntry(TreeNode* node);
  void DestroyOne(TreeNode* node);
  void ReleaseHandleOf(TreeNode* node);
  void ReleaseAllHandles();
  bool TakeLocked(Render::Capture** taken, ContextNotify* notify, bool honourHold);
  void LetGoFromDrawingSide(ContextNotify* notify);
  // Destructs a capture's copy of a node's data; a newest slot still showing it turns to the
  // node's own data.
  void DropCopy(TreeNode* node, uintptr_t copySlot);
  void NotifyListeners(ListenerCall call, ContextNotify* notify, bool wait);
  bool OnOwnerThread() const;

  MemoryHeap* heap_;
  uint32_t ownerThread_;
  TreeNodeAllocator allocator_;
  ContextLock* contextLock_ = nullptr;
  ArrayBuf<CaptureListener*> listeners_;
  ContextNotify* notify_ = nullptr;
  bool takenFromOtherThread_ = false;
  bool captureHeld_ = false;
  bool extraWorkPending_ = false;
  bool shuttingDown_ = false;
  uint32_t options_ = 0;
  Event* shutdownWaitEvent_ = nullptr;
  ContextNotifyLink notifyLink_;
  DisplayHandle* firstHandle_ = nullptr;
  DisplayHandle* lastHandle_ = nullptr;
  Render::Capture* open_ = nullptr;
  Render::Capture* finished_ = nullptr;
  Render::Capture* displayed_ = nullptr;
  Render::Capture* retired_ = nullptr;
  uint64_t nextId_ = 1;
  uint64_t finishedId_ = 0;
  uint64_t displayedId_ = 0;
  uint64_t retiredId_ = 0;
  uint64_t releasedId_ = 0;

  // The thread that last took a capture with a notify from outside the owner thread: a shutdown
  // called there cannot wait for itself.
  uint32_t drawingThread_ = 0;
  // Versions and change blocks kept for the next captures instead of going back to the heap.
  VersionSlab* spareSlab_ = nullptr;
  ChangeBlock* spareBlocks_ = nullptr;
  size_t spareBlockCount_ = 0;
  struct ClonePair {
    TreeNode* source;
    TreeNode* clone;
  };
  ArrayBuf<ClonePair> cloneWork_;
  bool cloning_ = false;
  bool cloneFailed_ = false;
  TreeNode* destroyQueue_ = nullptr;
  unsigned deferDepth_ = 0;
  uint64_t writeFailures_ = 0;
};

}  // namespace Calyxa::Render
