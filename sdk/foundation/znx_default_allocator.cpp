#include "sdk/foundation/znx_default_allocator.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/virtual_memory.h"

// Doug Lea's allocator design: every chunk starts with two words, the size of the previous chunk
// when that one is free ("prevFoot") and its own size with two flag bits ("head"): PINUSE says the
// previous chunk is in use, CINUSE says this one is. Free chunks carry list links in their user
// area; chunks of 256 bytes and more also carry the links of a bitwise trie keyed on size.
// Footers are off, so an in-use chunk costs one word of overhead.

namespace {

using BinMap = uint32_t;
using BinIndex = uint32_t;

constexpr size_t kWord = sizeof(size_t);
constexpr unsigned kSizeBits = sizeof(size_t) * 8;
constexpr size_t kAlignment = 16;
constexpr size_t kAlignMask = kAlignment - 1;
constexpr size_t kChunkOverhead = kWord;
constexpr size_t kMmapChunkOverhead = 2 * kWord;
constexpr size_t kMmapFootPad = 4 * kWord;
constexpr size_t kMinChunkSize = 32;
constexpr size_t kMaxRequest = (~kMinChunkSize + 1) << 2;           // 2^64 - 128
constexpr size_t kMinRequest = kMinChunkSize - kChunkOverhead - 1;  // 23

constexpr size_t kPinuse = 1;
constexpr size_t kCinuse = 2;
constexpr size_t kInuse = kPinuse | kCinuse;
constexpr size_t kFlagBits = 7;
constexpr size_t kFencepostHead = kInuse | kWord;

constexpr BinIndex kSmallBins = 32;
constexpr BinIndex kTreeBins = 32;
constexpr unsigned kSmallBinShift = 3;
constexpr unsigned kTreeBinShift = 8;
constexpr size_t kMinLargeSize = size_t{1} << kTreeBinShift;
constexpr size_t kMaxSmallSize = kMinLargeSize - 1;
constexpr size_t kMaxSmallRequest = kMaxSmallSize - kAlignMask - kChunkOverhead;  // 232

constexpr size_t kMmapThreshold = 256 * 1024;
constexpr size_t kTrimThreshold = 2 * 1024 * 1024;
constexpr size_t kMaxReleaseCheckRate = 4095;
constexpr uint32_t kSegmentMapped = 1;

// One layout for every chunk, so that no access goes through a second struct type. Small free
// chunks use only the first four fields; the trie fields exist only in chunks of 256 bytes or more.
struct Chunk {
  size_t prevFoot;
  size_t head;
  Chunk* fd;
  Chunk* bk;
  Chunk* child[2];
  Chunk* parent;
  BinIndex index;
};

// Record of one piece of system memory. The newest segment's record lives in the state; each
// older one lives in the tail of its own segment, below the fenceposts.
struct Segment {
  char* base;
  size_t size;
  Segment* next;
  uint32_t flags;
};

constexpr size_t PadRequest(size_t request) {
  return (request + kChunkOverhead + kAlignMask) & ~kAlignMask;
}

// Room kept at the end of every segment for a segment record and the fenceposts after it.
constexpr size_t kTopFootSize = PadRequest(sizeof(Segment)) + kMinChunkSize;
constexpr size_t kSysAllocPadding = kTopFootSize + kAlignment;
static_assert(kTopFootSize == 80 && kSysAllocPadding == 96);
static_assert(kMaxRequest == ~size_t{0} - 127);
static_assert(kMaxSmallRequest == 232);

struct Params {
  size_t magic;
  size_t pageSize;
  size_t granularity;
  size_t mmapThreshold;
  size_t trimThreshold;
};

struct State {
  BinMap smallmap;
  BinMap treemap;
  size_t dvsize;
  size_t topsize;
  char* leastAddr;
  Chunk* dv;
  Chunk* top;
  size_t trimCheck;
  size_t releaseChecks;
  size_t magic;
  Chunk smallbins[kSmallBins];  // list heads: only fd and bk are used
  Chunk* treebins[kTreeBins];
  size_t footprint;
  size_t maxFootprint;
  Segment seg;
};

constinit Params gParams{};
constinit State gm{};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "ZNX SDK: default allocator: %s\n", what);
  std::abort();
}
[[noreturn]] void CorruptionError() { Fail("heap corruption detected"); }
[[noreturn]] void UsageError() { Fail("block not allocated here, or already freed"); }

// ---- chunk arithmetic ----

inline char* ToMem(Chunk* p) { return reinterpret_cast<char*>(p) + 2 * kWord; }
inline Chunk* FromMem(const void* mem) {
  return reinterpret_cast<Chunk*>(const_cast<char*>(static_cast<const char*>(mem)) - 2 * kWord);
}
inline Chunk* Plus(void* p, size_t offset) {
  return reinterpret_cast<Chunk*>(static_cast<char*>(p) + offset);
}
inline Chunk* Minus(void* p, size_t offset) {
  return reinterpret_cast<Chunk*>(static_cast<char*>(p) - offset);
}
inline size_t AlignOffset(const void* a) {
  uintptr_t x = reinterpret_cast<uintptr_t>(a) & kAlignMask;
  return x == 0 ? 0 : kAlignment - x;
}
inline Chunk* AlignAsChunk(char* a) { return Plus(a, AlignOffset(a + 2 * kWord)); }

inline size_t ChunkSize(const Chunk* p) { return p->head & ~kFlagBits; }
inline bool Pinuse(const Chunk* p) { return (p->head & kPinuse) != 0; }
inline bool Cinuse(const Chunk* p) { return (p->head & kCinuse) != 0; }
inline bool IsInuse(const Chunk* p) { return (p->head & kInuse) != kPinuse; }
inline bool IsMmapped(const Chunk* p) { return (p->head & kInuse) == 0; }
inline void ClearPinuse(Chunk* p) { p->head &= ~kPinuse; }
inline size_t OverheadFor(const Chunk* p) {
  return IsMmapped(p) ? kMmapChunkOverhead : kChunkOverhead;
}

inline void SetInuse(Chunk* p, size_t s) {
  p->head = (p->head & kPinuse) | s | kCinuse;
  Plus(p, s)->head |= kPinuse;
}
inline void SetInuseAndPinuse(Chunk* p, size_t s) {
  p->head = s | kPinuse | kCinuse;
  Plus(p, s)->head |= kPinuse;
}
inline void SetSizeAndPinuseOfInuseChunk(Chunk* p, size_t s) { p->head = s | kPinuse | kCinuse; }
inline void SetSizeAndPinuseOfFreeChunk(Chunk* p, size_t s) {
  p->head = s | kPinuse;
  Plus(p, s)->prevFoot = s;
}
inline void SetFreeWithPinuse(Chunk* p, size_t s, Chunk* next) {
  ClearPinuse(next);
  SetSizeAndPinuseOfFreeChunk(p, s);
}

inline size_t RequestToSize(size_t request) {
  return request < kMinRequest ? kMinChunkSize : PadRequest(request);
}
inline size_t GranularityAlign(size_t s) {
  return (s + gParams.granularity - 1) & ~(gParams.granularity - 1);
}

// ---- checks that guard every structural write ----

inline bool OkAddress(const void* a) { return static_cast<const char*>(a) >= gm.leastAddr; }
inline bool OkNext(const Chunk* p, const Chunk* n) {
  return reinterpret_cast<const char*>(p) < reinterpret_cast<const char*>(n);
}

// ---- bins ----

inline bool IsSmall(size_t s) { return (s >> kSmallBinShift) < kSmallBins; }
inline BinIndex SmallIndex(size_t s) { return static_cast<BinIndex>(s >> kSmallBinShift); }
inline size_t SmallIndexToSize(BinIndex i) { return size_t{i} << kSmallBinShift; }
inline Chunk* SmallBinAt(BinIndex i) { return &gm.smallbins[i]; }
inline Chunk** TreeBinAt(BinIndex i) { return &gm.treebins[i]; }

inline BinMap IndexToBit(BinIndex i) { return BinMap{1} << i; }
inline BinMap LeastBit(BinMap x) { return x & (~x + 1); }
inline BinMap LeftBits(BinMap x) { return (x << 1) | (~(x << 1) + 1); }
inline BinIndex BitToIndex(BinMap x) { return static_cast<BinIndex>(__builtin_ctz(x)); }

inline void MarkSmallmap(BinIndex i) { gm.smallmap |= IndexToBit(i); }
inline void ClearSmallmap(BinIndex i) { gm.smallmap &= ~IndexToBit(i); }
inline bool SmallmapIsMarked(BinIndex i) { return (gm.smallmap & IndexToBit(i)) != 0; }
inline void MarkTreemap(BinIndex i) { gm.treemap |= IndexToBit(i); }
inline void ClearTreemap(BinIndex i) { gm.treemap &= ~IndexToBit(i); }
inline bool TreemapIsMarked(BinIndex i) { return (gm.treemap & IndexToBit(i)) != 0; }

// Tree bins split each power of two of sizes in halves: bin 2k holds [2^(k+8), 1.5 * 2^(k+8)),
// bin 2k+1 the rest up to 2^(k+9); the last bin holds everything from 2^24 up.
BinIndex TreeIndex(size_t s) {
  size_t x = s >> kTreeBinShift;
  if (x == 0) return 0;
  if (x > 0xFFFF) return kTreeBins - 1;
  unsigned k = static_cast<unsigned>(kSizeBits - 1 - __builtin_clzl(x));
  return static_cast<BinIndex>((k << 1) + ((s >> (k + (kTreeBinShift - 1))) & 1));
}

// Shift that brings the first size bit below the bin's own range to the top of the word, from
// where the trie walks down one bit per level.
inline unsigned LeftShiftForTreeIndex(BinIndex i) {
  return i == kTreeBins - 1 ? 0 : (kSizeBits - 1) - ((i >> 1) + kTreeBinShift - 2);
}

inline size_t MinSizeForTreeIndex(BinIndex i) {
  return (size_t{1} << ((i >> 1) + kTreeBinShift)) |
         (size_t{i & 1} << ((i >> 1) + kTreeBinShift - 1));
}

inline Chunk* LeftmostChild(Chunk* t) { return t->child[0] ? t->child[0] : t->child[1]; }

void InsertSmallChunk(Chunk* p, size_t s) {
  BinIndex i = SmallIndex(s);
  Chunk* b = SmallBinAt(i);
  Chunk* f = b;
  if (!SmallmapIsMarked(i)) {
    MarkSmallmap(i);
  } else if (OkAddress(b->fd)) {
    f = b->fd;
  } else {
    CorruptionError();
  }
  b->fd = p;
  f->bk = p;
  p->fd = f;
  p->bk = b;
}

void UnlinkSmallChunk(Chunk* p, size_t s) {
  Chunk* f = p->fd;
  Chunk* b = p->bk;
  BinIndex i = SmallIndex(s);
  Chunk* bin = SmallBinAt(i);
  if (p == b || p == f) CorruptionError();
  if (!(f == bin || (OkAddress(f) && f->bk == p))) CorruptionError();
  if (b == f) {
    ClearSmallmap(i);
  } else if (b == bin || (OkAddress(b) && b->fd == p)) {
    f->bk = b;
    b->fd = f;
  } else {
    CorruptionError();
  }
}

void UnlinkFirstSmallChunk(Chunk* b, Chunk* p, BinIndex i) {
  Chunk* f = p->fd;
  if (b == f) {
    ClearSmallmap(i);
  } else if (OkAddress(f) && f->bk == p) {
    f->bk = b;
    b->fd = f;
  } else {
    CorruptionError();
  }
}

void InsertLargeChunk(Chunk* x, size_t s) {
  BinIndex i = TreeIndex(s);
  Chunk** h = TreeBinAt(i);
  x->index = i;
  x->child[0] = x->child[1] = nullptr;
  if (!TreemapIsMarked(i)) {
    MarkTreemap(i);
    *h = x;
    // A root's parent points at its bin slot; it is compared, never followed.
    x->parent = reinterpret_cast<Chunk*>(h);
    x->fd = x->bk = x;
    return;
  }
  Chunk* t = *h;
  size_t k = s << LeftShiftForTreeIndex(i);
  for (;;) {
    if (ChunkSize(t) != s) {
      Chunk** c = &t->child[(k >> (kSizeBits - 1)) & 1];
      k <<= 1;
      if (*c) {
        t = *c;
      } else if (OkAddress(c)) {
        *c = x;
        x->parent = t;
        x->fd = x->bk = x;
        return;
      } else {
        CorruptionError();
      }
    } else {
      // Same size: join the ring of the node already in the trie.
      Chunk* f = t->fd;
      if (!(OkAddress(t) && OkAddress(f))) CorruptionError();
      t->fd = f->bk = x;
      x->fd = f;
      x->bk = t;
      x->parent = nullptr;
      return;
    }
  }
}

void UnlinkLargeChunk(Chunk* x) {
  Chunk* xp = x->parent;
  Chunk* r;
  if (x->bk != x) {
    Chunk* f = x->fd;
    r = x->bk;
    if (!(OkAddress(f) && f->bk == x && r->fd == x)) CorruptionError();
    f->bk = r;
    r->fd = f;
  } else {
    Chunk** rp;
    if ((r = *(rp = &x->child[1])) != nullptr || (r = *(rp = &x->child[0])) != nullptr) {
      // Replace x by its rightmost leaf.
      Chunk** cp;
      while (*(cp = &r->child[1]) != nullptr || *(cp = &r->child[0]) != nullptr) {
        r = *(rp = cp);
      }
      if (!OkAddress(rp)) CorruptionError();
      *rp = nullptr;
    }
  }
  if (xp == nullptr) return;  // x was a ring member, not a trie node
  Chunk** h = TreeBinAt(x->index);
  if (x == *h) {
    if ((*h = r) == nullptr) ClearTreemap(x->index);
  } else if (OkAddress(xp)) {
    if (xp->child[0] == x) {
      xp->child[0] = r;
    } else {
      xp->child[1] = r;
    }
  } else {
    CorruptionError();
  }
  if (r == nullptr) return;
  if (!OkAddress(r)) CorruptionError();
  r->parent = xp;
  if (Chunk* c0 = x->child[0]) {
    if (!OkAddress(c0)) CorruptionError();
    r->child[0] = c0;
    c0->parent = r;
  }
  if (Chunk* c1 = x->child[1]) {
    if (!OkAddress(c1)) CorruptionError();
    r->child[1] = c1;
    c1->parent = r;
  }
}

inline void InsertChunk(Chunk* p, size_t s) {
  if (IsSmall(s)) {
    InsertSmallChunk(p, s);
  } else {
    InsertLargeChunk(p, s);
  }
}

inline void UnlinkChunk(Chunk* p, size_t s) {
  if (IsSmall(s)) {
    UnlinkSmallChunk(p, s);
  } else {
    UnlinkLargeChunk(p);
  }
}

// Makes p the preferred remainder chunk, binning the previous one.
inline void ReplaceDv(Chunk* p, size_t s) {
  if (gm.dvsize != 0) InsertChunk(gm.dv, gm.dvsize);
  gm.dvsize = s;
  gm.dv = p;
}

// ---- segments ----

inline bool SegmentHolds(const Segment* sp, const void* a) {
  const char* c = static_cast<const char*>(a);
  return c >= sp->base && c < sp->base + sp->size;
}

Segment* SegmentHolding(const void* a) {
  for (Segment* sp = &gm.seg; sp; sp = sp->next) {
    if (SegmentHolds(sp, a)) return sp;
  }
  return nullptr;
}

// True when some segment record lies inside ss, which then cannot shrink.
bool HasSegmentLink(const Segment* ss) {
  for (Segment* sp = &gm.seg; sp; sp = sp->next) {
    if (SegmentHolds(ss, sp)) return true;
  }
  return false;
}

inline bool IsInitialized() { return gm.top != nullptr; }

// Gives a span back mapping by mapping. Each mapping must start exactly at the current address,
// be committed and end within the span; the walk stops at the first one that does not, leaving
// the rest mapped.
bool ReleaseSpan(char* address, size_t size) {
  while (size != 0) {
    platform::MemoryRegionInfo info = platform::QueryRegion(address);
    if (info.base != address || info.allocationBase != address || !info.committed ||
        info.regionSize > size) {
      return false;
    }
    if (!platform::ReleaseRegion(address)) return false;
    address += info.regionSize;
    size -= info.regionSize;
  }
  return true;
}

void EnsureInitialization() {
  if (gParams.magic != 0) return;
  size_t pageSize = platform::PageSize();
  size_t granularity = platform::AllocationGranularity();
  if (pageSize == 0 || granularity == 0 || (pageSize & (pageSize - 1)) != 0 ||
      (granularity & (granularity - 1)) != 0) {
    Fail("page size or allocation granularity is not a power of two");
  }
  gParams.pageSize = pageSize;
  gParams.granularity = granularity;
  gParams.mmapThreshold = kMmapThreshold;
  gParams.trimThreshold = kTrimThreshold;
  // Seeded from a millisecond tick count; with footers off the value only marks the space as
  // initialised, so it only has to be non-zero.
  auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count();
  size_t magic = static_cast<size_t>(static_cast<uint32_t>(ticks)) ^ size_t{0x55555555U};
  magic |= 8;
  magic &= ~size_t{7};
  gParams.magic = magic;
}

void InitTop(Chunk* p, size_t psize) {
  size_t offset = AlignOffset(ToMem(p));
  p = Plus(p, offset);
  psize -= offset;
  gm.top = p;
  gm.topsize = psize;
  p->head = psize | kPinuse;
  Plus(p, psize)->head = kTopFootSize;
  gm.trimCheck = gParams.trimThreshold;
}

void InitBins() {
  for (BinIndex i = 0; i < kSmallBins; ++i) {
    Chunk* bin = SmallBinAt(i);
    bin->fd = bin->bk = bin;
  }
}

void AddFootprint(size_t size) {
  gm.footprint += size;
  if (gm.footprint > gm.maxFootprint) gm.maxFootprint = gm.footprint;
}

void* MmapAlloc(size_t nb) {
  size_t mmsize = GranularityAlign(nb + 6 * kWord + kAlignMask);
  if (mmsize <= nb) return nullptr;  // wrapped around
  char* mm = static_cast<char*>(platform::ReserveAndCommit(mmsize));
  if (!mm) return nullptr;
  size_t offset = AlignOffset(mm + 2 * kWord);
  size_t psize = mmsize - offset - kMmapFootPad;
  Chunk* p = Plus(mm, offset);
  p->prevFoot = offset;
  p->head = psize;
  Plus(p, psize)->head = kFencepostHead;
  Plus(p, psize + kWord)->head = 0;
  if (gm.leastAddr == nullptr || mm < gm.leastAddr) gm.leastAddr = mm;
  AddFootprint(mmsize);
  return ToMem(p);
}

// A directly mapped chunk stays put when it is large enough and wastes at most two granules;
// anything else moves (there is no in-place remapping).
Chunk* MmapResize(Chunk* oldp, size_t nb) {
  size_t oldsize = ChunkSize(oldp);
  if (IsSmall(nb)) return nullptr;  // small chunks belong in segment memory
  if (oldsize >= nb + kWord && (oldsize - nb) <= (gParams.granularity << 1)) return oldp;
  return nullptr;
}

// Carves nb bytes at newbase, a mapping that ends where segment memory starting at oldbase
// begins, and merges the remainder with the first chunk of the old memory.
void* PrependAlloc(char* newbase, char* oldbase, size_t nb) {
  Chunk* p = AlignAsChunk(newbase);
  Chunk* oldfirst = AlignAsChunk(oldbase);
  size_t psize = static_cast<size_t>(reinterpret_cast<char*>(oldfirst) -
                                     reinterpret_cast<char*>(p));
  Chunk* q = Plus(p, nb);
  size_t qsize = psize - nb;
  SetSizeAndPinuseOfInuseChunk(p, nb);
  if (oldfirst == gm.top) {
    size_t tsize = gm.topsize += qsize;
    gm.top = q;
    q->head = tsize | kPinuse;
  } else if (oldfirst == gm.dv) {
    size_t dsize = gm.dvsize += qsize;
    gm.dv = q;
    SetSizeAndPinuseOfFreeChunk(q, dsize);
  } else {
    if (!IsInuse(oldfirst)) {
      size_t nsize = ChunkSize(oldfirst);
      UnlinkChunk(oldfirst, nsize);
      oldfirst = Plus(oldfirst, nsize);
      qsize += nsize;
    }
    SetFreeWithPinuse(q, qsize, oldfirst);
    InsertChunk(q, qsize);
  }
  return ToMem(p);
}

// Starts a new segment that joins no existing one: the old top is closed with a segment record
// and fenceposts, its rest is binned, and the new memory becomes the top.
void AddSegment(char* tbase, size_t tsize) {
  char* oldTop = reinterpret_cast<char*>(gm.top);
  Segment* oldsp = SegmentHolding(oldTop);
  if (!oldsp) CorruptionError();
  char* oldEnd = oldsp->base + oldsp->size;
  size_t ssize = PadRequest(sizeof(Segment));
  char* rawsp = oldEnd - (ssize + 4 * kWord + kAlignMask);
  char* asp = rawsp + AlignOffset(rawsp + 2 * kWord);
  char* csp = asp < oldTop + kMinChunkSize ? oldTop : asp;
  Chunk* sp = reinterpret_cast<Chunk*>(csp);
  Segment* ss = reinterpret_cast<Segment*>(ToMem(sp));
  Chunk* p = Plus(sp, ssize);

  InitTop(reinterpret_cast<Chunk*>(tbase), tsize - kTopFootSize);

  SetSizeAndPinuseOfInuseChunk(sp, ssize);
  *ss = gm.seg;
  gm.seg.base = tbase;
  gm.seg.size = tsize;
  gm.seg.flags = kSegmentMapped;
  gm.seg.next = ss;

  for (;;) {
    Chunk* nextp = Plus(p, kWord);
    p->head = kFencepostHead;
    if (reinterpret_cast<char*>(&nextp->head) < oldEnd) {
      p = nextp;
    } else {
      break;
    }
  }

  if (csp != oldTop) {
    Chunk* q = reinterpret_cast<Chunk*>(oldTop);
    size_t psize = static_cast<size_t>(csp - oldTop);
    SetFreeWithPinuse(q, psize, Plus(q, psize));
    InsertChunk(q, psize);
  }
}

// Carves nb bytes off the front of the top chunk, which must be larger.
void* SplitTop(size_t nb) {
  size_t rsize = gm.topsize -= nb;
  Chunk* p = gm.top;
  Chunk* r = gm.top = Plus(p, nb);
  r->head = rsize | kPinuse;
  SetSizeAndPinuseOfInuseChunk(p, nb);
  return ToMem(p);
}

void* SysAlloc(size_t nb) {
  EnsureInitialization();
  if (nb >= gParams.mmapThreshold && gm.topsize != 0) {
    if (void* mem = MmapAlloc(nb)) return mem;
  }
  size_t asize = GranularityAlign(nb + kSysAllocPadding);
  if (asize <= nb) return nullptr;  // wrapped around
  char* tbase = static_cast<char*>(platform::ReserveAndCommit(asize));
  if (!tbase) return nullptr;
  size_t tsize = asize;
  AddFootprint(tsize);

  if (!IsInitialized()) {
    if (gm.leastAddr == nullptr || tbase < gm.leastAddr) gm.leastAddr = tbase;
    gm.seg.base = tbase;
    gm.seg.size = tsize;
    gm.seg.flags = kSegmentMapped;
    gm.seg.next = nullptr;
    gm.magic = gParams.magic;
    gm.releaseChecks = kMaxReleaseCheckRate;
    InitBins();
    InitTop(reinterpret_cast<Chunk*>(tbase), tsize - kTopFootSize);
  } else {
    Segment* sp = &gm.seg;
    while (sp && tbase != sp->base + sp->size) sp = sp->next;
    if (sp && SegmentHolds(sp, gm.top)) {
      // The new mapping continues the segment holding the top: grow both.
      sp->size += tsize;
      InitTop(gm.top, gm.topsize + tsize);
    } else {
      if (tbase < gm.leastAddr) gm.leastAddr = tbase;
      sp = &gm.seg;
      while (sp && sp->base != tbase + tsize) sp = sp->next;
      if (sp) {
        char* oldbase = sp->base;
        sp->base = tbase;
        sp->size += tsize;
        return PrependAlloc(tbase, oldbase, nb);
      }
      AddSegment(tbase, tsize);
    }
  }

  return nb < gm.topsize ? SplitTop(nb) : nullptr;
}

// Unmaps every segment other than the newest that has become one free chunk.
size_t ReleaseUnusedSegments() {
  size_t released = 0;
  size_t nsegs = 0;
  Segment* pred = &gm.seg;
  Segment* sp = pred->next;
  while (sp) {
    char* base = sp->base;
    size_t size = sp->size;
    Segment* next = sp->next;
    ++nsegs;
    Chunk* p = AlignAsChunk(base);
    size_t psize = ChunkSize(p);
    if (!IsInuse(p) && reinterpret_cast<char*>(p) + psize >= base + size - kTopFootSize) {
      if (p == gm.dv) {
        gm.dv = nullptr;
        gm.dvsize = 0;
      } else {
        UnlinkLargeChunk(p);
      }
      if (ReleaseSpan(base, size)) {
        released += size;
        gm.footprint -= size;
        sp = pred;  // the record went away with its segment
        sp->next = next;
      } else {
        InsertLargeChunk(p, psize);
      }
    }
    pred = sp;
    sp = next;
  }
  gm.releaseChecks = nsegs > kMaxReleaseCheckRate ? nsegs : kMaxReleaseCheckRate;
  return released;
}

bool SysTrim(size_t pad) {
  size_t released = 0;
  EnsureInitialization();
  if (pad >= kMaxRequest || !IsInitialized()) return false;
  pad += kTopFootSize;
  if (gm.topsize > pad) {
    // Whole granules only, keeping at least one.
    size_t unit = gParams.granularity;
    size_t extra = ((gm.topsize - pad + (unit - 1)) / unit - 1) * unit;
    Segment* sp = SegmentHolding(gm.top);
    if (!sp) CorruptionError();
    if (extra != 0 && sp->size >= extra && !HasSegmentLink(sp)) {
      size_t newsize = sp->size - extra;
      if (ReleaseSpan(sp->base + newsize, extra)) released = extra;
    }
    if (released != 0) {
      sp->size -= released;
      gm.footprint -= released;
      InitTop(gm.top, gm.topsize - released);
    }
  }
  released += ReleaseUnusedSegments();
  // Nothing to give back: do not try again until the top changes.
  if (released == 0 && gm.topsize > gm.trimCheck) gm.trimCheck = ~size_t{0};
  return released != 0;
}

// Takes tree chunk v for a request of nb bytes, splitting off a remainder of rsize bytes when
// it can stand as a chunk: binned, or made the preferred remainder chunk when asked.
void* TakeTreeChunk(Chunk* v, size_t nb, size_t rsize, bool remainderToDv) {
  if (!OkAddress(v)) CorruptionError();
  Chunk* r = Plus(v, nb);
  if (!OkNext(v, r)) CorruptionError();
  UnlinkLargeChunk(v);
  if (rsize < kMinChunkSize) {
    SetInuseAndPinuse(v, rsize + nb);
  } else {
    SetSizeAndPinuseOfInuseChunk(v, nb);
    SetSizeAndPinuseOfFreeChunk(r, rsize);
    if (remainderToDv) {
      ReplaceDv(r, rsize);
    } else {
      InsertChunk(r, rsize);
    }
  }
  return ToMem(v);
}

void* TmallocLarge(size_t nb) {
  Chunk* v = nullptr;
  size_t rsize = ~nb + 1;  // the best remainder so far; "infinite" to start
  BinIndex idx = TreeIndex(nb);
  Chunk* t = *TreeBinAt(idx);
  if (t) {
    // Walk the trie along nb's bits, remembering the deepest right subtree not taken.
    size_t sizebits = nb << LeftShiftForTreeIndex(idx);
    Chunk* rst = nullptr;
    for (;;) {
      size_t trem = ChunkSize(t) - nb;
      if (trem < rsize) {
        v = t;
        if ((rsize = trem) == 0) break;
      }
      Chunk* rt = t->child[1];
      t = t->child[(sizebits >> (kSizeBits - 1)) & 1];
      if (rt && rt != t) rst = rt;
      if (!t) {
        t = rst;
        break;
      }
      sizebits <<= 1;
    }
  }
  if (!t && !v) {
    BinMap leftbits = LeftBits(IndexToBit(idx)) & gm.treemap;
    if (leftbits) t = *TreeBinAt(BitToIndex(LeastBit(leftbits)));
  }
  while (t) {
    size_t trem = ChunkSize(t) - nb;
    if (trem < rsize) {
      rsize = trem;
      v = t;
    }
    t = LeftmostChild(t);
  }
  // Leave it to the preferred remainder chunk when that fits better.
  if (!v || rsize >= gm.dvsize - nb) return nullptr;
  return TakeTreeChunk(v, nb, rsize, false);
}

void* TmallocSmall(size_t nb) {
  BinIndex i = BitToIndex(LeastBit(gm.treemap));
  Chunk* v = *TreeBinAt(i);
  Chunk* t = v;
  size_t rsize = ChunkSize(t) - nb;
  while ((t = LeftmostChild(t)) != nullptr) {
    size_t trem = ChunkSize(t) - nb;
    if (trem < rsize) {
      rsize = trem;
      v = t;
    }
  }
  return TakeTreeChunk(v, nb, rsize, true);
}

void* InternalMalloc(size_t bytes) {
  size_t nb;
  if (bytes <= kMaxSmallRequest) {
    nb = RequestToSize(bytes);
    BinIndex idx = SmallIndex(nb);
    BinMap smallbits = gm.smallmap >> idx;
    if ((smallbits & 0x3U) != 0) {
      // Exact fit, or the next bin up, whose chunks are too small to split.
      idx += ~smallbits & 1;
      Chunk* b = SmallBinAt(idx);
      Chunk* p = b->fd;
      UnlinkFirstSmallChunk(b, p, idx);
      SetInuseAndPinuse(p, SmallIndexToSize(idx));
      return ToMem(p);
    }
    if (nb > gm.dvsize) {
      if (smallbits != 0) {
        // Split the first chunk of the next non-empty small bin; its rest becomes the dv.
        BinMap leftbits = (smallbits << idx) & LeftBits(IndexToBit(idx));
        BinIndex i = BitToIndex(LeastBit(leftbits));
        Chunk* b = SmallBinAt(i);
        Chunk* p = b->fd;
        UnlinkFirstSmallChunk(b, p, i);
        size_t rsize = SmallIndexToSize(i) - nb;
        if (rsize < kMinChunkSize) {
          SetInuseAndPinuse(p, SmallIndexToSize(i));
        } else {
          SetSizeAndPinuseOfInuseChunk(p, nb);
          Chunk* r = Plus(p, nb);
          SetSizeAndPinuseOfFreeChunk(r, rsize);
          ReplaceDv(r, rsize);
        }
        return ToMem(p);
      }
      if (gm.treemap != 0) {
        if (void* mem = TmallocSmall(nb)) return mem;
      }
    }
  } else if (bytes >= kMaxRequest) {
    return nullptr;
  } else {
    nb = PadRequest(bytes);
    if (gm.treemap != 0) {
      if (void* mem = TmallocLarge(nb)) return mem;
    }
  }

  if (nb <= gm.dvsize) {
    size_t rsize = gm.dvsize - nb;
    Chunk* p = gm.dv;
    if (rsize >= kMinChunkSize) {
      Chunk* r = gm.dv = Plus(p, nb);
      gm.dvsize = rsize;
      SetSizeAndPinuseOfFreeChunk(r, rsize);
      SetSizeAndPinuseOfInuseChunk(p, nb);
    } else {
      size_t dvs = gm.dvsize;
      gm.dvsize = 0;
      gm.dv = nullptr;
      SetInuseAndPinuse(p, dvs);
    }
    return ToMem(p);
  }
  return nb < gm.topsize ? SplitTop(nb) : SysAlloc(nb);
}

// Rejects, before anything is written, a chunk this space cannot have handed out.
void CheckOwnedInuse(Chunk* p) {
  if (!OkAddress(p) || !IsInuse(p)) UsageError();
  size_t psize = ChunkSize(p);
  if (IsMmapped(p)) {
    char* base = reinterpret_cast<char*>(p) - p->prevFoot;
    platform::MemoryRegionInfo info = platform::QueryRegion(base);
    if (info.allocationBase != base || !info.committed ||
        info.regionSize != p->prevFoot + psize + kMmapFootPad) {
      UsageError();
    }
    return;
  }
  Segment* sp = SegmentHolding(p);
  if (!sp) UsageError();
  size_t room = static_cast<size_t>(sp->base + sp->size - reinterpret_cast<char*>(p));
  if (psize < kMinChunkSize || psize >= room || (psize & kAlignMask) != 0) UsageError();
  Chunk* next = Plus(p, psize);
  if (!Pinuse(next)) UsageError();
}

// Returns a free chunk to the space, merging it with free neighbours. When fromFree is set the
// call counts towards the periodic release of empty segments and may trim the top.
void DisposeChunk(Chunk* p, size_t psize, bool fromFree) {
  Chunk* next = Plus(p, psize);
  if (!Pinuse(p)) {
    size_t prevsize = p->prevFoot;
    if (IsMmapped(p)) {
      psize += prevsize + kMmapFootPad;
      if (ReleaseSpan(reinterpret_cast<char*>(p) - prevsize, psize)) gm.footprint -= psize;
      return;
    }
    Chunk* prev = Minus(p, prevsize);
    psize += prevsize;
    p = prev;
    if (!OkAddress(prev)) CorruptionError();
    if (p != gm.dv) {
      UnlinkChunk(p, prevsize);
    } else if ((next->head & kInuse) == kInuse) {
      gm.dvsize = psize;
      SetFreeWithPinuse(p, psize, next);
      return;
    }
  }
  if (!(OkNext(p, next) && Pinuse(next))) UsageError();
  if (!Cinuse(next)) {
    if (next == gm.top) {
      size_t tsize = gm.topsize += psize;
      gm.top = p;
      p->head = tsize | kPinuse;
      if (p == gm.dv) {
        gm.dv = nullptr;
        gm.dvsize = 0;
      }
      if (fromFree && tsize > gm.trimCheck) SysTrim(0);
      return;
    }
    if (next == gm.dv) {
      size_t dsize = gm.dvsize += psize;
      gm.dv = p;
      SetSizeAndPinuseOfFreeChunk(p, dsize);
      return;
    }
    size_t nsize = ChunkSize(next);
    psize += nsize;
    UnlinkChunk(next, nsize);
    SetSizeAndPinuseOfFreeChunk(p, psize);
    if (p == gm.dv) {
      gm.dvsize = psize;
      return;
    }
  } else {
    SetFreeWithPinuse(p, psize, next);
  }
  if (IsSmall(psize)) {
    InsertSmallChunk(p, psize);
  } else {
    InsertLargeChunk(p, psize);
    if (fromFree && --gm.releaseChecks == 0) ReleaseUnusedSegments();
  }
}

Chunk* TryReallocChunk(Chunk* p, size_t nb) {
  size_t oldsize = ChunkSize(p);
  Chunk* next = Plus(p, oldsize);
  if (IsMmapped(p)) return MmapResize(p, nb);
  if (oldsize >= nb) {
    size_t rsize = oldsize - nb;
    if (rsize >= kMinChunkSize) {
      Chunk* r = Plus(p, nb);
      SetInuse(p, nb);
      SetInuse(r, rsize);
      DisposeChunk(r, rsize, false);
    }
    return p;
  }
  if (next == gm.top) {
    if (oldsize + gm.topsize <= nb) return nullptr;
    size_t newtopsize = oldsize + gm.topsize - nb;
    Chunk* newtop = Plus(p, nb);
    SetInuse(p, nb);
    newtop->head = newtopsize | kPinuse;
    gm.top = newtop;
    gm.topsize = newtopsize;
    return p;
  }
  if (next == gm.dv) {
    size_t dvs = gm.dvsize;
    if (oldsize + dvs < nb) return nullptr;
    size_t dsize = oldsize + dvs - nb;
    if (dsize >= kMinChunkSize) {
      Chunk* r = Plus(p, nb);
      Chunk* n = Plus(r, dsize);
      SetInuse(p, nb);
      SetSizeAndPinuseOfFreeChunk(r, dsize);
      ClearPinuse(n);
      gm.dvsize = dsize;
      gm.dv = r;
    } else {
      SetInuse(p, oldsize + dvs);
      gm.dvsize = 0;
      gm.dv = nullptr;
    }
    return p;
  }
  if (!Cinuse(next)) {
    size_t nextsize = ChunkSize(next);
    if (oldsize + nextsize < nb) return nullptr;
    size_t rsize = oldsize + nextsize - nb;
    UnlinkChunk(next, nextsize);
    if (rsize < kMinChunkSize) {
      SetInuse(p, oldsize + nextsize);
    } else {
      Chunk* r = Plus(p, nb);
      SetInuse(p, nb);
      SetInuse(r, rsize);
      DisposeChunk(r, rsize, false);
    }
    return p;
  }
  return nullptr;
}

// ---- consistency walk ----

bool SmallBinHolds(Chunk* x, size_t size) {
  BinIndex i = SmallIndex(size);
  if (!SmallmapIsMarked(i)) return false;
  Chunk* b = SmallBinAt(i);
  for (Chunk* p = b->fd; p != b; p = p->fd) {
    if (p == x) return true;
  }
  return false;
}

bool TreeHolds(Chunk* x, size_t size) {
  BinIndex i = TreeIndex(size);
  if (!TreemapIsMarked(i)) return false;
  Chunk* t = *TreeBinAt(i);
  size_t sizebits = size << LeftShiftForTreeIndex(i);
  while (t && ChunkSize(t) != size) {
    t = t->child[(sizebits >> (kSizeBits - 1)) & 1];
    sizebits <<= 1;
  }
  if (!t) return false;
  Chunk* u = t;
  do {
    if (u == x) return true;
    u = u->fd;
  } while (u != t);
  return false;
}

// Checks one trie and returns its chunk count, or -1 on a fault.
long CheckTree(Chunk* t, BinIndex index, Chunk* parent) {
  long count = 0;
  size_t size = ChunkSize(t);
  if (size < MinSizeForTreeIndex(index) || TreeIndex(size) != index || t->parent != parent) {
    return -1;
  }
  Chunk* u = t;
  do {
    if (IsInuse(u) || ChunkSize(u) != size || u->fd->bk != u || u->bk->fd != u) return -1;
    if (u != t && u->parent != nullptr) return -1;
    ++count;
    u = u->fd;
  } while (u != t);
  for (Chunk* c : t->child) {
    if (!c) continue;
    long sub = CheckTree(c, index, t);
    if (sub < 0) return -1;
    count += sub;
  }
  return count;
}

}  // namespace

void* ZnxDefaultMalloc(size_t size) { return InternalMalloc(size); }

void* ZnxDefaultCalloc(size_t count, size_t size) {
  size_t request = 0;
  if (count != 0) {
    request = count * size;
    // Only operands wider than 16 bits can overflow; then the division tells.
    if (((count | size) & ~size_t{0xFFFF}) != 0 && request / count != size) {
      request = ~size_t{0};  // fails downstream
    }
  }
  void* mem = InternalMalloc(request);
  if (mem && !IsMmapped(FromMem(mem))) std::memset(mem, 0, request);
  return mem;
}

void* ZnxDefaultRealloc(void* block, size_t size) {
  if (!block) return InternalMalloc(size);
  if (size >= kMaxRequest) return nullptr;
  size_t nb = RequestToSize(size);
  Chunk* oldp = FromMem(block);
  CheckOwnedInuse(oldp);
  if (Chunk* newp = TryReallocChunk(oldp, nb)) return ToMem(newp);
  void* mem = InternalMalloc(size);
  if (mem) {
    size_t usable = ChunkSize(oldp) - OverheadFor(oldp);
    std::memcpy(mem, block, usable < size ? usable : size);
    ZnxDefaultFree(block);
  }
  return mem;
}

void ZnxDefaultFree(void* block) {
  if (!block) return;
  Chunk* p = FromMem(block);
  CheckOwnedInuse(p);
  DisposeChunk(p, ChunkSize(p), true);
}

size_t ZnxDefaultUsableSize(const void* block) {
  if (!block) return 0;
  Chunk* p = FromMem(block);
  return IsInuse(p) ? ChunkSize(p) - OverheadFor(p) : 0;
}

bool ZnxDefaultIsMappedBlock(const void* block) { return block && IsMmapped(FromMem(block)); }

size_t ZnxDefaultAllocatorFootprint() { return gm.footprint; }

bool ZnxDefaultAllocatorIsConsistent() {
  if (!IsInitialized()) return gm.smallmap == 0 && gm.treemap == 0 && gm.dvsize == 0;
  // Bins: every listed chunk is free, of the bin's size, and properly linked.
  long binned = 0;
  for (BinIndex i = 0; i < kSmallBins; ++i) {
    Chunk* b = SmallBinAt(i);
    bool empty = !SmallmapIsMarked(i);
    if (empty) continue;
    if (b->fd == b) return false;
    for (Chunk* p = b->fd; p != b; p = p->fd) {
      if (IsInuse(p) || ChunkSize(p) != SmallIndexToSize(i) || p->fd->bk != p) return false;
      if (p == gm.dv || p == gm.top) return false;
      ++binned;
    }
  }
  for (BinIndex i = 0; i < kTreeBins; ++i) {
    Chunk* t = *TreeBinAt(i);
    if ((t != nullptr) != TreemapIsMarked(i)) return false;
    if (!t) continue;
    long n = CheckTree(t, i, reinterpret_cast<Chunk*>(TreeBinAt(i)));
    if (n < 0) return false;
    binned += n;
  }
  // Segments: walk every chunk; free chunks never touch, and each is binned, the dv or the top.
  long walkedFree = 0;
  bool sawTop = false, sawDv = gm.dv == nullptr;
  for (Segment* sp = &gm.seg; sp; sp = sp->next) {
    Chunk* q = AlignAsChunk(sp->base);
    bool prevFree = false;
    size_t prevSize = 0;
    while (SegmentHolds(sp, q) && q->head != kFencepostHead) {
      size_t size = ChunkSize(q);
      if (size < kMinChunkSize && q != gm.top) return false;
      if ((size & kAlignMask) != 0) return false;
      if (Pinuse(q) == prevFree) return false;
      if (prevFree && q->prevFoot != prevSize) return false;
      if (q == gm.top) {
        if (size != gm.topsize || IsInuse(q)) return false;
        sawTop = true;
        break;
      }
      if (!IsInuse(q)) {
        if (prevFree) return false;
        if (q == gm.dv) {
          if (size != gm.dvsize) return false;
          sawDv = true;
        } else if (IsSmall(size) ? !SmallBinHolds(q, size) : !TreeHolds(q, size)) {
          return false;
        } else {
          ++walkedFree;
        }
      } else if (IsMmapped(q)) {
        return false;
      }
      prevFree = !IsInuse(q);
      prevSize = size;
      q = Plus(q, size);
    }
  }
  return sawTop && sawDv && walkedFree == binned;
}
