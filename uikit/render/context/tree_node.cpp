/*
 * Implements node references, copy-on-write access to node data through page versions, the open
 * capture's update list, and the allocator that carves page-aligned blocks into entries. A write
 * finds the node's slot in its page's newest version. On the first change in the open capture, it
 * records the change and swaps in a clone made in the capture's arena. The allocator keeps one
 * free list of entries across its pages and an array of pages, whose index each page stores in its
 * block's last word so that a page can leave the array by swapping in the last one.
 */
#include "uikit/render/context/tree_node.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/render/context/capture.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/entry_data.h"
#include "uikit/render/context/tree_node_data.h"

#include <cstring>
#include <new>

namespace Calyxa::Render {

void TreeNode::Release() {
  if (--refCount_ == 0) Destroy();
}

EntryData* TreeNode::GetWritableData(uint32_t bits) {
  TreeNodePage* page = GetPage();
  uintptr_t& slot = page->newest->slots[GetIndex()];
  if (changeRecord_) {
    // A change record already exists for this capture, so the slot already holds this capture's
    // copy and only the bits are added.
    changeRecord_->bits |= bits;
    return SlotData(slot);
  }
  Capture* open = page->openCapture;
  ChangeRecord* record = open->AddChange(this, bits);
  // The clone is made only when the record could be added. Only the newest version's slot is
  // repointed, and older versions keep naming the previous data.
  EntryData* copy = record ? SlotData(slot)->Clone(open->GetArena()) : nullptr;
  if (!copy) {
    if (record) open->FreeChange(record);
    ++open->GetContext()->writeFailures_;
    return nullptr;
  }
  slot = reinterpret_cast<uintptr_t>(copy);
  changeRecord_ = record;
  return copy;
}

EntryData* TreeNode::GetData() const { return SlotData(GetPage()->newest->slots[GetIndex()]); }

EntryData* TreeNode::GetDisplayData() const {
  const PageVersion* v = GetPage()->displayed;
  return v ? SlotData(v->slots[GetIndex()]) : nullptr;
}

uint32_t TreeNode::GetPendingChanges() const { return changeRecord_ ? changeRecord_->bits : 0; }

TreeNodeData* TreeNode::WritableNodeData(uint32_t bits) { return static_cast<TreeNodeData*>(GetWritableData(bits)); }

TreeNodeData* TreeNode::NodeData() const { return static_cast<TreeNodeData*>(GetData()); }

bool TreeNode::IsInUpdateList() const {
  // Both links are null for the only node of a list, so the head is checked as well.
  return updateNext_ || updatePrev_ || GetPage()->openCapture->updateFirst_ == this;
}

void TreeNode::AddToUpdateList() {
  if (IsInUpdateList()) return;
  Capture* open = GetPage()->openCapture;
  UpdateLinks::PushFront(open->updateFirst_, open->updateLast_, this);
}

void TreeNode::QueueIfIdle() { AddToUpdateList(); }

void TreeNode::QueueParent() {
  if (parent_) parent_->AddToUpdateList();
}

Context* TreeNode::GetContext() const { return GetPage()->openCapture->GetContext(); }

void TreeNode::Destroy() { GetContext()->DestroyEntry(this); }

bool TreeNode::HasDisplayHandle() const { return (LoadBaseWord() & 1) != 0; }

void TreeNode::SetHandleFlag(bool on) {
  std::atomic_ref<uintptr_t> word(baseData_);
  if (on) {
    word.fetch_or(1, std::memory_order_relaxed);
  } else {
    word.fetch_and(~uintptr_t(1), std::memory_order_relaxed);
  }
}

// TreeNodeAllocator

void TreeNodeAllocator::Init(Context* context, MemoryHeap* heap) {
  context_ = context;
  heap_ = heap;
}

void TreeNodeAllocator::PushFree(TreeNode* e) { TreeNode::EntryLinks::PushBack(freeFirst_, freeLast_, e); }

void TreeNodeAllocator::UnlinkFree(TreeNode* e) { TreeNode::EntryLinks::Unlink(freeFirst_, freeLast_, e); }

namespace {
// The page's place in the allocator's array, in the block's last word beyond the page proper.
uint64_t& PageIndexWord(TreeNodePage* page) {
  return *reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(page) + TreeNode::kPageBytesUsed);
}
}  // namespace

bool TreeNodeAllocator::AllocPage() {
  AllocInfo info{StatRender_Context_Mem};
  // Alignment to the page size is what lets GetPage find the page by clearing the low 12 bits of
  // an entry's address.
  void* memory = heap_->Alloc(TreeNode::kPageSize, TreeNode::kPageSize, &info);
  if (!memory) return false;
  PageVersion* version = context_->AllocVersion();
  if (!version || !pages_.PushBack(static_cast<TreeNodePage*>(memory))) {
    if (version) context_->ReleaseVersion(version);
    heap_->Free(memory);
    return false;
  }
  std::memset(memory, 0, TreeNode::kPageBytesUsed);
  auto* page = new (memory) TreeNodePage;
  PageIndexWord(page) = pages_.GetSize() - 1;
  std::memset(static_cast<void*>(version), 0, sizeof(PageVersion));  // a version of its own
  version->page = page;
  page->openCapture = openCapture_;
  page->newest = version;
  // Pushed highest first, so that the back of the free list, taken first, is the lowest address.
  for (unsigned i = TreeNode::kEntriesPerPage; i-- > 0;) PushFree(&page->entries[i]);
  PageLinks::PushFront(firstPage_, lastPage_, page);
  return true;
}

TreeNode* TreeNodeAllocator::AllocEntry(uintptr_t data) {
  if (!freeLast_ && !AllocPage()) return nullptr;
  TreeNode* e = freeLast_;
  UnlinkFree(e);
  TreeNodePage* page = e->GetPage();
  ++page->liveCount;
  page->newest->slots[e->GetIndex()] = data;
  return e;
}

void TreeNodeAllocator::FreeEntry(TreeNode* e) {
  TreeNodePage* page = e->GetPage();
  // The free-list links written by PushFree share words 1 and 2 with the change record and the
  // count, so the remaining words are reset here.
  e->StoreBaseWord(0);
  e->SetRenderCache(0);
  e->parent_ = nullptr;
  e->updateNext_ = e->updatePrev_ = nullptr;
  PushFree(e);
  page->newest->slots[e->GetIndex()] = 0;
  // The page goes as soon as its last live entry does.
  if (--page->liveCount == 0) FreePage(page);
}

void TreeNodeAllocator::FreePage(TreeNodePage* page) {
  Lock::Locker lock(context_->GetLock());
  PageLinks::Unlink(firstPage_, lastPage_, page);
  page->next = page->prev = reinterpret_cast<TreeNodePage*>(~uintptr_t(0));
  // All its entries are free by now, so each is taken off the free list before the memory goes.
  for (TreeNode& e : page->entries) UnlinkFree(&e);
  for (PageVersion* v = page->newest; v; v = v->older) v->page = nullptr;
  PageVersion* newest = page->newest;
  if (page->openCapture->HasVersion(newest)) page->openCapture->UnlinkVersion(newest);
  if (newest->older) newest->older->newer = nullptr;
  // The last page takes the freed page's index. For example, with 5 pages, freeing index 1 moves
  // the page at 4 to index 1 and shrinks the array to 4. Freeing the last page moves it onto
  // itself.
  TreeNodePage* moved = pages_[pages_.GetSize() - 1];
  pages_[size_t(PageIndexWord(page))] = moved;
  PageIndexWord(moved) = PageIndexWord(page);
  pages_.Resize(pages_.GetSize() - 1);
  context_->ReleaseVersion(newest);
  page->~TreeNodePage();
  heap_->Free(page);
}

}  // namespace Calyxa::Render
