// Publishing captures: the update pass, the capture itself, and the release of captures the
// drawing side has finished with, with the versions and change blocks they use.

#include "uikit/kernel/memory_heap.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/entry_data.h"

#include <cstring>
#include <new>

namespace Calyxa::Render {

namespace {

constexpr size_t kBucketStep = 32;
constexpr size_t kPrefetchAhead = 8;
constexpr size_t kSpareBlockLimit = 64;


// Marks a node that waits in a bucket of the update pass.
TreeNode* const kInBucket = reinterpret_cast<TreeNode*>(uintptr_t(1));

}  // namespace

bool Context::Capture() {
  if (!PropagateUpdates()) return false;
  if (shuttingDown_) return false;
  // The retired capture goes first, so that its versions make room for the new ones; and a
  // finished capture the drawing side has not taken will be merged: room for its records.
  size_t unclaimed = 0;
  {
    Lock::Locker lock(GetLock());
    ReleaseRetiredCapture();
    if (finished_) unclaimed = finished_->CountRecords() + 1;
  }
  // Everything the capture needs is had before anything changes, so that running out of memory
  // leaves the published captures and the open one as they were.
  Render::Capture* next = NewCapture();
  if (!next) return false;
  const size_t pages = allocator_.GetPageCount();
  VersionSlab* slab = pages ? TakeSlab(pages) : nullptr;
  if ((pages && !slab) || (unclaimed && !ReserveChangeBlocks(unclaimed))) {
    if (slab) ReleaseSlab(slab);
    FreeCaptureStorage(next);
    return false;
  }
  Lock::Locker lock(GetLock());
  // A capture taken meanwhile retired another one.
  ReleaseRetiredCapture();
  Render::Capture* closing = open_;
  // Without a capture to merge, the newest versions join the closing capture in the same walk
  // that gives the pages their new ones.
  const bool merging = finished_ != nullptr;
  if (merging) {
    for (size_t i = 0; i < allocator_.GetPageCount(); ++i) closing->LinkVersion(allocator_.GetPage(i)->newest);
    closing->MergeFrom(finished_);
    FreeCaptureStorage(finished_);
  }
  finished_ = closing;
  finishedId_ = nextId_;
  for (ChangeBlock* b = closing->firstBlock_; b; b = b->next) {
    for (uint32_t i = 0; i < b->count; ++i) {
      if (TreeNode* node = b->records[i].node) node->changeRecord_ = nullptr;
    }
  }
  open_ = next;
  allocator_.openCapture_ = next;
  // Nodes listed while the update pass ran (a text that formats as it refreshes lists itself
  // again) wait for the next pass. Left on the closing capture, their links would say they are
  // listed for good, and no later change to them would ever be propagated.
  next->updateFirst_ = closing->updateFirst_;
  next->updateLast_ = closing->updateLast_;
  closing->updateFirst_ = closing->updateLast_ = nullptr;
  PageVersion* v = slab ? slab->Versions() : nullptr;
  const size_t pageCount = allocator_.GetPageCount();
  for (size_t i = 0; i < pageCount; ++i, ++v) {
    // Page headers lie a page apart: ask for them well before they are needed.
    if (i + kPrefetchAhead < pageCount) __builtin_prefetch(allocator_.GetPage(i + kPrefetchAhead), 1);
    TreeNodePage* p = allocator_.GetPage(i);
    PageVersion* old = p->newest;
    if (!merging) closing->LinkVersion(old);
    for (unsigned k = 0; k < TreeNode::kEntriesPerPage; ++k) v->slots[k] = old->slots[k];
    v->next = v->prev = nullptr;
    v->page = p;
    v->older = old;
    v->newer = nullptr;
    v->slab = slab;
    ++slab->live;
    old->newer = v;
    p->newest = v;
    p->openCapture = next;
  }
  if (slab && !slab->live) ReleaseSlab(slab);
  ++nextId_;
  FoldDisplayedCopies();
  NotifyListeners(Call_Capture, nullptr, false);
  return true;
}

// A copy made for the displayed capture that the capture just closed did not replace is folded
// back into the node's own data, so that it can go with its capture.
void Context::FoldDisplayedCopies() {
  if (!displayed_) return;
  for (ChangeBlock* b = displayed_->firstBlock_; b; b = b->next) {
    for (uint32_t i = 0; i < b->count; ++i) {
      const ChangeRecord& r = b->records[i];
      if (!r.node || (r.bits & kChangeCreated)) continue;
      TreeNodePage* page = r.node->GetPage();
      const unsigned index = r.node->GetIndex();
      const PageVersion* d = page->displayed;
      PageVersion* n = d ? d->newer : nullptr;
      if (!n || (n->slots[index] & ~uintptr_t(1)) != d->slots[index]) continue;
      EntryData* base = r.node->BaseData();
      SlotData(d->slots[index])->CopyTo(base);
      n->slots[index] = reinterpret_cast<uintptr_t>(base) | (n->slots[index] & 1);
    }
  }
}

// During the update pass the second update word of a listed node carries a mark: first that it
// is listed, then its depth, and at last that it waits in a bucket.
namespace {
TreeNode* const kListed = reinterpret_cast<TreeNode*>(uintptr_t(2));
inline bool HasDepth(const TreeNode* word) { return reinterpret_cast<uintptr_t>(word) & 1; }
inline size_t DepthOf(const TreeNode* word) { return reinterpret_cast<uintptr_t>(word) >> 1; }
inline TreeNode* DepthMark(size_t depth) { return reinterpret_cast<TreeNode*>((depth << 1) | 1); }
}  // namespace

// The number of parent links from `node` to its root. A listed ancestor whose depth is known
// ends the walk, and the listed nodes passed on the way learn theirs, so that a deep tree costs
// one walk rather than one per listed node.
size_t Context::ListedDepth(TreeNode* node) {
  size_t steps = 0;
  size_t above = 0;
  for (TreeNode* p = node->parent_; p; p = p->parent_) {
    ++steps;
    if (HasDepth(p->updatePrev_)) {
      above = DepthOf(p->updatePrev_);
      break;
    }
  }
  const size_t depth = steps + above;
  size_t d = depth;
  for (TreeNode* p = node; p && !HasDepth(p->updatePrev_); p = p->parent_, --d) {
    if (p == node || p->updatePrev_ == kListed) p->updatePrev_ = DepthMark(d);
  }
  return depth;
}

bool Context::PropagateUpdates() {
  Render::Capture* open = open_;
  TreeNode* listed = open->updateFirst_;
  if (!listed) return true;
  open->updateFirst_ = open->updateLast_ = nullptr;
  // The list keeps its next links; the other word marks what is listed, then each depth.
  for (TreeNode* n = listed; n; n = n->updateNext_) n->updatePrev_ = kListed;
  size_t maxDepth = 0;
  for (TreeNode* n = listed; n; n = n->updateNext_) {
    const size_t depth = HasDepth(n->updatePrev_) ? DepthOf(n->updatePrev_) : ListedDepth(n);
    if (depth > maxDepth) maxDepth = depth;
  }
  TreeNode* inlineBuckets[kBucketStep] = {};
  TreeNode** buckets = inlineBuckets;
  const size_t bucketCount = (maxDepth / kBucketStep + 1) * kBucketStep;
  if (bucketCount > kBucketStep) {
    AllocInfo info{StatRender_Context_Mem};
    buckets = bucketCount <= SIZE_MAX / sizeof(TreeNode*)
                  ? static_cast<TreeNode**>(heap_->Alloc(bucketCount * sizeof(TreeNode*), &info))
                  : nullptr;
    if (!buckets) {
      RequeueListed(listed);
      return false;
    }
    std::memset(static_cast<void*>(buckets), 0, bucketCount * sizeof(TreeNode*));
  }
  for (TreeNode* n = listed; n;) {
    TreeNode* next = n->updateNext_;
    const size_t depth = DepthOf(n->updatePrev_);
    n->updateNext_ = buckets[depth];
    n->updatePrev_ = kInBucket;
    buckets[depth] = n;
    n = next;
  }
  const uint64_t failures = writeFailures_;
  bool ok = true;
  for (size_t depth = maxDepth + 1; depth-- > 0 && ok;) {
    while (TreeNode* n = buckets[depth]) {
      buckets[depth] = n->updateNext_;
      n->updateNext_ = n->updatePrev_ = nullptr;
      const bool parentToo = n->GetData()->PropagateUp(n);
      if (writeFailures_ != failures) {
        // Out of memory: the node and everything still waiting go back on the list for the
        // next capture.
        n->AddToUpdateList();
        ok = false;
        break;
      }
      TreeNode* parent = n->parent_;
      if (parentToo && parent && depth > 0 && !parent->IsInUpdateList()) {
        parent->updateNext_ = buckets[depth - 1];
        parent->updatePrev_ = kInBucket;
        buckets[depth - 1] = parent;
      }
    }
  }
  if (!ok) {
    for (size_t depth = 0; depth <= maxDepth; ++depth) {
      RequeueListed(buckets[depth]);
      buckets[depth] = nullptr;
    }
  }
  if (buckets != inlineBuckets) heap_->Free(buckets);
  return ok;
}

// Puts a chain of nodes linked through their next words back on the open capture's list.
void Context::RequeueListed(TreeNode* first) {
  while (TreeNode* n = first) {
    first = n->updateNext_;
    n->updateNext_ = n->updatePrev_ = nullptr;
    n->AddToUpdateList();
  }
}

void Context::DropCopy(TreeNode* node, uintptr_t copySlot) {
  uintptr_t& newest = node->GetPage()->newest->slots[node->GetIndex()];
  if ((newest & ~uintptr_t(1)) == (copySlot & ~uintptr_t(1))) {
    newest = (node->LoadBaseWord() & ~uintptr_t(1)) | (newest & 1);
  }
  SlotData(copySlot)->Destruct();
}

// Under the lock.
void Context::ReleaseRetiredCapture() {
  Render::Capture* retired = retired_;
  if (!retired) return;
  for (ChangeBlock* b = retired->firstBlock_; b; b = b->next) {
    for (uint32_t i = 0; i < b->count; ++i) {
      const ChangeRecord& r = b->records[i];
      if (!r.node || (r.bits & kChangeCreated)) continue;
      const PageVersion* d = r.node->GetPage()->displayed;
      const PageVersion* v = d ? d->older : nullptr;
      if (v) DropCopy(r.node, v->slots[r.node->GetIndex()]);
    }
  }
  FreeDestroyedEntries(retired->destroyedFirst_);
  retired->destroyedFirst_ = retired->destroyedLast_ = nullptr;
  FreeCaptureStorage(retired);
  retired_ = nullptr;
  releasedId_ = retiredId_;
}

void Context::DestroyCapture(Render::Capture* capture) {
  for (PageVersion* v = capture->firstVersion_; v; v = v->next) {
    if (v->page) v->page->teardown = v;
  }
  for (ChangeBlock* b = capture->firstBlock_; b; b = b->next) {
    for (uint32_t i = 0; i < b->count; ++i) {
      const ChangeRecord& r = b->records[i];
      if (!r.node || (r.bits & kChangeCreated)) continue;
      DropCopy(r.node, r.node->GetPage()->teardown->slots[r.node->GetIndex()]);
    }
  }
  FreeDestroyedEntries(capture->destroyedFirst_);
  capture->destroyedFirst_ = capture->destroyedLast_ = nullptr;
  FreeCaptureStorage(capture);
}

Render::Capture* Context::NewCapture() {
  AllocInfo info{StatRender_Context_Mem};
  void* memory = heap_->Alloc(sizeof(Render::Capture), &info);
  void* arena = heap_->Alloc(sizeof(Render::Capture::ArenaLink), &info);
  if (!memory || !arena) {
    heap_->Free(memory);
    heap_->Free(arena);
    return nullptr;
  }
  auto* capture = new (memory) Render::Capture(this);
  capture->firstArena_ = capture->lastArena_ = new (arena) Render::Capture::ArenaLink(heap_);
  return capture;
}

void Context::FreeCaptureStorage(Render::Capture* capture) {
  while (Render::Capture::ArenaLink* link = capture->firstArena_) {
    capture->firstArena_ = link->next;
    link->~ArenaLink();
    heap_->Free(link);
  }
  while (ChangeBlock* b = capture->firstBlock_) {
    capture->firstBlock_ = b->next;
    ReleaseChangeBlock(b);
  }
  while (PageVersion* v = capture->firstVersion_) {
    capture->firstVersion_ = v->next;
    if (v->older) v->older->newer = v->newer;
    if (v->newer) v->newer->older = v->older;
    ReleaseVersion(v);
  }
  capture->~Capture();
  heap_->Free(capture);
}

PageVersion* Context::AllocVersion() {
  AllocInfo info{StatRender_Context_Mem};
  return static_cast<PageVersion*>(heap_->Alloc(sizeof(PageVersion), &info));
}

void Context::ReleaseVersion(PageVersion* v) {
  VersionSlab* slab = v->slab;
  if (!slab) {
    heap_->Free(v);
  } else if (--slab->live == 0) {
    ReleaseSlab(slab);
  }
}

VersionSlab* Context::TakeSlab(size_t count) {
  VersionSlab* slab = spareSlab_;
  if (slab && slab->capacity >= count) {
    spareSlab_ = nullptr;
    return slab;
  }
  // Some room to grow, so that a tree growing by a page does not need a new block every frame.
  const size_t capacity = count + count / 8 + 4;
  if (capacity > (SIZE_MAX - sizeof(VersionSlab)) / sizeof(PageVersion)) return nullptr;
  AllocInfo info{StatRender_Context_Mem};
  slab = static_cast<VersionSlab*>(heap_->Alloc(sizeof(VersionSlab) + capacity * sizeof(PageVersion), &info));
  if (!slab) return nullptr;
  slab->live = 0;
  slab->capacity = capacity;
  heap_->Free(spareSlab_);
  spareSlab_ = nullptr;
  return slab;
}

// One block is kept for the next capture, the larger one.
void Context::ReleaseSlab(VersionSlab* slab) {
  if (spareSlab_ && spareSlab_->capacity >= slab->capacity) {
    heap_->Free(slab);
    return;
  }
  heap_->Free(spareSlab_);
  spareSlab_ = slab;
}

ChangeBlock* Context::AllocChangeBlock() {
  if (ChangeBlock* b = spareBlocks_) {
    spareBlocks_ = b->next;
    --spareBlockCount_;
    return b;
  }
  AllocInfo info{StatRender_Context_Mem};
  return static_cast<ChangeBlock*>(heap_->Alloc(sizeof(ChangeBlock), &info));
}

void Context::ReleaseChangeBlock(ChangeBlock* b) {
  if (spareBlockCount_ < kSpareBlockLimit) {
    b->next = spareBlocks_;
    spareBlocks_ = b;
    ++spareBlockCount_;
  } else {
    heap_->Free(b);
  }
}

bool Context::ReserveChangeBlocks(size_t records) {
  const size_t needed = records / ChangeBlock::kRecords + 1;
  while (spareBlockCount_ < needed) {
    AllocInfo info{StatRender_Context_Mem};
    auto* b = static_cast<ChangeBlock*>(heap_->Alloc(sizeof(ChangeBlock), &info));
    if (!b) return false;
    b->next = spareBlocks_;
    spareBlocks_ = b;
    ++spareBlockCount_;
  }
  return true;
}

}  // namespace Calyxa::Render
