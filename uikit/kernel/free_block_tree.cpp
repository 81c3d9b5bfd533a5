#include "uikit/kernel/free_block_tree.h"

#include <cstring>

namespace Calyxa {

// The bookkeeping a free block keeps at its start. Blocks of up to 64 granules use the first
// four fields only (28 bytes: their end tag may sit right after them); longer ones use all.
struct FreeBlockTree::Node {
  Node* prev;
  Node* next;
  void* page;
  uint32_t tag;
  uint32_t reserved;  // never written: a 32-byte block keeps its end tag here
  uint64_t size;
  Node* parent;
  Node* child[2];
  // 1 + the power of two of the trie the node stands in; 0 for a block in another's ring.
  uint64_t treeIndex;
};

namespace {

using Node = FreeBlockTree::Node;

unsigned FloorLog2(uint64_t v) { return 63u - unsigned(__builtin_clzll(v)); }

unsigned char* Bytes(void* p) { return static_cast<unsigned char*>(p); }
const unsigned char* Bytes(const void* p) { return static_cast<const unsigned char*>(p); }

void LinkAlone(Node* n) { n->prev = n->next = n; }

// Appends `n` to the ring after `at`.
void LinkAfter(Node* at, Node* n) {
  n->prev = at;
  n->next = at->next;
  at->next->prev = n;
  at->next = n;
}

void Unlink(Node* n) {
  n->prev->next = n->next;
  n->next->prev = n->prev;
}

}  // namespace

FreeBlockTree::FreeBlockTree(unsigned shift) : shift_(shift < 3 ? 3 : (shift > 20 ? 20 : shift)) {}

uint32_t FreeBlockTree::TagOf(const void* block) {
  uint32_t tag;
  std::memcpy(&tag, Bytes(block) + offsetof(Node, tag), 4);
  return tag;
}

size_t FreeBlockTree::SizeOf(const void* block) {
  const uint32_t tag = TagOf(block);
  if (tag < kLongTag) return tag;
  uint64_t size;
  std::memcpy(&size, Bytes(block) + offsetof(Node, size), 8);
  return size_t(size);
}

uint32_t FreeBlockTree::EndTagBefore(const void* end) {
  uint32_t tag;
  std::memcpy(&tag, Bytes(end) - 4, 4);
  return tag;
}

size_t FreeBlockTree::SizeBefore(const void* end) {
  const uint32_t tag = EndTagBefore(end);
  if (tag < kLongTag) return tag;
  uint64_t size;
  std::memcpy(&size, Bytes(end) - 16, 8);
  return size_t(size);
}

void* FreeBlockTree::PageOf(const void* block) {
  void* page;
  std::memcpy(&page, Bytes(block) + offsetof(Node, page), sizeof(page));
  return page;
}

void FreeBlockTree::Insert(void* block, size_t granules, void* page) {
  auto* n = static_cast<Node*>(block);
  unsigned char* end = Bytes(block) + (granules << shift_);
  const uint32_t tag = granules < kLongTag ? uint32_t(granules) : kLongTag;
  n->page = page;
  n->tag = tag;
  std::memcpy(end - 4, &tag, 4);
  freeGranules_ += granules;
  ++freeCount_;
  if (tag < kLongTag) {
    const unsigned bin = unsigned(granules - 1);
    if (Node* head = small_[bin]) {
      LinkAfter(head->prev, n);
    } else {
      LinkAlone(n);
      small_[bin] = n;
      smallMask_ |= uint64_t(1) << bin;
    }
    return;
  }
  const uint64_t size = granules;
  n->size = size;
  std::memcpy(end - 16, &size, 8);
  InsertLong(n, granules);
}

void FreeBlockTree::InsertLong(Node* n, size_t granules) {
  const unsigned k = FloorLog2(granules);
  n->child[0] = n->child[1] = nullptr;
  n->treeIndex = k + 1;
  LinkAlone(n);
  Node* t = trees_[k];
  if (!t) {
    n->parent = nullptr;
    trees_[k] = n;
    treeMask_ |= uint64_t(1) << k;
    return;
  }
  // The bits below the leading one choose the way down, the highest first.
  uint64_t key = uint64_t(granules) << (64 - k);
  for (;;) {
    if (t->size == granules) {
      // Same size: into the node's ring, out of the trie itself.
      n->treeIndex = 0;
      n->parent = nullptr;
      LinkAfter(t->prev, n);
      return;
    }
    Node*& c = t->child[key >> 63];
    key <<= 1;
    if (!c) {
      c = n;
      n->parent = t;
      return;
    }
    t = c;
  }
}

void FreeBlockTree::Remove(void* block) {
  auto* n = static_cast<Node*>(block);
  const size_t granules = SizeOf(n);
  freeGranules_ -= granules;
  --freeCount_;
  if (n->tag < kLongTag) {
    const unsigned bin = unsigned(granules - 1);
    if (n->next == n) {
      small_[bin] = nullptr;
      smallMask_ &= ~(uint64_t(1) << bin);
      return;
    }
    if (small_[bin] == n) small_[bin] = n->next;
    Unlink(n);
    return;
  }
  RemoveLong(n);
}

void FreeBlockTree::RemoveLong(Node* n) {
  if (n->treeIndex == 0) {
    Unlink(n);
    return;
  }
  // The trie keeps its shape: the node's place goes to the next block of its size, else to a
  // leaf below it.
  Node* r = nullptr;
  if (n->next != n) {
    r = n->next;
    Unlink(n);
    r->child[0] = r->child[1] = nullptr;
  } else {
    Node** rp = &n->child[1];
    if ((r = *rp) != nullptr || (r = *(rp = &n->child[0])) != nullptr) {
      for (;;) {
        Node** cp = &r->child[1];
        if (!*cp) cp = &r->child[0];
        if (!*cp) break;
        rp = cp;
        r = *cp;
      }
      *rp = nullptr;
    }
  }
  const unsigned k = unsigned(n->treeIndex - 1);
  Node* parent = n->parent;
  if (trees_[k] == n) {
    trees_[k] = r;
    if (!r) treeMask_ &= ~(uint64_t(1) << k);
  } else if (parent->child[0] == n) {
    parent->child[0] = r;
  } else {
    parent->child[1] = r;
  }
  if (!r) return;
  r->treeIndex = n->treeIndex;
  r->parent = parent;
  for (int i = 0; i < 2; ++i) {
    r->child[i] = n->child[i];
    if (r->child[i]) r->child[i]->parent = r;
  }
}

void* FreeBlockTree::TakeLong(size_t granules, size_t* size) {
  // The best fit: along the request's path through its own trie, then the smallest of the
  // last subtree passed on the right (all larger than the request), else the smallest of the
  // next larger trie.
  Node* best = nullptr;
  uint64_t bestRest = ~uint64_t(0);
  Node* t = nullptr;
  unsigned k = 0;
  if (granules >= kLongTag) {
    k = FloorLog2(granules);
    t = trees_[k];
    if (t) {
      uint64_t key = uint64_t(granules) << (64 - k);
      Node* rightSubtree = nullptr;
      for (;;) {
        if (t->size >= granules && t->size - granules < bestRest) {
          best = t;
          bestRest = t->size - granules;
          if (bestRest == 0) break;
        }
        Node* right = t->child[1];
        t = t->child[key >> 63];
        if (right && right != t) rightSubtree = right;
        if (!t) {
          t = rightSubtree;
          break;
        }
        key <<= 1;
      }
      if (bestRest == 0) t = nullptr;
    }
  }
  if (!t && !best) {
    const uint64_t larger = granules >= kLongTag ? treeMask_ & (~uint64_t(0) << k << 1) : treeMask_;
    if (larger) t = trees_[__builtin_ctzll(larger)];
  }
  for (; t; t = t->child[0] ? t->child[0] : t->child[1]) {
    if (t->size >= granules && t->size - granules < bestRest) {
      best = t;
      bestRest = t->size - granules;
    }
  }
  if (!best) return nullptr;
  *size = size_t(best->size);
  freeGranules_ -= *size;
  --freeCount_;
  RemoveLong(best);
  return best;
}

void* FreeBlockTree::TakeBestFit(size_t granules, size_t* size) {
  if (granules == 0) granules = 1;
  if (granules < kLongTag) {
    const uint64_t fits = smallMask_ & (~uint64_t(0) << (granules - 1));
    if (fits) {
      const unsigned bin = unsigned(__builtin_ctzll(fits));
      Node* n = small_[bin];
      Remove(n);
      *size = bin + 1;
      return n;
    }
  }
  return TakeLong(granules, size);
}

void* FreeBlockTree::MergeAndInsert(void* block, size_t granules, bool mergeLeft, bool mergeRight, void* page) {
  unsigned char* start = Bytes(block);
  if (mergeLeft) {
    const size_t left = SizeBefore(block);
    start -= left << shift_;
    Remove(start);
    granules += left;
  }
  if (mergeRight) {
    void* right = start + (granules << shift_);
    const size_t rightGranules = SizeOf(right);
    Remove(right);
    granules += rightGranules;
  }
  Insert(start, granules, page);
  return start;
}

void FreeBlockTree::VisitTrie(const Node* n, void (*visit)(void*, void*, size_t), void* context) {
  // The trie is at most 64 levels deep below its root.
  for (; n; n = n->child[1]) {
    const Node* r = n;
    do {
      visit(context, const_cast<Node*>(r), size_t(r->size));
      r = r->next;
    } while (r != n);
    VisitTrie(n->child[0], visit, context);
  }
}

void FreeBlockTree::VisitFree(void (*visit)(void* context, void* block, size_t granules), void* context) const {
  for (unsigned bin = 0; bin < 64; ++bin) {
    const Node* head = small_[bin];
    if (!head) continue;
    const Node* n = head;
    do {
      visit(context, const_cast<Node*>(n), bin + 1);
      n = n->next;
    } while (n != head);
  }
  for (const Node* root : trees_) VisitTrie(root, visit, context);
}

}  // namespace Calyxa
