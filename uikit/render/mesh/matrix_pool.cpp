/*
 * Keeps matrices, colour transforms, texture matrices and user data as variable-sized records in
 * 16-byte blocks on data pages, reached through handles that point at slots on separate handle
 * pages. Each record's back link names its slot, so compaction can slide live records down,
 * rewrite the slot and leave every handle on it valid. When a handle's reference count reaches
 * zero, its record turns into garbage and its slot is freed. Records are bump-allocated from the
 * current page; once garbage grows large enough, EnsureSpace compacts before adding a page, and an
 * emptied page is kept as the one spare. Setters that need a part the record lacks move it to a
 * larger layout through Relayout.
 */
#include "uikit/render/mesh/matrix_pool.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace Calyxa::Render {

MatrixNullRecord g_MatrixNull = {&g_MatrixNull.Header, {&g_MatrixNull.Slot, 0, 0, 3, 0}, {}};

namespace {

// Where each part starts, in blocks after the header, by the record's part bits: colour
// transform, texture matrix 0, texture matrix 1, user data, main matrix. Absent parts read 0.
constexpr uint8_t kPartStart[16][5] = {
    {0, 0, 0, 0, 0},  {0, 0, 0, 0, 2},  {0, 0, 0, 0, 2},  {0, 2, 0, 0, 4},
    {0, 0, 0, 0, 2},  {0, 0, 2, 0, 4},  {0, 0, 2, 0, 4},  {0, 2, 4, 0, 6},
    {0, 0, 0, 0, 4},  {0, 0, 0, 2, 6},  {0, 0, 0, 2, 6},  {0, 2, 0, 4, 8},
    {0, 0, 0, 2, 6},  {0, 0, 2, 4, 8},  {0, 0, 2, 4, 8},  {0, 2, 4, 6, 10},
};

// The first four values are also the bit positions of the parts' flags, which Relayout relies on
// when it tests 1u << part.
enum Part : unsigned { Part_Cxform = 0, Part_TextureMatrix0 = 1, Part_TextureMatrix1 = 2, Part_UserData = 3, Part_Main = 4 };

// Identity values written into parts a layout gains, and returned by GetTextureMatrix for a
// texture matrix the record lacks.
constexpr float kIdentity2x4[8] = {1, 0, 0, 0, 0, 1, 0, 0};
constexpr float kIdentity3x4[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
constexpr float kIdentityCxform[8] = {1, 1, 1, 1, 0, 0, 0, 0};

// Compaction leaves pages alone whose dead and free bytes together are no more than this.
constexpr unsigned kCompactMinBytes = 203;
// A page that gained this much room ends a compaction run.
constexpr unsigned kCompactGainBytes = 1016;

// Two rows of four floats for 2D, three for 3D: 8 floats fill the 2 blocks and 12 floats the 3
// blocks that PayloadBytes reserves for the main matrix.
size_t MainFloats(uint8_t flags) { return (flags & MatrixElement::Has_3D) ? 12 : 8; }

}  // namespace

unsigned MatrixElement::PartStart(uint8_t flags, unsigned part) { return kPartStart[flags & PartMask][part]; }

size_t MatrixElement::PayloadBytes(uint8_t flags) {
  // The main matrix is the last part, so the payload ends 2 or 3 blocks after its start: a 3D
  // record with only a colour transform (flags & PartMask = 1) starts its main matrix at block 2
  // and needs (2 + 3) * 16 = 80 bytes.
  return (size_t(kPartStart[flags & PartMask][Part_Main]) + ((flags & Has_3D) ? 3 : 2)) * 16;
}

struct MatrixPool::DataPage : PageLinks {
  MatrixPool* pool;
  uint16_t freeBytes;
  uint16_t garbageBytes;

  // Records begin 32 bytes into the page, after this header (the constructor checks this), and
  // grow upward, so the free room is always the tail that UsedEnd marks.
  char* Start() { return reinterpret_cast<char*>(this) + kPageBytes - kPageUsable; }
  char* End() { return Start() + kPageUsable; }
  char* UsedEnd() { return End() - freeBytes; }
};

// Masking a slot's address with kHandlePageAlign - 1 finds its page, so handle pages must be
// allocated at that alignment, as AllocSlot does.
struct MatrixPool::HandlePage : PageLinks {
  uint32_t usedCount;
  // A free slot holds the address of the next free slot (as a record pointer); null ends the
  // list.
  MatrixElement** freeHead;
  HandleAllocator* owner;
  MatrixElement* slots[kSlotsPerHandlePage];
};

namespace {

// Lists are circular around a sentinel whose links point at itself when empty; linking before the
// sentinel appends, linking after it prepends.
template <typename L>
void LinkBefore(L* at, L* n) {
  n->next = at;
  n->prev = at->prev;
  at->prev->next = n;
  at->prev = n;
}

template <typename L>
void LinkAfter(L* at, L* n) {
  n->prev = at;
  n->next = at->next;
  at->next->prev = n;
  at->next = n;
}

template <typename L>
void Unlink(L* n) {
  n->prev->next = n->next;
  n->next->prev = n->prev;
  n->prev = n->next = nullptr;
}

}  // namespace

// Pool

MatrixPool::MatrixPool(MemoryHeap* heap) : heap_(heap) {
  static_assert(sizeof(HandlePage) == kHandlePageBytes, "handle pages hold 249 slots in 2032 bytes");
  static_assert(sizeof(DataPage) <= kPageBytes - kPageUsable && kPageBytes - kPageUsable == 32,
                "a data page's header fits before its records, which start 16-aligned");
  handles_.heap = heap;
  handles_.pool = this;
  // Self-linked sentinels stand for empty lists.
  handles_.full.prev = handles_.full.next = &handles_.full;
  handles_.open.prev = handles_.open.next = &handles_.open;
  pages_.prev = pages_.next = &pages_;
}

MatrixPool::~MatrixPool() {
  while (IsPage(pages_.next)) ReleasePage(static_cast<DataPage*>(pages_.next));
  if (spare_) GlobalHeap->Free(spare_);
}

size_t MatrixPool::GetHandlePageCount() const {
  size_t n = 0;
  for (const PageLinks* p = handles_.full.next; p != &handles_.full; p = p->next) ++n;
  for (const PageLinks* p = handles_.open.next; p != &handles_.open; p = p->next) ++n;
  return n;
}

// Slots come from the first open page; a page whose free list runs out moves to the full list, so
// the open list only holds pages with a free slot. Returns null when a new page can't be
// allocated.
MatrixElement** MatrixPool::AllocSlot() {
  if (handles_.open.next == &handles_.open) {
    auto* page = static_cast<HandlePage*>(heap_->Alloc(kHandlePageBytes, kHandlePageAlign, nullptr));
    if (!page) return nullptr;
    page->usedCount = 0;
    page->owner = &handles_;
    // Threaded from the last slot down, so that slots go out in ascending address order.
    MatrixElement** next = nullptr;
    for (unsigned i = kSlotsPerHandlePage; i-- > 0;) {
      page->slots[i] = reinterpret_cast<MatrixElement*>(next);
      next = &page->slots[i];
    }
    page->freeHead = next;
    LinkBefore<PageLinks>(&handles_.open, page);
  }
  auto* page = static_cast<HandlePage*>(handles_.open.next);
  MatrixElement** slot = page->freeHead;
  page->freeHead = reinterpret_cast<MatrixElement**>(*slot);
  ++page->usedCount;
  if (!page->freeHead) {
    Unlink<PageLinks>(page);
    LinkBefore<PageLinks>(&handles_.full, page);
  }
  return slot;
}

// Static: the page is found from the slot's own address, and its lists through the page's owner.
void MatrixPool::FreeSlot(MatrixElement** slot) {
  auto* page = reinterpret_cast<HandlePage*>(reinterpret_cast<uintptr_t>(slot) & ~uintptr_t(kHandlePageAlign - 1));
  if (!page->freeHead) {
    // A full page serves the next allocation again.
    Unlink<PageLinks>(page);
    LinkAfter<PageLinks>(&page->owner->open, page);
  }
  *slot = reinterpret_cast<MatrixElement*>(page->freeHead);
  page->freeHead = slot;
  // An emptied handle page goes straight back to the heap; no spare is kept for handle pages.
  if (--page->usedCount == 0) {
    Unlink<PageLinks>(page);
    GlobalHeap->Free(page);
  }
}

MatrixElement* MatrixPool::AllocElement(MatrixElement** slot, uint8_t flags) {
  // The size includes the header. Size stores it in 8 bits of 16-byte blocks, and PageOffset
  // stores the distance back to the page start as a negative 16-bit value, which MakeGarbage adds
  // to the record's address.
  const size_t needed = MatrixElement::PayloadBytes(flags) + sizeof(MatrixElement);
  if (!(current_ && current_->freeBytes >= needed) && !EnsureSpace(needed)) return nullptr;
  char* at = current_->UsedEnd();
  auto* e = reinterpret_cast<MatrixElement*>(at);
  e->BackLink = slot;
  e->RefCount = 1;
  e->PageOffset = int16_t(-(at - reinterpret_cast<char*>(current_)));
  e->Size = uint8_t(needed / 16);
  e->Flags = flags;
  current_->freeBytes = uint16_t(current_->freeBytes - needed);
  return e;
}

bool MatrixPool::EnsureSpace(size_t needed) {
  // The last page may still have room when current_ points elsewhere, for instance after a
  // compaction left an earlier page current.
  if (IsPage(pages_.prev) && pages_.prev != current_) {
    current_ = static_cast<DataPage*>(pages_.prev);
    if (current_->freeBytes >= needed) return true;
  }
  // Compacts only once garbage reaches 3/32 of the usable bytes: with 10 pages, about 0.94 pages'
  // worth. It resumes at cursor_, where the last run stopped, and falls back to a run from the
  // first page when that gains nothing.
  if (pageCount_ != 0 && garbageBytes_ >= (pageCapacity_ * 3) >> 5) {
    const bool gained = cursor_ && Compact(cursor_);
    if (!gained && IsPage(pages_.next)) Compact(static_cast<DataPage*>(pages_.next));
  }
  if (current_ && current_->freeBytes >= needed) return true;
  return AddPage();
}

bool MatrixPool::AddPage() {
  // A spare page is reused without a heap call and isn't counted in pagesAllocated_.
  DataPage* page = spare_;
  if (page) {
    spare_ = nullptr;
  } else {
    page = static_cast<DataPage*>(heap_->Alloc(kPageBytes, 16, nullptr));
    if (!page) return false;
    ++pagesAllocated_;
  }
  page->pool = this;
  page->freeBytes = uint16_t(kPageUsable);
  page->garbageBytes = 0;
  LinkBefore<PageLinks>(&pages_, page);
  pageCapacity_ += kPageUsable;
  ++pageCount_;
  current_ = page;
  return true;
}

void MatrixPool::ReleasePage(DataPage* page) {
  Unlink<PageLinks>(page);
  pageCapacity_ -= kPageUsable;
  --pageCount_;
  garbageBytes_ -= page->garbageBytes;
  if (current_ == page) current_ = nullptr;
  if (cursor_ == page) cursor_ = nullptr;
  // Only one spare page is kept; an older one is freed.
  if (spare_) GlobalHeap->Free(spare_);
  spare_ = page;
}

// Slides live records toward the start of the run's first roomy page, in list order, skipping
// pages with no more than kCompactMinBytes of dead and free room. A run stops once it empties a
// page, which becomes the spare, or once a page that had garbage ends with at least
// kCompactGainBytes free. The last destination becomes current_ and cursor_; returns whether room
// was gained.
bool MatrixPool::Compact(DataPage* first) {
  current_ = nullptr;
  cursor_ = nullptr;
  DataPage* dest = nullptr;
  char* ptr = nullptr;
  char* limit = nullptr;
  bool gained = false;
  PageLinks* endedAt = &pages_;
  for (PageLinks* l = first; IsPage(l);) {
    auto* page = static_cast<DataPage*>(l);
    PageLinks* next = l->next;
    if (unsigned(page->garbageBytes) + page->freeBytes <= kCompactMinBytes) {
      l = next;
      continue;
    }
    const bool hadGarbage = page->garbageBytes != 0;
    char* used = page->UsedEnd();
    bool walk = true;
    if (!dest) {
      dest = page;
      ptr = page->Start();
      limit = page->End();
      // A first destination without garbage keeps its records in place, and packing continues from
      // its used end.
      if (!hadGarbage) {
        ptr = used;
        walk = false;
      }
    }
    for (char* r = page->Start(); walk && r < used;) {
      auto* e = reinterpret_cast<MatrixElement*>(r);
      const size_t size = size_t(e->Size) * 16;
      char* after = r + size;
      // Records that MakeGarbage marked, with no count or back link, are skipped and so dropped.
      if (e->RefCount != 0 && e->BackLink) {
        if (size > size_t(limit - ptr)) {
          // The record does not fit: the page being walked takes the rest, from its start.
          dest->freeBytes = uint16_t(limit - ptr);
          dest = page;
          ptr = page->Start();
          limit = page->End();
        }
        // Records only move to lower addresses or to an earlier page, so ptr never passes r and
        // memmove copes with overlap. The moved record gets its new page offset and its slot is
        // rewritten, keeping handles valid.
        if (r != ptr) {
          ++compactionMoves_;
          std::memmove(ptr, r, size);
          auto* moved = reinterpret_cast<MatrixElement*>(ptr);
          moved->PageOffset = int16_t(-(ptr - reinterpret_cast<char*>(dest)));
          *moved->BackLink = moved;
        }
        ptr += size;
      }
      r = after;
    }
    garbageBytes_ -= page->garbageBytes;
    page->garbageBytes = 0;
    // The page still holds records as the destination: the run goes on unless the page had garbage
    // and now has at least kCompactGainBytes free.
    if (dest == page && ptr != page->Start()) {
      if (hadGarbage && size_t(limit - ptr) >= kCompactGainBytes) {
        gained = true;
        endedAt = page;
        break;
      }
    } else {
      // Nothing live is left in the page: it becomes the spare.
      if (dest == page) dest = nullptr;
      ReleasePage(page);
      gained = true;
      endedAt = next;
      break;
    }
    l = next;
  }
  // The last destination's room is written back here. When the emptied page was itself the
  // destination, the next run resumes after it.
  if (dest) {
    dest->freeBytes = uint16_t(limit - ptr);
    current_ = dest;
    cursor_ = dest;
  } else if (IsPage(endedAt)) {
    cursor_ = static_cast<DataPage*>(endedAt);
  }
  return gained;
}

void MatrixPool::MakeGarbage(MatrixElement* e) {
  // The record stays in place as dead bytes until a compaction walks its page.
  auto* page = reinterpret_cast<DataPage*>(reinterpret_cast<char*>(e) + e->PageOffset);
  const unsigned bytes = unsigned(e->Size) * 16;
  page->garbageBytes = uint16_t(page->garbageBytes + bytes);
  garbageBytes_ += bytes;
  e->BackLink = nullptr;
  e->RefCount = 0;
}

MatrixHandle MatrixPool::Create(const float* main, bool is3D, const Cxform& cx, uint8_t flags) {
  // Has_3D follows is3D, whatever the caller's flags say.
  flags = is3D ? uint8_t(flags | MatrixElement::Has_3D) : uint8_t(flags & ~MatrixElement::Has_3D);
  // The slot comes first so the record's back link can name it; if the record can't be placed, the
  // slot is given back and a null handle returned.
  MatrixElement** slot = AllocSlot();
  if (!slot) return MatrixHandle();
  MatrixElement* e = AllocElement(slot, flags);
  if (!e) {
    FreeSlot(slot);
    return MatrixHandle();
  }
  *slot = e;
  std::memcpy(e->Part(Part_Main), main, MainFloats(flags) * sizeof(float));
  if (flags & MatrixElement::Has_Cxform) std::memcpy(e->Part(Part_Cxform), cx.M, sizeof(cx.M));
  if (flags & MatrixElement::Has_TextureMatrix0) std::memcpy(e->Part(Part_TextureMatrix0), kIdentity2x4, sizeof(kIdentity2x4));
  if (flags & MatrixElement::Has_TextureMatrix1) std::memcpy(e->Part(Part_TextureMatrix1), kIdentity2x4, sizeof(kIdentity2x4));
  if (flags & MatrixElement::Has_UserData) std::memset(e->Part(Part_UserData), 0, MatrixElement::kUserDataBytes);
  return MatrixHandle(slot);
}

MatrixHandle MatrixPool::CreateMatrix2D(const Matrix2x4& m, const Cxform& cx, uint8_t flags) {
  return Create(&m.M[0][0], false, cx, flags);
}

MatrixHandle MatrixPool::CreateMatrix3D(const Matrix3x4& m, const Cxform& cx, uint8_t flags) {
  return Create(&m.M[0][0], true, cx, flags);
}

// Handles

MatrixHandle& MatrixHandle::operator=(MatrixHandle&& o) noexcept {
  // The self check keeps Release from dropping the record about to be taken over.
  if (this != &o) {
    Release();
    slot_ = o.slot_;
    o.slot_ = NullSlot();
  }
  return *this;
}

void MatrixHandle::Assign(const MatrixHandle& o) {
  MatrixElement** old = slot_;
  // The incoming count rises before the old slot is handed to a local handle, so reassigning a
  // handle that shares the same record can't take its count to zero first.
  if (!o.IsNull()) ++(*o.slot_)->RefCount;
  slot_ = o.slot_;
  MatrixHandle dropped(old);
}

void MatrixHandle::Release() {
  if (IsNull()) return;
  MatrixElement* e = *slot_;
  // At zero the record becomes garbage and its slot goes back to its handle page.
  if (--e->RefCount == 0) {
    GetPool()->MakeGarbage(e);
    MatrixPool::FreeSlot(slot_);
  }
  slot_ = NullSlot();
}

MatrixPool* MatrixHandle::GetPool() const {
  if (IsNull()) return nullptr;
  auto* page = reinterpret_cast<MatrixPool::HandlePage*>(reinterpret_cast<uintptr_t>(slot_) & ~uintptr_t(MatrixPool::kHandlePageAlign - 1));
  return page->owner->pool;
}

Matrix2x4 MatrixHandle::GetMatrix2D() const {
  Matrix2x4 m;
  std::memcpy(m.M, GetElement()->Part(Part_Main), sizeof(m.M));
  return m;
}

Matrix3x4 MatrixHandle::GetMatrix3D() const {
  Matrix3x4 m;
  const float* main = GetElement()->Part(Part_Main);
  std::memcpy(m.M, main, 8 * sizeof(float));
  // A 2D record reads as 3D with an identity third row.
  if (Is3D()) {
    std::memcpy(m.M[2], main + 8, 4 * sizeof(float));
  } else {
    m.M[2][0] = m.M[2][1] = m.M[2][3] = 0;
    m.M[2][2] = 1;
  }
  return m;
}

Cxform MatrixHandle::GetCxform() const {
  Cxform cx;
  if (HasCxform()) std::memcpy(cx.M, GetElement()->Part(Part_Cxform), sizeof(cx.M));
  return cx;
}

Matrix2x4 MatrixHandle::GetTextureMatrix(unsigned index) const {
  Matrix2x4 m;
  // The index is taken mod 2; an absent matrix reads as identity.
  std::memcpy(m.M, HasTextureMatrix(index) ? GetElement()->Part(Part_TextureMatrix0 + (index & 1)) : kIdentity2x4, sizeof(m.M));
  return m;
}

const uint8_t* MatrixHandle::GetUserData() const {
  return HasUserData() ? reinterpret_cast<const uint8_t*>(GetElement()->Part(Part_UserData)) : nullptr;
}

bool MatrixHandle::Relayout(uint8_t flags) {
  MatrixElement* fresh = GetPool()->AllocElement(slot_, flags);
  if (!fresh) return false;
  // Making room may have compacted the pages and moved the old record.
  MatrixElement* old = *slot_;
  // The count carries over, so every handle sharing the slot keeps the record.
  fresh->RefCount = old->RefCount;
  float* to = fresh->Part(Part_Main);
  const float* from = old->Part(Part_Main);
  std::memcpy(to, from, 8 * sizeof(float));
  // Widening to 3D gives an identity third row; narrowing to 2D drops the old one.
  if (flags & MatrixElement::Has_3D) {
    if (old->Flags & MatrixElement::Has_3D) {
      std::memcpy(to + 8, from + 8, 4 * sizeof(float));
    } else {
      to[8] = to[9] = to[11] = 0;
      to[10] = 1;
    }
  }
  static const void* const kDefaults[4] = {kIdentityCxform, kIdentity2x4, kIdentity2x4, nullptr};
  static const size_t kBytes[4] = {sizeof(kIdentityCxform), sizeof(kIdentity2x4), sizeof(kIdentity2x4), MatrixElement::kUserDataBytes};
  // Parts present in both layouts are copied, new parts get identity or zero, and parts the new
  // flags lack are dropped.
  for (unsigned part = 0; part < 4; ++part) {
    const uint8_t bit = uint8_t(1u << part);
    if (!(flags & bit)) continue;
    if (old->Flags & bit) {
      std::memcpy(fresh->Part(part), old->Part(part), kBytes[part]);
    } else if (kDefaults[part]) {
      std::memcpy(fresh->Part(part), kDefaults[part], kBytes[part]);
    } else {
      std::memset(fresh->Part(part), 0, kBytes[part]);
    }
  }
  // The old record becomes garbage and the slot switches to the fresh one, so every handle on the
  // slot sees the new layout.
  GetPool()->MakeGarbage(old);
  *slot_ = fresh;
  return true;
}

bool MatrixHandle::SetMatrix2D(const Matrix2x4& m) {
  if (IsNull()) return false;
  if (Is3D()) {
    float widened[12];
    std::memcpy(widened, m.M, sizeof(m.M));
    widened[8] = widened[9] = widened[11] = 0;
    widened[10] = 1;
    if (std::memcmp(widened, kIdentity3x4, sizeof(widened)) == 0) return true;
    // A 3D record moves to a 2D layout before the eight floats are written.
    if (!Relayout(uint8_t(GetFlags() & ~MatrixElement::Has_3D))) return false;
  }
  std::memcpy((*slot_)->Part(Part_Main), m.M, sizeof(m.M));
  return true;
}

bool MatrixHandle::SetMatrix3D(const Matrix3x4& m) {
  if (IsNull()) return false;
  if (!Is3D()) {
    if (std::memcmp(m.M, kIdentity3x4, sizeof(m.M)) == 0) return true;
    // A 2D record gains room for the third row before all twelve floats are written.
    if (!Relayout(uint8_t(GetFlags() | MatrixElement::Has_3D))) return false;
  }
  std::memcpy((*slot_)->Part(Part_Main), m.M, sizeof(m.M));
  return true;
}

bool MatrixHandle::SetCxform(const Cxform& cx) {
  if (IsNull()) return false;
  if (!HasCxform()) {
    if (cx.IsIdentity()) return true;
    if (!Relayout(uint8_t(GetFlags() | MatrixElement::Has_Cxform))) return false;
  }
  std::memcpy((*slot_)->Part(Part_Cxform), cx.M, sizeof(cx.M));
  return true;
}

bool MatrixHandle::SetTextureMatrix(const Matrix2x4& m, unsigned index) {
  if (IsNull()) return false;
  index &= 1;
  if (!HasTextureMatrix(index)) {
    // An absent texture matrix already reads as identity, so setting identity needs no room.
    if (std::memcmp(m.M, kIdentity2x4, sizeof(m.M)) == 0) return true;
    if (!Relayout(uint8_t(GetFlags() | (MatrixElement::Has_TextureMatrix0 << index)))) return false;
  }
  std::memcpy((*slot_)->Part(Part_TextureMatrix0 + index), m.M, sizeof(m.M));
  return true;
}

uint8_t* MatrixHandle::SetUserData(const void* data, size_t length) {
  if (IsNull()) return nullptr;
  if (!HasUserData()) {
    // With no area yet, null data adds none and returns null.
    if (!data) return nullptr;
    if (!Relayout(uint8_t(GetFlags() | MatrixElement::Has_UserData))) return nullptr;
  }
  auto* area = reinterpret_cast<uint8_t*>((*slot_)->Part(Part_UserData));
  // The area holds 64 bytes whatever the caller asks for.
  if (length > MatrixElement::kUserDataBytes) length = MatrixElement::kUserDataBytes;
  if (data) {
    std::memcpy(area, data, length);
  } else {
    std::memset(area, 0, length);
  }
  return area;
}

}  // namespace Calyxa::Render
