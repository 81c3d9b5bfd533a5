/*
 * Keeps owners' free chunks, counted in granules of at least 128 bytes, in two bitwise tries
 * threaded through the chunks themselves. One trie is keyed by granule count, and chunks of a size
 * it already holds join a ring behind that size's node; the other is keyed by address. Alloc takes
 * the smallest size with room for the aligned range, carves that range out and files the
 * remainders back. Free and ResizeInPlace look up address neighbours of the same owner to merge
 * with or grow into. Insert and Remove keep both tries and the free-granule count in step.
 */
#include "uikit/kernel/free_tree_allocator.h"

namespace Calyxa {

namespace {

using Chunk = FreeTreeAllocator::Chunk;

// The two tries differ only in their links and key.
struct FreeTreeBySize {
  static Chunk*& Parent(Chunk* c) { return c->sizeParent; }
  static Chunk*& Child(Chunk* c, int i) { return c->sizeChild[i]; }
  static uint64_t Key(const Chunk* c) { return c->granules; }
};
struct FreeTreeByAddress {
  static Chunk*& Parent(Chunk* c) { return c->addrParent; }
  static Chunk*& Child(Chunk* c, int i) { return c->addrChild[i]; }
  static uint64_t Key(const Chunk* c) { return reinterpret_cast<uintptr_t>(c); }
};

// Inserts c; returns the node already holding c's key instead (c not inserted) when there is one.
template <typename T>
Chunk* FreeTreeInsert(Chunk** root, Chunk* c) {
  T::Parent(c) = nullptr;
  T::Child(c, 0) = T::Child(c, 1) = nullptr;
  if (!*root) {
    *root = c;
    return nullptr;
  }
  const uint64_t key = T::Key(c);
  Chunk* t = *root;
  // Each level tests the next lower key bit from bit 63, so a subtree holds only keys sharing the
  // bits above it; a node may hold any of them.
  for (int bit = 63;; --bit) {
    if (T::Key(t) == key) return t;
    const int b = int((key >> bit) & 1);
    if (!T::Child(t, b)) {
      T::Child(t, b) = c;
      T::Parent(c) = t;
      return nullptr;
    }
    t = T::Child(t, b);
  }
}

template <typename T>
void FreeTreeReplaceLink(Chunk** root, Chunk* old, Chunk* with) {
  Chunk* p = T::Parent(old);
  if (!p) *root = with;
  else if (T::Child(p, 0) == old) T::Child(p, 0) = with;
  else T::Child(p, 1) = with;
  if (with) T::Parent(with) = p;
}

// Takes c out; a leaf of its subtree takes its place, which keeps every key under its prefix.
template <typename T>
void FreeTreeRemove(Chunk** root, Chunk* c) {
  if (!T::Child(c, 0) && !T::Child(c, 1)) {
    FreeTreeReplaceLink<T>(root, c, nullptr);
    return;
  }
  Chunk* leaf = c;
  while (T::Child(leaf, 0) || T::Child(leaf, 1)) leaf = T::Child(leaf, 1) ? T::Child(leaf, 1) : T::Child(leaf, 0);
  // The leaf is detached before it takes c's children, so a leaf that is c's own child does not
  // end up linked to itself.
  FreeTreeReplaceLink<T>(root, leaf, nullptr);
  for (int i = 0; i < 2; ++i) {
    T::Child(leaf, i) = T::Child(c, i);
    if (T::Child(leaf, i)) T::Parent(T::Child(leaf, i)) = leaf;
  }
  FreeTreeReplaceLink<T>(root, c, leaf);
}

template <typename T>
Chunk* FreeTreeFind(Chunk* root, uint64_t key) {
  Chunk* t = root;
  for (int bit = 63; t; --bit) {
    if (T::Key(t) == key) return t;
    t = T::Child(t, int((key >> bit) & 1));
  }
  return nullptr;
}

// Smallest key in a subtree: the 0-side holds the lower keys, the nodes on the way may be lower.
template <typename T>
Chunk* FreeTreeSubtreeMin(Chunk* t) {
  Chunk* best = t;
  while (t) {
    if (T::Key(t) < T::Key(best)) best = t;
    t = T::Child(t, 0) ? T::Child(t, 0) : T::Child(t, 1);
  }
  return best;
}

template <typename T>
Chunk* FreeTreeSubtreeMax(Chunk* t) {
  Chunk* best = t;
  while (t) {
    if (T::Key(t) > T::Key(best)) best = t;
    t = T::Child(t, 1) ? T::Child(t, 1) : T::Child(t, 0);
  }
  return best;
}

// The node with the smallest key not below `key`.
template <typename T>
Chunk* FreeTreeAtLeast(Chunk* root, uint64_t key) {
  Chunk* best = nullptr;
  Chunk* higherSubtree = nullptr;  // the deepest subtree whose keys all lie above `key`
  Chunk* t = root;
  for (int bit = 63; t; --bit) {
    if (T::Key(t) >= key && (!best || T::Key(t) < T::Key(best))) best = t;
    const int b = int((key >> bit) & 1);
    // A 1-child passed where the key has a 0 holds only larger keys, and a deeper one holds closer
    // ones, so the last kept is the nearest.
    if (b == 0 && T::Child(t, 1)) higherSubtree = T::Child(t, 1);
    t = T::Child(t, b);
    // Stopping after bit 0 keeps the shift count from going negative.
    if (bit == 0) break;
  }
  if (higherSubtree) {
    Chunk* m = FreeTreeSubtreeMin<T>(higherSubtree);
    if (!best || T::Key(m) < T::Key(best)) best = m;
  }
  return best;
}

// The node with the largest key not above `key`.
template <typename T>
Chunk* FreeTreeAtMost(Chunk* root, uint64_t key) {
  Chunk* best = nullptr;
  Chunk* lowerSubtree = nullptr;
  Chunk* t = root;
  for (int bit = 63; t; --bit) {
    if (T::Key(t) <= key && (!best || T::Key(t) > T::Key(best))) best = t;
    const int b = int((key >> bit) & 1);
    // Mirrors FreeTreeAtLeast, with a 0-child passed where the key has a 1.
    if (b == 1 && T::Child(t, 0)) lowerSubtree = T::Child(t, 0);
    t = T::Child(t, b);
    if (bit == 0) break;
  }
  if (lowerSubtree) {
    Chunk* m = FreeTreeSubtreeMax<T>(lowerSubtree);
    if (!best || T::Key(m) > T::Key(best)) best = m;
  }
  return best;
}

uintptr_t FreeTreeAddr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

FreeTreeAllocator::FreeTreeAllocator(unsigned granuleShift)
    : shift_(granuleShift < 7 ? 7 : granuleShift), granule_(size_t(1) << shift_) {}

size_t FreeTreeAllocator::RoundSize(size_t size, size_t align) const {
  // E.g. with 128-byte granules, 300 bytes at align 128 give 384 and 0 bytes give 128; 0 means
  // overflow.
  if (size < granule_) size = granule_;
  if (size > SIZE_MAX - align) return 0;
  return (size + align - 1) & ~(align - 1);
}

void FreeTreeAllocator::Insert(void* owner, uintptr_t address, size_t granules) {
  auto* c = reinterpret_cast<Chunk*>(address);
  c->owner = owner;
  c->granules = granules;
  c->next = c->prev = c;
  // A ring member keeps sizeParent null, which Remove reads to tell it from the trie node.
  if (Chunk* same = FreeTreeInsert<FreeTreeBySize>(&sizeRoot_, c)) {
    // Joins the ring behind the trie node.
    c->sizeParent = nullptr;
    c->sizeChild[0] = c->sizeChild[1] = nullptr;
    c->next = same;
    c->prev = same->prev;
    same->prev->next = c;
    same->prev = c;
  }
  FreeTreeInsert<FreeTreeByAddress>(&addrRoot_, c);
  freeGranules_ += granules;
}

void FreeTreeAllocator::Remove(Chunk* c) {
  FreeTreeRemove<FreeTreeByAddress>(&addrRoot_, c);
  freeGranules_ -= c->granules;
  // The root has no parent, so it is recognised through sizeRoot_; a ring member has neither.
  const bool inTrie = c->sizeParent || sizeRoot_ == c;
  if (c->next == c) {
    FreeTreeRemove<FreeTreeBySize>(&sizeRoot_, c);
    return;
  }
  Chunk* other = c->next;
  c->prev->next = c->next;
  c->next->prev = c->prev;
  // When c held the trie node, its next ring member takes over its children, its parent and the
  // parent's link to it.
  if (inTrie) {
    // Another chunk of the ring takes the trie node's place.
    other->sizeParent = c->sizeParent;
    other->sizeChild[0] = c->sizeChild[0];
    other->sizeChild[1] = c->sizeChild[1];
    for (Chunk* child : other->sizeChild) {
      if (child) child->sizeParent = other;
    }
    FreeTreeReplaceLink<FreeTreeBySize>(&sizeRoot_, c, other);
  }
}

const FreeTreeAllocator::Chunk* FreeTreeAllocator::NextFree(uintptr_t from) const {
  if (from == 0 && addrRoot_ == nullptr) return nullptr;
  return FreeTreeAtLeast<FreeTreeByAddress>(addrRoot_, from);
}

FreeTreeAllocator::Chunk* FreeTreeAllocator::FindAtLeast(size_t granules) const {
  return FreeTreeAtLeast<FreeTreeBySize>(sizeRoot_, granules);
}

void* FreeTreeAllocator::Alloc(size_t size, size_t align, void** owner) {
  if (align < granule_) align = granule_;
  if (align & (align - 1)) return nullptr;
  const size_t n = RoundSize(size, align);
  if (n == 0) return nullptr;
  // Rounded to align, n is a granule multiple: 300 bytes with 128-byte granules give n = 384, need
  // = 3.
  const size_t need = n >> shift_;
  Chunk* found = nullptr;
  uintptr_t start = 0;
  if (align == granule_) {
    Chunk* node = FindAtLeast(need);
    if (!node) return nullptr;
    // A ring member other than the trie node is only unlinked by Remove, leaving the trie as it
    // is.
    found = node->prev != node ? node->prev : node;
    start = FreeTreeAddr(found);
  } else {
    // Each size's whole ring is tried before the next larger size.
    for (Chunk* node = FindAtLeast(need); node && !found; node = FindAtLeast(node->granules + 1)) {
      Chunk* c = node;
      do {
        const uintptr_t base = FreeTreeAddr(c);
        const uintptr_t end = base + (c->granules << shift_);
        uintptr_t s = (base + align - 1) & ~(align - 1);
        // A lead-in gap must be able to hold a free chunk's record.
        if (s != base && s - base < 128) s += align;
        // E.g. 128-byte granules, a 10-granule chunk at 0x1080 and align 512 give s = 0x1200 and
        // 0x380 bytes of room.
        if (s >= base && s <= end && end - s >= n) {
          found = c;
          start = s;
          break;
        }
        c = c->next;
      } while (c != node);
    }
    if (!found) return nullptr;
  }
  // Read first: inserting the leading piece rewrites the record at base.
  void* chunkOwner = found->owner;
  const uintptr_t base = FreeTreeAddr(found);
  const uintptr_t end = base + (found->granules << shift_);
  Remove(found);
  if (start > base) Insert(chunkOwner, base, (start - base) >> shift_);
  if (end > start + n) Insert(chunkOwner, start + n, (end - start - n) >> shift_);
  if (owner) *owner = chunkOwner;
  return reinterpret_cast<void*>(start);
}

void FreeTreeAllocator::Free(void* owner, void* ptr, size_t size, size_t align) {
  if (!ptr) return;
  if (align < granule_) align = granule_;
  size_t n = RoundSize(size, align);
  if (n == 0) return;
  uintptr_t start = FreeTreeAddr(ptr);
  // It merges only when it ends exactly at start and shares the owner.
  if (Chunk* left = FreeTreeAtMost<FreeTreeByAddress>(addrRoot_, start - 1)) {
    if (left->owner == owner && FreeTreeAddr(left) + (left->granules << shift_) == start) {
      start = FreeTreeAddr(left);
      n += left->granules << shift_;
      Remove(left);
    }
  }
  // After a left merge, start + n is still the freed range's end.
  if (Chunk* right = FreeTreeFind<FreeTreeByAddress>(addrRoot_, start + n)) {
    if (right->owner == owner) {
      n += right->granules << shift_;
      Remove(right);
    }
  }
  Insert(owner, start, n >> shift_);
}

bool FreeTreeAllocator::ResizeInPlace(void* owner, void* ptr, size_t oldSize, size_t newSize, size_t align) {
  if (align < granule_) align = granule_;
  const size_t from = RoundSize(oldSize, align);
  const size_t to = RoundSize(newSize, align);
  if (from == 0 || to == 0) return false;
  const uintptr_t start = FreeTreeAddr(ptr);
  // 200 and 250 bytes with 128-byte granules both round to 256 and change nothing.
  if (to == from) return true;
  if (to < from) {
    // Free also merges the tail with a free right neighbour of the same owner.
    Free(owner, reinterpret_cast<void*>(start + to), from - to, granule_);
    return true;
  }
  // E.g. growing 256 to 512 bytes into a 384-byte chunk right after refiles 128 bytes at start +
  // 512.
  Chunk* right = FreeTreeFind<FreeTreeByAddress>(addrRoot_, start + from);
  if (!right || right->owner != owner) return false;
  const size_t have = right->granules << shift_;
  if (have < to - from) return false;
  Remove(right);
  if (have > to - from) Insert(owner, start + to, (have - (to - from)) >> shift_);
  return true;
}

bool FreeTreeAllocator::TakeRegion(void* owner, void* start, size_t size) {
  Chunk* c = FreeTreeFind<FreeTreeByAddress>(addrRoot_, FreeTreeAddr(start));
  // A region that is only part of a free chunk is refused.
  if (!c || c->owner != owner || (c->granules << shift_) != size) return false;
  Remove(c);
  return true;
}

}  // namespace Calyxa
