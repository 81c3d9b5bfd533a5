#include "uikit/render/context/capture.h"

#include "uikit/render/context/context.h"
#include "uikit/render/context/entry_data.h"
#include "uikit/render/context/tree_node.h"

namespace Calyxa::Render {

Capture::Capture(Context* context) : context_(context) {}

ChangeRecord* Capture::AddChange(TreeNode* node, uint32_t bits) {
  ChangeRecord* r = freeRecords_;
  if (r) {
    freeRecords_ = r->nextFree;
  } else {
    if (!lastBlock_ || lastBlock_->count == ChangeBlock::kRecords) {
      ChangeBlock* block = context_->AllocChangeBlock();
      if (!block) return nullptr;
      block->next = nullptr;
      block->count = 0;
      if (lastBlock_) {
        lastBlock_->next = block;
      } else {
        firstBlock_ = block;
      }
      lastBlock_ = block;
    }
    r = &lastBlock_->records[lastBlock_->count++];
  }
  r->node = node;
  r->bits = bits;
  return r;
}

void Capture::FreeChange(ChangeRecord* record) {
  record->node = nullptr;
  record->nextFree = freeRecords_;
  freeRecords_ = record;
}

size_t Capture::CountRecords() const {
  size_t n = 0;
  for (const ChangeBlock* b = firstBlock_; b; b = b->next) n += b->count;
  return n;
}

bool Capture::HasVersion(const PageVersion* v) const { return v->prev || firstVersion_ == v; }

void Capture::AppendDestroyed(TreeNode* node) { TreeNode::EntryLinks::PushBack(destroyedFirst_, destroyedLast_, node); }

// The older capture's change blocks were reserved for beforehand (Context::ReserveChangeBlocks),
// so adding its records cannot fail.
void Capture::MergeFrom(Capture* older) {
  for (const ChangeBlock* b = older->firstBlock_; b; b = b->next) {
    for (uint32_t i = 0; i < b->count; ++i) {
      const ChangeRecord& r = b->records[i];
      TreeNode* node = r.node;
      if (!node) continue;
      const unsigned index = node->GetIndex();
      PageVersion* newest = node->GetPage()->newest;
      uintptr_t& slot = newest->slots[index];
      const uintptr_t olderSlot = newest->older->slots[index];
      if (slot == olderSlot) {
        // Unchanged since: the older record stands for the node in this capture.
        AddChange(node, r.bits);
        continue;
      }
      if (!(r.bits & kChangeCreated) && (slot & ~uintptr_t(1)) != olderSlot) {
        reinterpret_cast<EntryData*>(olderSlot)->Destruct();
      }
      // Otherwise the node was destroyed in this capture without a change: its newest slot keeps
      // the older copy, which is destructed when the entry is freed (the node's own data may be
      // on show in the displayed capture and is not written).
      if (node->changeRecord_ && !(slot & 1)) node->changeRecord_->bits |= r.bits & ~kChangeCreated;
    }
  }
  if (older->refresh_) refresh_ = true;
  if (older->destroyedFirst_) {
    if (destroyedLast_) {
      destroyedLast_->listNext_ = older->destroyedFirst_;
      older->destroyedFirst_->listPrev_ = destroyedLast_;
    } else {
      destroyedFirst_ = older->destroyedFirst_;
    }
    destroyedLast_ = older->destroyedLast_;
    older->destroyedFirst_ = older->destroyedLast_ = nullptr;
  }
  if (older->firstArena_) {
    lastArena_->next = older->firstArena_;
    lastArena_ = older->lastArena_;
    older->firstArena_ = older->lastArena_ = nullptr;
  }
}

}  // namespace Calyxa::Render
