#include "uikit/kernel/direct_heap.h"

#include "uikit/kernel/free_bins.h"
#include "uikit/kernel/granule_map.h"
#include "uikit/kernel/sys_alloc.h"

#include <cassert>
#include <cstring>
#include <new>

namespace Calyxa {

namespace {

constexpr size_t kPageSize = 4096;
constexpr uint16_t kPageMarker = 0x5FC0;
constexpr size_t kSmallLimit = 512;
constexpr size_t kInPlaceLimit = 2048;
// Small blocks with a larger alignment cannot be promised by a fresh page; they go the large way.
constexpr size_t kSmallAlignLimit = 1024;
constexpr unsigned kMaxTables = 128;

inline uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
template <typename T = unsigned char>
inline T* Ptr(uintptr_t a) { return reinterpret_cast<T*>(a); }
inline bool IsPowerOfTwo(size_t x) { return x && !(x & (x - 1)); }
inline size_t RoundUp(size_t x, size_t a) { return (x + a - 1) & ~(a - 1); }

class DirectHeap;

struct PageDescriptor {
  PageDescriptor* next;
  PageDescriptor* prev;
  DirectHeap* heap;
  unsigned char* page;
  uint32_t code;
};

struct PageHeader {
  uint16_t marker;
  uint16_t count;
  uint32_t code;
  uint64_t zero;
};

void ListInit(PageDescriptor* s) { s->next = s->prev = s; }
void ListUnlink(PageDescriptor* d) {
  d->prev->next = d->next;
  d->next->prev = d->prev;
  d->next = d->prev = d;
}
void ListInsertBefore(PageDescriptor* at, PageDescriptor* d) {
  d->next = at;
  d->prev = at->prev;
  at->prev->next = d;
  at->prev = d;
}

// Where the headers, the granule map and the free areas of a small-block page lie.
struct PageGeometry {
  uintptr_t b, c, d;
  PageHeader* low;   // header at b - 16, or null
  PageHeader* high;  // header at b, or null
  unsigned char* map;
  uintptr_t lowStart, lowEnd, highStart, highEnd;

  explicit PageGeometry(const unsigned char* page) {
    const uintptr_t a = Addr(page);
    b = (a + kPageSize - 1) & ~uintptr_t(kPageSize - 1);
    c = (a + 15) & ~uintptr_t(15);
    d = (a + kPageSize) & ~uintptr_t(15);
    low = (b == c || b == c + 16) ? nullptr : Ptr<PageHeader>(b - 16);
    high = (b == d || b == d - 16) ? nullptr : Ptr<PageHeader>(b);
    const bool mapAfter = d - b >= b - c;
    map = mapAfter ? Ptr(b + 16) : Ptr(b - 80);
    // A single granule cut off by the boundary has no header beside it, so a block there could
    // never be found from its address: it stays unused (marked busy).
    lowStart = c;
    lowEnd = low ? (mapAfter ? b - 16 : b - 80) : c;
    highStart = high ? (mapAfter ? b + 80 : b + 16) : d;
    highEnd = d;
  }
  unsigned Granules() const { return unsigned((d - c) / 16); }
  unsigned GranuleOf(uintptr_t p) const { return unsigned((p - c) / 16); }
  uintptr_t AddressOf(unsigned n) const { return c + 16 * uintptr_t(n); }

  unsigned Code(unsigned n) const { return GranuleCode(map, n); }
  void SetCode(unsigned n, unsigned code) const { SetGranuleCode(map, n, code); }
  void EncodeBusy(unsigned n, unsigned s) const { EncodeBusyGranules(map, n, s); }
  unsigned DecodeBusy(unsigned n) const { return DecodeBusyGranules(map, n); }
};

// Free blocks of a small-block page live in the heap's FreeBins: links and size in their first
// two words, the size again in their last 16 bytes, and the page descriptor in word 2 for blocks
// longer than two granules.
inline unsigned BlockSize(const void* b) { return unsigned(FreeBins::SizeOf(b)); }

// Written right after a large block's data. The heap word carries the alignment code in bits
// 0-1: 8 -> 1, 16 -> 2, anything larger -> 3 with the alignment in the fifth word.
struct LargeBlockNode {
  LargeBlockNode* parent;
  LargeBlockNode* child[2];
  uintptr_t heapAndCode;
  size_t align;  // present only with code 3
};

inline size_t NodeSize(size_t align) { return align <= 16 ? 32 : 40; }
inline DirectHeap* NodeHeap(const LargeBlockNode* n) { return Ptr<DirectHeap>(n->heapAndCode & ~uintptr_t(3)); }
inline size_t NodeAlign(const LargeBlockNode* n) {
  switch (n->heapAndCode & 3) {
    case 0: return 4;
    case 1: return 8;
    case 2: return 16;
    default: return n->align;
  }
}

struct DirectHeapRoot {
  SysAllocAligned* sysAlloc;
  Lock rootLock;
  PageDescriptor freeList;
  unsigned tableCount = 0;
  LargeBlockNode* treeRoot = nullptr;
  uintptr_t treePrefix = 0;
  unsigned treeTopBit = 0;
  struct TableEntry {
    PageDescriptor* table;
    uint32_t lastIndex;
  } directory[kMaxTables];

  explicit DirectHeapRoot(SysAllocAligned* alloc) : sysAlloc(alloc) {
    ListInit(&freeList);
    for (TableEntry& e : directory) e = {nullptr, 0};
  }

  PageDescriptor* FromCode(uint32_t code) const {
    const unsigned table = code & 127;
    const uint32_t index = code >> 7;
    if (table >= tableCount || index > directory[table].lastIndex) return nullptr;
    return &directory[table].table[index];
  }

  bool AddTable() {
    if (tableCount == kMaxTables) return false;
    const uint32_t count = 128u << (tableCount / 16);
    auto* table = static_cast<PageDescriptor*>(sysAlloc->Alloc(count * sizeof(PageDescriptor), 8));
    if (!table) return false;
    for (uint32_t i = 0; i < count; ++i) {
      PageDescriptor* d = &table[i];
      d->heap = nullptr;
      d->page = nullptr;
      d->code = tableCount | (i << 7);
      ListInsertBefore(&freeList, d);
    }
    directory[tableCount++] = {table, count - 1};
    return true;
  }

  void FreeTables() {
    for (unsigned i = 0; i < tableCount; ++i) {
      sysAlloc->Free(directory[i].table, (directory[i].lastIndex + 1) * sizeof(PageDescriptor), 8);
      directory[i] = {nullptr, 0};
    }
    tableCount = 0;
  }

  // Called with the root lock held.
  PageDescriptor* NewPage(DirectHeap* heap) {
    if (freeList.next == &freeList && !AddTable()) return nullptr;
    PageDescriptor* d = freeList.prev;
    auto* page = static_cast<unsigned char*>(sysAlloc->Alloc(kPageSize, 8));
    if (!page) {
      d->heap = nullptr;
      return nullptr;
    }
    ListUnlink(d);
    d->heap = heap;
    d->page = page;
    const PageGeometry g(page);
    if (g.low) g.low->marker = kPageMarker;
    if (g.high) g.high->marker = kPageMarker;
    return d;
  }

  // Called with the root lock held.
  void ReleasePage(PageDescriptor* d) {
    const PageGeometry g(d->page);
    if (g.low) *g.low = PageHeader{};
    if (g.high) *g.high = PageHeader{};
    sysAlloc->Free(d->page, kPageSize, 8);
    d->heap = nullptr;
    d->page = nullptr;
    d->next = freeList.next;
    d->prev = &freeList;
    freeList.next->prev = d;
    freeList.next = d;
  }

  // The trie's first level is the highest bit in which the nodes' addresses differ: the bits
  // above it are the same in every node, and walking them would only add levels, each a cache
  // miss in another block. The level rises (and the trie is rebuilt) when a node arrives that
  // differs higher up, which happens a few times in a process's life.
  void TreeInsert(LargeBlockNode* node) {
    const uintptr_t address = Addr(node);
    if (!treeRoot) {
      treePrefix = address;
      treeTopBit = 0;
    } else if (((address ^ treePrefix) >> treeTopBit) >> 1) {
      RebuildTree(63 - unsigned(__builtin_clzll(address ^ treePrefix)));
    }
    InsertAtTopBit(node);
  }

  void InsertAtTopBit(LargeBlockNode* node) {
    node->child[0] = node->child[1] = nullptr;
    if (!treeRoot) {
      node->parent = nullptr;
      treeRoot = node;
      return;
    }
    uintptr_t key = Addr(node) << (63 - treeTopBit);
    LargeBlockNode* cur = treeRoot;
    for (;;) {
      const unsigned bit = unsigned(key >> 63);
      key <<= 1;
      if (!cur->child[bit]) {
        cur->child[bit] = node;
        node->parent = cur;
        return;
      }
      cur = cur->child[bit];
    }
  }

  void RebuildTree(unsigned topBit) {
    LargeBlockNode* pending = nullptr;  // chained through parent
    LargeBlockNode* stack[sizeof(uintptr_t) * 8 + 2];
    unsigned depth = 0;
    stack[depth++] = treeRoot;
    while (depth) {
      LargeBlockNode* n = stack[--depth];
      for (LargeBlockNode* c : n->child) {
        if (c) stack[depth++] = c;
      }
      n->parent = pending;
      pending = n;
    }
    treeRoot = nullptr;
    treeTopBit = topBit;
    while (pending) {
      LargeBlockNode* n = pending;
      pending = n->parent;
      InsertAtTopBit(n);
    }
  }

  // `leaf` is a node without children in `node`'s subtree (or `node` itself): it takes the
  // removed node's place, which keeps every other node on its own key's path.
  void TreeRemove(LargeBlockNode* node, LargeBlockNode* leaf) {
    LargeBlockNode** leafLink =
        leaf->parent ? &leaf->parent->child[leaf->parent->child[1] == leaf ? 1 : 0] : &treeRoot;
    *leafLink = nullptr;
    if (leaf != node) {
      leaf->parent = node->parent;
      leaf->child[0] = node->child[0];
      leaf->child[1] = node->child[1];
      for (LargeBlockNode* c : leaf->child) {
        if (c) c->parent = leaf;
      }
      LargeBlockNode** nodeLink =
          node->parent ? &node->parent->child[node->parent->child[1] == node ? 1 : 0] : &treeRoot;
      *nodeLink = leaf;
    }
    node->parent = node->child[0] = node->child[1] = nullptr;
  }

  void TreeRemove(LargeBlockNode* node) { TreeRemove(node, LowestLeaf(node)); }

  static LargeBlockNode* LowestLeaf(LargeBlockNode* n) {
    while (n->child[0] || n->child[1]) n = n->child[1] ? n->child[1] : n->child[0];
    return n;
  }

  struct Found {
    LargeBlockNode* node;
    LargeBlockNode* leaf;  // a leaf of node's subtree
  };

  // The node with the smallest address at or above p. Each level of the walk is a load from
  // another block, so the walk visits every node once: down p's path, then down the nearest
  // subtree above p, and it hands back a leaf below the answer from the nodes it already has,
  // for a removal that needs no walk of its own. Candidates are kept without branches: which
  // node wins is as random as the addresses.
  Found TreeFind(uintptr_t p) const {
    if (!treeRoot) return {nullptr, nullptr};
    LargeBlockNode* best = nullptr;
    uintptr_t bestDistance = ~uintptr_t(0);  // address - p: nodes below p wrap to the top
    bool bestOnPath = false;
    auto consider = [&](LargeBlockNode* n, bool onPath) {
      const uintptr_t distance = Addr(n) - p;
      const bool better = distance < bestDistance;
      best = better ? n : best;
      bestOnPath = better ? onPath : bestOnPath;
      bestDistance = better ? distance : bestDistance;
    };
    LargeBlockNode* untaken = nullptr;
    LargeBlockNode* pathEnd = nullptr;
    if (((p ^ treePrefix) >> treeTopBit) >> 1) {
      if (p > treePrefix) return {nullptr, nullptr};  // above every node
      untaken = treeRoot;                             // below every node: the smallest one
    } else {
      uintptr_t key = p << (63 - treeTopBit);
      for (LargeBlockNode* cur = treeRoot; cur;) {
        consider(cur, true);
        pathEnd = cur;
        const unsigned bit = unsigned(key >> 63);
        key <<= 1;
        LargeBlockNode* right = cur->child[1];
        untaken = (bit == 0 && right) ? right : untaken;
        cur = cur->child[bit];
      }
    }
    LargeBlockNode* walkEnd = nullptr;
    for (LargeBlockNode* n = untaken; n; n = n->child[0] ? n->child[0] : n->child[1]) {
      consider(n, false);
      walkEnd = n;
    }
    if (!best || Addr(best) < p) return {nullptr, nullptr};
    // Below a path node lie the rest of the path and whatever hangs off its end; below a node of
    // the second walk, that walk's end, which is a leaf.
    return {best, bestOnPath ? LowestLeaf(pathEnd) : walkEnd};
  }

  LargeBlockNode* TreeFindAtOrAbove(uintptr_t p) const { return TreeFind(p).node; }

  // Finds the node at or above p and takes it out of the tree.
  LargeBlockNode* TreeTakeAtOrAbove(uintptr_t p) {
    const Found f = TreeFind(p);
    if (f.node) TreeRemove(f.node, f.leaf);
    return f.node;
  }

  LargeBlockNode* TreeFindOfHeap(const DirectHeap* heap) const {
    LargeBlockNode* stack[sizeof(uintptr_t) * 8 + 2];
    unsigned depth = 0;
    if (treeRoot) stack[depth++] = treeRoot;
    while (depth) {
      LargeBlockNode* n = stack[--depth];
      if (NodeHeap(n) == heap) return n;
      for (LargeBlockNode* c : n->child) {
        if (c) stack[depth++] = c;
      }
    }
    return nullptr;
  }
};

alignas(DirectHeapRoot) unsigned char gRootStorage[sizeof(DirectHeapRoot)];
DirectHeapRoot* gRoot = nullptr;

// Reads the words at the 4 KiB boundaries around an address, which may lie in memory this
// engine does not own; they are in the same system page as the address, so they are mapped,
// and a candidate is trusted only when its descriptor is live and its page holds the address.
// That foreign memory may be another block's or freed, even written by another thread while we
// look: whatever the probe reads, a wrong candidate fails the descriptor check. So neither
// sanitizer instruments the probe (ThreadSanitizer would report it as a use after free).
//
// Both markers are read before either is trusted: which slot holds the page's header depends on
// where the page began, so a guess would miss half the time, and the two reads then overlap
// instead of waiting on each other.
__attribute__((no_sanitize("address", "thread"))) PageDescriptor* FindSmallPage(const void* ptr) {
  const uintptr_t p = Addr(ptr);
  const uintptr_t q = p & ~uintptr_t(kPageSize - 1);
  const auto* atStart = Ptr<const volatile PageHeader>(q);
  const auto* atEnd = Ptr<const volatile PageHeader>(q + kPageSize - 16);
  const bool startMarked = atStart->marker == kPageMarker;
  const bool endMarked = atEnd->marker == kPageMarker;
  if (!(startMarked | endMarked)) return nullptr;
  // The codes are read here, not in the lambda: a lambda is a function of its own, which the
  // attribute above does not cover.
  const uint32_t startCode = atStart->code;
  const uint32_t endCode = atEnd->code;
  auto check = [p](uint32_t code) -> PageDescriptor* {
    PageDescriptor* d = gRoot->FromCode(code);
    return d && d->heap && p - Addr(d->page) < kPageSize ? d : nullptr;
  };
  PageDescriptor* d = check(startMarked ? startCode : endCode);
  // Block data may look like a marker; the other slot may then hold the real header.
  if (!d && startMarked && endMarked) d = check(endCode);
  return d;
}

class DirectHeap final : public MemoryHeap {
 public:
  DirectHeap(MemoryHeap* parent, const HeapDesc& desc, const char* name, size_t selfSize, SysAllocAligned* sysAlloc)
      : MemoryHeap(parent, desc, name, selfSize),
        sysAlloc_(sysAlloc),
        minAlign_(desc.MinAlign < 8 ? 8 : desc.MinAlign),
        limit_(desc.Limit) {
    ListInit(&pages_);
  }

  static DirectHeap* Build(MemoryHeap* parent, const char* name, const HeapDesc& desc) {
    const size_t nameSize = std::strlen(name) + 1;
    const size_t size = sizeof(DirectHeap) + nameSize;
    void* block = gRoot->sysAlloc->Alloc(size, 8);
    if (!block) return nullptr;
    char* nameCopy = static_cast<char*>(block) + sizeof(DirectHeap);
    std::memcpy(nameCopy, name, nameSize);
    return new (block) DirectHeap(parent, desc, nameCopy, size, gRoot->sysAlloc);
  }

  void CreateArena(size_t, SysAllocPaged*) override {}
  void DestroyArena(size_t) override {}
  bool ArenaIsEmpty(size_t) override { return true; }

  MemoryHeap* CreateHeap(const char* name, const HeapDesc& desc) override {
    DirectHeap* child;
    {
      Lock::Locker root(&gRoot->rootLock);
      child = Build(this, name ? name : "", desc);
      if (!child) return nullptr;
      ++refCount_;
    }
    AppendChild(child);
    return child;
  }

  void SetLimitHandler(HeapLimitHandler* handler) override {
    Lock::Locker lock(HeapLock());
    limitHandler_ = handler;
  }

  void SetLimit(size_t newLimit) override {
    Lock::Locker lock(HeapLock());
    if ((limit_ == 0 || newLimit < limit_) && newLimit < footprint_) newLimit = footprint_;
    limit_ = newLimit;
    SetLimitField(newLimit);
  }

  void* Alloc(size_t size, size_t align, const AllocInfo*) override {
    Lock::Locker lock(HeapLock());
    return AllocLocked(size, align);
  }

  void* Alloc(size_t size, const AllocInfo*) override {
    Lock::Locker lock(HeapLock());
    if (minAlign_ > 16) return AllocLocked(size, minAlign_);
    if (size <= kSmallLimit) return AllocSmall(Granules(size), 0);
    return AllocLarge(RoundUp(size, 8), minAlign_);
  }

  void* Realloc(void* oldPtr, size_t newSize) override {
    if (!oldPtr) return Alloc(newSize, nullptr);
    if (PageDescriptor* d = FindSmallPage(oldPtr)) return d->heap->ReallocSmall(d, oldPtr, newSize);
    LargeBlockNode* node = FindLarge(oldPtr);
    return node ? NodeHeap(node)->ReallocLarge(oldPtr, newSize) : nullptr;
  }

  void Free(void* ptr) override {
    if (!ptr) return;
    DirectHeap* owner;
    if (PageDescriptor* d = FindSmallPage(ptr)) {
      owner = d->heap;
      Lock::Locker lock(owner->HeapLock());
      owner->FreeSmall(d, ptr);
    } else {
      // The node leaves the tree under the root lock alone; the owner's lock then covers only
      // its counters, and the system allocator is called under neither.
      LargeBlockNode* node;
      {
        Lock::Locker root(&gRoot->rootLock);
        node = gRoot->TreeTakeAtOrAbove(Addr(ptr));
        if (!node) return;
      }
      owner = NodeHeap(node);
      owner->FreeLarge(ptr, node);
    }
    owner->AfterFree(ptr);
  }

  MemoryHeap* GetHeapOf(const void* ptr) override {
    if (PageDescriptor* d = FindSmallPage(ptr)) return d->heap;
    LargeBlockNode* node = FindLarge(ptr);
    return node ? NodeHeap(node) : nullptr;
  }

  size_t GetUsableSize(const void* ptr) override {
    if (PageDescriptor* d = FindSmallPage(ptr)) {
      // The block's codes share map bytes with its neighbours', which other threads may be
      // rewriting under the owner's lock.
      Lock::Locker lock(d->heap->HeapLock());
      const PageGeometry g(d->page);
      return 16 * size_t(g.DecodeBusy(g.GranuleOf(Addr(ptr))));
    }
    LargeBlockNode* node = FindLarge(ptr);
    return node ? Addr(node) - Addr(ptr) : 0;
  }

  void* AllocDirect(size_t size) override {
    Lock::Locker root(&gRoot->rootLock);
    return sysAlloc_->Alloc(size, 8);
  }

  void FreeDirect(void* ptr, size_t size) override {
    Lock::Locker root(&gRoot->rootLock);
    sysAlloc_->Free(ptr, size, 8);
  }

  size_t GetFootprint() override {
    Lock::Locker lock(HeapLock());
    return footprint_;
  }

  size_t GetUsedSpace() override {
    Lock::Locker lock(HeapLock());
    return used_;
  }

  void GetRootStats(RootStats* stats) override {
    *stats = RootStats{};
    AccumulateSeparateStats(stats);
    stats->SysMemFootprint = GetTotalFootprint() + stats->DebugInfoFootprint + stats->SeparateFootprint;
    stats->SysMemUsedSpace = GetTotalUsedSpace() + stats->SeparateUsedSpace;
  }

  // Reclaims what the heap still holds, so that nothing it owned outlives it in the engine.
  void Teardown() {
    Lock::Locker root(&gRoot->rootLock);
    while (pages_.next != &pages_) {
      PageDescriptor* d = pages_.next;
      ListUnlink(d);
      gRoot->ReleasePage(d);
    }
    // A large block's start is known only to its holder, so its memory is lost with the heap;
    // its node at least leaves the tree, so that no lookup answers with the dead heap.
    while (largeCount_) {
      LargeBlockNode* node = gRoot->TreeFindOfHeap(this);
      if (!node) break;
      gRoot->TreeRemove(node);
      --largeCount_;
    }
  }

 protected:
  Lock* RootLock() override { return &gRoot->rootLock; }

  void GetSummary(HeapSummary* summary) override {
    summary->Footprint = footprint_;
    summary->UsedSpace = used_;
  }

  void DestroyHeap(MemoryHeap* heap) override {
    auto* h = static_cast<DirectHeap*>(heap);
    h->Teardown();
    Lock::Locker root(&gRoot->rootLock);
    SysAllocAligned* sysAlloc = h->sysAlloc_;
    const size_t size = h->selfSize_;
    h->~DirectHeap();
    sysAlloc->Free(h, size, 8);
  }

 private:
  static unsigned Granules(size_t size) {
    const size_t u = (size + 15) / 16;
    return unsigned(u ? u : 1);
  }

  void* AllocLocked(size_t size, size_t align) {
    if (!IsPowerOfTwo(align)) return nullptr;
    if (size <= kSmallLimit && align <= kSmallAlignLimit) return AllocSmall(Granules(size), align < 16 ? 16 : align);
    const size_t a = align < 8 ? 8 : align;
    return AllocLarge(RoundUp(size < a ? a : size, 8), a);
  }

  // False when the handler refuses the growth.
  bool TellLimit(size_t adding) {
    if (limit_ && limitHandler_ && footprint_ + adding > limit_) {
      ++limitHandler_->NestingCount;
      const bool allowed = limitHandler_->OnExceedLimit(this, footprint_ + adding - limit_);
      --limitHandler_->NestingCount;
      return allowed || !limitHandler_->Refuses;
    }
    return true;
  }

  bool AddPage() {
    if (!TellLimit(kPageSize)) return false;
    PageDescriptor* d;
    {
      Lock::Locker root(&gRoot->rootLock);
      d = gRoot->NewPage(this);
    }
    if (!d) return false;
    const PageGeometry g(d->page);
    for (PageHeader* h : {g.low, g.high}) {
      if (h) *h = PageHeader{kPageMarker, 0, d->code, 0};
    }
    std::memset(g.map, 0x55, 64);
    EnterFreeArea(g, d, g.lowStart, g.lowEnd);
    EnterFreeArea(g, d, g.highStart, g.highEnd);
    footprint_ += kPageSize;
    ListInsertBefore(&pages_, d);
    return true;
  }

  void EnterFreeArea(const PageGeometry& g, PageDescriptor* d, uintptr_t start, uintptr_t end) {
    if (end <= start) return;
    PushFree(g, d, g.GranuleOf(start), unsigned((end - start) / 16));
  }

  void PushFree(const PageGeometry& g, PageDescriptor* d, unsigned n, unsigned size) {
    g.SetCode(n, 0);
    g.SetCode(n + size - 1, 0);
    bins_.InsertUnchecked(Ptr<void>(g.AddressOf(n)), size, d);
  }

  static void AddCount(const PageGeometry& g, int delta) {
    for (PageHeader* h : {g.low, g.high}) {
      if (h) h->count = uint16_t(h->count + delta);
    }
  }
  static unsigned Count(const PageGeometry& g) { return g.low ? g.low->count : g.high->count; }

  void* AllocSmall(unsigned u, size_t align) {
    const bool aligned = align > 16;
    void* b;
    for (int pagesAdded = 0; !(b = aligned ? bins_.FindFit(u, align - 1) : bins_.PopAtLeast(u)); ++pagesAdded) {
      // A fresh page always fits any small block at the alignments sent here; should it not,
      // the block is made a large one rather than growing the heap page by page.
      if (pagesAdded == 1) return AllocLarge(RoundUp(16 * size_t(u) < align ? align : 16 * size_t(u), 8), align);
      if (!AddPage()) return nullptr;
    }
    unsigned size = BlockSize(b);
    PageDescriptor* d = size > 2 ? static_cast<PageDescriptor*>(FreeBins::PageOf(b)) : FindSmallPage(b);
    const PageGeometry g(d->page);
    unsigned n = g.GranuleOf(Addr(b));
    if (aligned) {
      const unsigned before = unsigned((RoundUp(Addr(b), align) - Addr(b)) / 16);
      if (before) {
        PushFree(g, d, n, before);
        n += before;
        size -= before;
      }
    }
    if (size > u) PushFree(g, d, n + u, size - u);
    g.EncodeBusy(n, u);
    AddCount(g, 1);
    ++liveBlocks_;
    used_ += 16 * size_t(u);
    return Ptr<void>(g.AddressOf(n));
  }

  void FreeSmall(PageDescriptor* d, void* ptr) {
    const PageGeometry g(d->page);
    const unsigned n = g.GranuleOf(Addr(ptr));
    const unsigned s = g.DecodeBusy(n);
    g.SetCode(n, 0);
    g.SetCode(n + s - 1, 0);
    // A free neighbour already has code 0 at its outer end, so the merged block's ends are set.
    const bool leftFree = n >= 1 && g.Code(n - 1) == 0;
    const bool rightFree = n + s < g.Granules() && g.Code(n + s) == 0;
    bins_.FreeAndMerge(ptr, s, leftFree, rightFree, d);
    used_ -= 16 * size_t(s);
    AddCount(g, -1);
    --liveBlocks_;
    if (Count(g) == 0) ReleaseSmallPage(g, d);
  }

  void ReleaseSmallPage(const PageGeometry& g, PageDescriptor* d) {
    for (uintptr_t start : {g.lowStart, g.highStart}) {
      if (start < (start == g.lowStart ? g.lowEnd : g.highEnd)) bins_.Remove(Ptr<void>(start));
    }
    ListUnlink(d);
    footprint_ -= kPageSize;
    Lock::Locker root(&gRoot->rootLock);
    gRoot->ReleasePage(d);
  }

  void* ReallocSmall(PageDescriptor* d, void* ptr, size_t newSize) {
    Lock::Locker lock(HeapLock());
    const PageGeometry g(d->page);
    const unsigned n = g.GranuleOf(Addr(ptr));
    const unsigned s = g.DecodeBusy(n);
    if (newSize < kInPlaceLimit) {
      const unsigned want = Granules(newSize);
      const bool rightFree = n + s < g.Granules() && g.Code(n + s) == 0;
      if (want == s) return ptr;
      if (want < s) {
        unsigned tail = s - want;
        if (rightFree) {
          void* right = Ptr<void>(g.AddressOf(n + s));
          tail += BlockSize(right);
          bins_.Remove(right);
        }
        g.EncodeBusy(n, want);
        PushFree(g, d, n + want, tail);
        used_ -= 16 * size_t(s - want);
        return ptr;
      }
      if (rightFree) {
        void* right = Ptr<void>(g.AddressOf(n + s));
        const unsigned total = s + BlockSize(right);
        if (total >= want) {
          bins_.Remove(right);
          g.EncodeBusy(n, want);
          if (total > want) PushFree(g, d, n + want, total - want);
          used_ += 16 * size_t(want - s);
          return ptr;
        }
      }
    }
    void* moved = Alloc(newSize, nullptr);
    if (!moved) return nullptr;
    const size_t keep = 16 * size_t(s);
    std::memcpy(moved, ptr, keep < newSize ? keep : newSize);
    FreeSmall(d, ptr);
    return moved;
  }

  void* AllocLarge(size_t n, size_t align) {
    const size_t h = NodeSize(align);
    if (!TellLimit(n + h)) return nullptr;
    unsigned char* block = static_cast<unsigned char*>(sysAlloc_->Alloc(n + h, align));
    if (!block) return nullptr;
    auto* node = reinterpret_cast<LargeBlockNode*>(block + n);
    WriteNode(node, align);
    {
      Lock::Locker root(&gRoot->rootLock);
      gRoot->TreeInsert(node);
    }
    ++liveBlocks_;
    ++largeCount_;
    footprint_ += n + h;
    used_ += n;
    return block;
  }

  void WriteNode(LargeBlockNode* node, size_t align) {
    const uintptr_t code = align == 8 ? 1 : align == 16 ? 2 : align < 8 ? 0 : 3;
    node->heapAndCode = Addr(this) | code;
    if (code == 3) node->align = align;
  }

  static LargeBlockNode* FindLarge(const void* ptr) {
    Lock::Locker root(&gRoot->rootLock);
    return gRoot->TreeFindAtOrAbove(Addr(ptr));
  }

  // The node is already out of the tree.
  void FreeLarge(void* ptr, LargeBlockNode* node) {
    const size_t align = NodeAlign(node);
    const size_t h = NodeSize(align);
    const size_t data = Addr(node) - Addr(ptr);
    {
      Lock::Locker lock(HeapLock());
      --liveBlocks_;
      --largeCount_;
      footprint_ -= data + h;
      used_ -= data;
    }
    sysAlloc_->Free(ptr, data + h, align);
  }

  void* ReallocLarge(void* ptr, size_t newSize) {
    Lock::Locker lock(HeapLock());
    LargeBlockNode* node = FindLarge(ptr);
    const size_t align = NodeAlign(node);
    const size_t h = NodeSize(align);
    const size_t oldData = Addr(node) - Addr(ptr);
    const size_t newData = RoundUp(newSize ? newSize : 1, 8);
    if (newData > oldData && !TellLimit(newData - oldData)) return nullptr;
    {
      Lock::Locker root(&gRoot->rootLock);
      gRoot->TreeRemove(node);
    }
    auto* moved = static_cast<unsigned char*>(sysAlloc_->Realloc(ptr, oldData + h, newData + h, align));
    LargeBlockNode* newNode = moved ? reinterpret_cast<LargeBlockNode*>(moved + newData) : node;
    WriteNode(newNode, align);
    {
      Lock::Locker root(&gRoot->rootLock);
      gRoot->TreeInsert(newNode);
    }
    if (!moved) return nullptr;
    footprint_ = footprint_ - oldData + newData;
    used_ = used_ - oldData + newData;
    return moved;
  }

  SysAllocAligned* sysAlloc_;
  HeapLimitHandler* limitHandler_ = nullptr;
  size_t minAlign_;
  size_t limit_;
  FreeBins bins_;
  PageDescriptor pages_;
  size_t footprint_ = 0;
  size_t used_ = 0;
  size_t liveBlocks_ = 0;
  size_t largeCount_ = 0;
};

}  // namespace

namespace DirectHeapEngine {

bool Init(SysAllocAligned* sysAlloc, const HeapDesc& desc) {
  if (GlobalHeap) return false;
  const bool builtRoot = gRoot == nullptr;
  if (builtRoot) gRoot = new (gRootStorage) DirectHeapRoot(sysAlloc);
  HeapDesc globalDesc = desc;
  globalDesc.HeapId = 1;
  DirectHeap* global;
  {
    Lock::Locker root(&gRoot->rootLock);
    global = DirectHeap::Build(nullptr, "Global", globalDesc);
  }
  if (!global) {
    if (builtRoot) {
      gRoot->~DirectHeapRoot();
      gRoot = nullptr;
    }
    return false;
  }
  GlobalHeap = global;
  return true;
}

bool Shutdown() {
  const bool noLeaks = DestroyGlobalHeap();
  if (gRoot) {
    gRoot->FreeTables();
    gRoot->~DirectHeapRoot();
    gRoot = nullptr;
  }
  return noLeaks;
}

bool IsRunning() { return gRoot != nullptr; }

unsigned GetDescriptorTableCount() { return gRoot ? gRoot->tableCount : 0; }

}  // namespace DirectHeapEngine

}  // namespace Calyxa
