/*
 * Implements the untyped growable array: each ZnxGenericArray reaches its elements only through
 * its ZnxElementOps record, using copy and copyRange to fill slots, the optional destroy entries
 * to end elements, distance to turn addresses into counts and elementSize for all address
 * arithmetic. Every change of storage goes through SetCapacity, which sets capacity exactly.
 * Inserts and erases shift the tail with memmove, so elements must survive being moved as raw
 * bytes. Positions passed in are turned into indices before any growth, so the returned addresses
 * point into the current storage.
 */
#include "sdk/geometry/kernel/znx_generic_array.h"

#include <cstring>

#include "platform/memory_advice.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/geometry/kernel/znx_geo_point.h"

namespace {

// 4 << 20 bytes, 4 MiB: the storage size from which large pages are advised.
constexpr size_t kGenericArrayLargePageBytes = size_t(4) << 20;

template <class T>
void CopyOne(void* dst, const void* src) {
  if (dst) std::memcpy(dst, src, sizeof(T));
}
// memmove, so overlapping source and destination are allowed; n <= 0 copies nothing.
template <class T>
void CopyRange(void* dst, const void* src, int32_t n) {
  if (n > 0) std::memmove(dst, src, sizeof(T) * static_cast<size_t>(n));
}
template <class T>
int32_t Distance(const void* end, const void* begin) {
  return static_cast<int32_t>(static_cast<const T*>(end) - static_cast<const T*>(begin));
}
// No destroy entries: Clear, Resize and erase only change counts and move bytes.
template <class T>
constexpr ZnxElementOps PlainOps() {
  return {&CopyOne<T>, &CopyRange<T>, nullptr, nullptr, &Distance<T>, static_cast<uint32_t>(sizeof(T))};
}

}  // namespace

const ZnxElementOps kZnxElementOpsInt32 = PlainOps<int32_t>();
const ZnxElementOps kZnxElementOpsPointer = PlainOps<void*>();
const ZnxElementOps kZnxElementOpsPoint2 = PlainOps<ZnxGeoPoint2>();
const ZnxElementOps kZnxElementOpsPoint3 = PlainOps<ZnxGeoPoint3>();

// Resets the fields without freeing anything, so the construct methods call Destroy first.
void ZnxGenericArray::Init(const ZnxElementOps* ops) {
  mData = nullptr;
  mCount = 0;
  mCapacity = 0;
  mOps = ops;
}

// Without a routine the n slots are counted but left uninitialised.
void ZnxGenericArray::ConstructWithCount(int32_t n, ConstructRangeProc constructRange, const ZnxElementOps* ops) {
  Destroy();
  Init(ops);
  if (n <= 0) return;
  SetCapacity(n);
  mCount = n;
  if (constructRange) constructRange(mData, n);
}

void ZnxGenericArray::ConstructFilled(int32_t n, const void* value, const ZnxElementOps* ops) {
  Destroy();
  Init(ops);
  if (n <= 0) return;
  SetCapacity(n);
  for (int32_t i = 0; i < n; ++i) mOps->copy(At(i), value);
  mCount = n;
}

// Takes the other array's operations; AppendArray then leaves capacity equal to the other's count.
void ZnxGenericArray::CopyConstruct(const ZnxGenericArray& other) {
  if (&other == this) return;
  Destroy();
  Init(other.mOps);
  AppendArray(other);
}

// The elements are destroyed over the live count before the block is freed.
void ZnxGenericArray::Destroy() {
  if (mData) {
    if (mOps->destroyRange) mOps->destroyRange(mData, mCount);
    ZnxFree(mData);
  }
  mData = nullptr;
  mCount = 0;
  mCapacity = 0;
}

void ZnxGenericArray::Clear() {
  if (mData && mOps->destroyRange) mOps->destroyRange(mData, mCount);
  mCount = 0;
}

// Sets capacity to exactly the value given, larger or smaller than before.
void ZnxGenericArray::SetCapacity(int32_t capacity) {
  size_t bytes = static_cast<size_t>(capacity) * mOps->elementSize;
  void* grown = ZnxRealloc(mData, bytes);
  if (!grown) {
    // The handler could not grow the block in place: take a fresh one (ZnxMalloc ends the
    // process rather than fail) and move the elements over.
    grown = ZnxMalloc(bytes);
    if (mData) {
      // Only the live elements are copied; slots past mCount hold nothing to keep.
      std::memcpy(grown, mData, static_cast<size_t>(mCount) * mOps->elementSize);
      ZnxFree(mData);
    }
  }
  mData = grown;
  mCapacity = capacity;
  // The elements of a large array fill its growth as they come: large pages spare a fault per
  // small page of it. Smaller arrays keep small pages.
  if (bytes >= kGenericArrayLargePageBytes) platform::AdviseLargePages(mData, bytes);
}

// Steps of 8 below 32, then doubling: 0, 8, 16, 24, 32, 64, 128.
void ZnxGenericArray::GrowForOne() {
  if (mCount < mCapacity) return;
  SetCapacity(mCapacity < 32 ? mCapacity + 8 : mCapacity * 2);
}

void ZnxGenericArray::Reserve(int32_t n) {
  if (mCapacity < n) SetCapacity(n);
}

// Growth reallocates to exactly n; shrinking keeps the capacity and destroys only the tail [n,
// count). A negative n empties the array.
void ZnxGenericArray::Resize(int32_t n, ConstructRangeProc constructRange) {
  if (n < 0) n = 0;
  if (n > mCount) {
    if (mCapacity < n) SetCapacity(n);
    if (constructRange) constructRange(At(mCount), n - mCount);
  } else if (n < mCount && mOps->destroyRange) {
    mOps->destroyRange(At(n), mCount - n);
  }
  mCount = n;
}

void ZnxGenericArray::ResizeWithValue(int32_t n, const void* value) {
  if (n < 0) n = 0;
  if (n > mCount) {
    if (mCapacity < n) SetCapacity(n);
    for (int32_t i = mCount; i < n; ++i) mOps->copy(At(i), value);
  } else if (n < mCount && mOps->destroyRange) {
    mOps->destroyRange(At(n), mCount - n);
  }
  mCount = n;
}

void ZnxGenericArray::Push(const void* src) {
  GrowForOne();
  mOps->copy(At(mCount), src);
  ++mCount;
}

// The slot is already counted; the caller must construct it.
void* ZnxGenericArray::PushUninitialised() {
  GrowForOne();
  return At(mCount++);
}

// Writes the pointer directly, so each element must be one pointer wide.
void ZnxGenericArray::PushPointer(const void* p) {
  GrowForOne();
  *static_cast<const void**>(At(mCount)) = p;
  ++mCount;
}

void ZnxGenericArray::PushWith(ConstructWithProc routine, const void* argument) {
  GrowForOne();
  routine(At(mCount), argument);
  ++mCount;
}

void ZnxGenericArray::AppendArray(const ZnxGenericArray& other) {
  if (other.mCount <= 0) return;
  if (&other == this) {
    // Appending to itself: the source moves when the storage grows.
    int32_t n = mCount;
    SetCapacity(mCount + n);
    // Reads the first n elements from the reallocated storage: [-1, -2] becomes [-1, -2, -1, -2].
    mOps->copyRange(At(mCount), mData, n);
    mCount += n;
    return;
  }
  // Reallocates to exactly the new count, even when the capacity was already larger.
  SetCapacity(mCount + other.mCount);
  mOps->copyRange(At(mCount), other.mData, other.mCount);
  mCount += other.mCount;
}

void ZnxGenericArray::Assign(const ZnxGenericArray& other) {
  if (&other == this) return;
  Clear();
  AppendArray(other);
}

// The range is measured before the old elements are destroyed; capacity only grows here.
void ZnxGenericArray::AssignRange(const void* first, const void* last) {
  int32_t n = mOps->distance(last, first);
  if (mData && mOps->destroyRange) mOps->destroyRange(mData, mCount);
  mCount = 0;
  if (n <= 0) return;
  if (mCapacity < n) SetCapacity(n);
  mOps->copyRange(mData, first, n);
  mCount = n;
}

// Null storage or a null position gives index 0, so inserts into an empty array go to the front.
int32_t ZnxGenericArray::IndexOf(const void* position) const {
  if (!mData || !position) return 0;
  return mOps->distance(position, mData);
}

// Non-exact growth adds one GrowForOne step, which is enough only because its caller passes n = 1.
// The opened slots keep stale bytes until the caller writes them.
void ZnxGenericArray::OpenSlots(int32_t at, int32_t n, bool exactGrowth) {
  if (mCount + n > mCapacity) {
    if (exactGrowth) SetCapacity(mCount + n);
    else GrowForOne();
  }
  if (at < mCount)
    std::memmove(At(at + n), At(at), static_cast<size_t>(mCount - at) * mOps->elementSize);
  mCount += n;
}

// The index is taken before any growth, so At(at) is the matching slot in the new storage.
void* ZnxGenericArray::OpenSlotAt(void* position) {
  int32_t at = IndexOf(position);
  OpenSlots(at, 1, false);
  return At(at);
}

void* ZnxGenericArray::InsertCopy(void* position, const void* src) {
  void* slot = OpenSlotAt(position);
  mOps->copy(slot, src);
  return slot;
}

void* ZnxGenericArray::InsertWith(void* position, ConstructWithProc routine, const void* argument) {
  void* slot = OpenSlotAt(position);
  routine(slot, argument);
  return slot;
}

void* ZnxGenericArray::InsertPointer(void* position, const void* p) {
  void* slot = OpenSlotAt(position);
  *static_cast<const void**>(slot) = p;
  return slot;
}

// Exact growth: 11 elements plus 6 copies give capacity 17, not a doubling.
void* ZnxGenericArray::InsertCopies(void* position, int32_t n, const void* value) {
  int32_t at = IndexOf(position);
  // With n <= 0 nothing changes; the position comes back, or null when there is no storage.
  if (n <= 0) return mData ? At(at) : nullptr;
  OpenSlots(at, n, true);
  for (int32_t i = 0; i < n; ++i) mOps->copy(At(at + i), value);
  return At(at);
}

void* ZnxGenericArray::InsertRange(void* position, const void* first, const void* last) {
  int32_t at = IndexOf(position);
  int32_t n = mOps->distance(last, first);
  if (n <= 0) return mData ? At(at) : nullptr;
  OpenSlots(at, n, true);
  mOps->copyRange(At(at), first, n);
  return At(at);
}

// The count drops first, so At(mCount) is the removed last element.
void ZnxGenericArray::PopBack() {
  if (mCount <= 0) return;
  --mCount;
  if (mOps->destroyOne) mOps->destroyOne(At(mCount));
}

// An index outside [0, count) changes nothing and returns End().
void* ZnxGenericArray::EraseAt(void* position) {
  int32_t at = IndexOf(position);
  if (at < 0 || at >= mCount) return End();
  if (mOps->destroyOne) mOps->destroyOne(At(at));
  std::memmove(At(at), At(at + 1), static_cast<size_t>(mCount - at - 1) * mOps->elementSize);
  --mCount;
  return At(at);
}

// Erases [first, last). An empty or inverted range changes nothing and returns the first position.
void* ZnxGenericArray::EraseRange(void* first, void* last) {
  int32_t a = IndexOf(first), b = IndexOf(last);
  if (a < 0 || b > mCount || b <= a) return mData ? At(a) : nullptr;
  if (mOps->destroyRange) mOps->destroyRange(At(a), b - a);
  std::memmove(At(a), At(b), static_cast<size_t>(mCount - b) * mOps->elementSize);
  mCount -= b - a;
  return At(a);
}

// The operation records stay put, so both arrays must share one element layout.
void ZnxGenericArray::Swap(ZnxGenericArray& other) {
  void* d = mData;
  int32_t n = mCount, c = mCapacity;
  mData = other.mData;
  mCount = other.mCount;
  mCapacity = other.mCapacity;
  other.mData = d;
  other.mCount = n;
  other.mCapacity = c;
}
