#pragma once
// The pool of per-draw transformation records: a 2D or 3D matrix with, optionally, a colour
// transform, two texture matrices and 64 bytes of user data. Holders keep a MatrixHandle, the
// address of a stable slot that points at the record, so that records can be re-laid when their
// parts change and packed together when their pages fill with dead records, while every holder
// keeps reading the same values. Holders of one handle share its record: a setter changes it for
// all of them.
//
// Records live in 4096-byte data pages, packed in 16-byte blocks; slots in 2048-aligned handle
// pages of 249. The pool has no lock: only the render thread that runs its HAL uses it.

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Render {

class MatrixPool;

// A record's 16-byte header; its parts follow in 16-byte blocks.
struct MatrixElement {
  enum FlagBits : uint8_t {
    Has_Cxform = 0x1,
    Has_TextureMatrix0 = 0x2,
    Has_TextureMatrix1 = 0x4,
    Has_UserData = 0x8,
    Has_3D = 0x10,
    PartMask = 0x0F,
  };
  static constexpr size_t kUserDataBytes = 64;

  // The slot that points at this record; null once the record is dead.
  MatrixElement** BackLink;
  int32_t RefCount;
  // Adding it to the record's address gives its data page.
  int16_t PageOffset;
  // Header included, in 16-byte blocks.
  uint8_t Size;
  uint8_t Flags;

  float* Part(unsigned part) { return reinterpret_cast<float*>(this + 1) + 4 * PartStart(Flags, part); }
  const float* Part(unsigned part) const { return reinterpret_cast<const float*>(this + 1) + 4 * PartStart(Flags, part); }
  // Where part 0 colour transform, 1 and 2 texture matrices, 3 user data or 4 main matrix starts,
  // in blocks after the header, for the record's parts.
  static unsigned PartStart(uint8_t flags, unsigned part);
  // Payload bytes of a record with these parts.
  static size_t PayloadBytes(uint8_t flags);
};

static_assert(sizeof(MatrixElement) == 16, "record headers are one block");

// The null handle's slot and record: a zero 2D matrix with no optional part, never counted and
// never written.
struct MatrixNullRecord {
  MatrixElement* Slot;
  alignas(16) MatrixElement Header;
  float Main[8];
};
extern MatrixNullRecord g_MatrixNull;

class MatrixHandle {
 public:
  // The null handle: reads as a zero 2D matrix with no optional part.
  MatrixHandle() : slot_(NullSlot()) {}
  MatrixHandle(const MatrixHandle& o) : slot_(o.slot_) { AddRef(); }
  MatrixHandle(MatrixHandle&& o) noexcept : slot_(o.slot_) { o.slot_ = NullSlot(); }
  ~MatrixHandle() { Release(); }
  // Counts the new record up before the old one down, so that assigning a handle to itself
  // keeps its record.
  MatrixHandle& operator=(const MatrixHandle& o) {
    Assign(o);
    return *this;
  }
  MatrixHandle& operator=(MatrixHandle&& o) noexcept;
  void Assign(const MatrixHandle& o);
  // Drops this holder's share and leaves the handle null.
  void Release();

  bool IsNull() const { return slot_ == NullSlot(); }
  bool operator==(const MatrixHandle& o) const { return slot_ == o.slot_; }
  bool operator!=(const MatrixHandle& o) const { return slot_ != o.slot_; }
  const MatrixElement* GetElement() const { return *slot_; }
  uint8_t GetFlags() const { return (*slot_)->Flags; }
  bool Is3D() const { return (GetFlags() & MatrixElement::Has_3D) != 0; }
  bool HasCxform() const { return (GetFlags() & MatrixElement::Has_Cxform) != 0; }
  bool HasTextureMatrix(unsigned index) const { return (GetFlags() & (MatrixElement::Has_TextureMatrix0 << (index & 1))) != 0; }
  bool HasUserData() const { return (GetFlags() & MatrixElement::Has_UserData) != 0; }
  int32_t GetRefCount() const { return (*slot_)->RefCount; }

  // Absent parts read as their defaults: identity colour transform and texture matrices, zero
  // user data. A 3D record's 2D matrix is its first two rows; a 2D record's 3D matrix is widened
  // by the row (0, 0, 1, 0).
  Matrix2x4 GetMatrix2D() const;
  Matrix3x4 GetMatrix3D() const;
  Cxform GetCxform() const;
  Matrix2x4 GetTextureMatrix(unsigned index) const;
  // The record's 64 bytes of user data, or null when it has none.
  const uint8_t* GetUserData() const;

  // Setters add or drop parts by re-laying the record. Each returns false, with the record
  // unchanged, when memory runs out, and on the null handle, which is never written.
  bool SetMatrix2D(const Matrix2x4& m);
  bool SetMatrix3D(const Matrix3x4& m);
  bool SetCxform(const Cxform& cx);
  bool SetTextureMatrix(const Matrix2x4& m, unsigned index);
  // Copies `length` bytes (at most 64; the rest of the area is kept) from `data`, or zeroes
  // them when `data` is null. The user-data area, or null on failure.
  uint8_t* SetUserData(const void* data, size_t length);

  MatrixPool* GetPool() const;

 private:
  friend class MatrixPool;
  explicit MatrixHandle(MatrixElement** slot) : slot_(slot) {}
  void AddRef() {
    if (!IsNull()) ++(*slot_)->RefCount;
  }
  // Moves the record to a new one with the parts `flags`, copying what both have and giving
  // new parts their defaults. False, with the record unchanged, when no room can be had.
  bool Relayout(uint8_t flags);
  static MatrixElement** NullSlot() { return &g_MatrixNull.Slot; }

  MatrixElement** slot_;
};

class MatrixPool : public RefCountBase {
 public:
  static constexpr size_t kPageBytes = 4096;
  static constexpr size_t kPageUsable = 4064;
  static constexpr size_t kHandlePageBytes = 2032;
  static constexpr size_t kHandlePageAlign = 2048;
  static constexpr unsigned kSlotsPerHandlePage = 249;

  explicit MatrixPool(MemoryHeap* heap);
  ~MatrixPool() override;

  // A record with count 1 and the parts `flags` asks for (bit 4 is set or cleared by the kind
  // of matrix); the colour transform when bit 0 is set, identity texture matrices, zero user
  // data. The null handle when no slot or no room can be had.
  MatrixHandle CreateMatrix2D(const Matrix2x4& m, const Cxform& cx, uint8_t flags);
  MatrixHandle CreateMatrix2D(const Matrix2x4& m, uint8_t flags = 0) { return CreateMatrix2D(m, Cxform(), flags); }
  MatrixHandle CreateMatrix3D(const Matrix3x4& m, const Cxform& cx, uint8_t flags);
  MatrixHandle CreateMatrix3D(const Matrix3x4& m, uint8_t flags = MatrixElement::Has_3D) { return CreateMatrix3D(m, Cxform(), flags); }

  MemoryHeap* GetHeap() const { return heap_; }
  uint64_t GetPageCapacity() const { return pageCapacity_; }
  uint64_t GetPageCount() const { return pageCount_; }
  uint64_t GetGarbageBytes() const { return garbageBytes_; }
  // Handle pages in use (walks their lists).
  size_t GetHandlePageCount() const;
  // Data pages ever allocated from the heap, and records ever moved by compaction.
  uint64_t GetPagesAllocated() const { return pagesAllocated_; }
  uint64_t GetCompactionMoves() const { return compactionMoves_; }

 private:
  friend class MatrixHandle;
  // Pages sit in circular lists whose head is a sentinel of this type.
  struct PageLinks {
    PageLinks* prev;
    PageLinks* next;
  };
  struct DataPage;
  struct HandlePage;

  // The record for a new handle, or null.
  MatrixElement** AllocSlot();
  static void FreeSlot(MatrixElement** slot);
  // A record of `flags` carved from the current page, with count 1 and its flags, or null.
  MatrixElement* AllocElement(MatrixElement** slot, uint8_t flags);
  bool EnsureSpace(size_t needed);
  bool AddPage();
  // Packs live records from `first` up to the end of the page list; true when it made room.
  bool Compact(DataPage* first);
  bool IsPage(const PageLinks* p) const { return p != &pages_; }
  void ReleasePage(DataPage* page);
  void MakeGarbage(MatrixElement* e);
  MatrixHandle Create(const float* main, bool is3D, const Cxform& cx, uint8_t flags);

  MemoryHeap* heap_;
  uint64_t pageCapacity_ = 0;
  uint64_t pageCount_ = 0;
  uint64_t garbageBytes_ = 0;
  uint64_t pagesAllocated_ = 0;
  uint64_t compactionMoves_ = 0;
  struct HandleAllocator {
    MemoryHeap* heap;
    MatrixPool* pool;
    PageLinks full;  // pages without a free slot
    PageLinks open;  // pages with free slots; the first serves the next allocation
  } handles_;
  PageLinks pages_;  // oldest first
  DataPage* current_ = nullptr;
  DataPage* cursor_ = nullptr;
  DataPage* spare_ = nullptr;
};

}  // namespace Calyxa::Render
