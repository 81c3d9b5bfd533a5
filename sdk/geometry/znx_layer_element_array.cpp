/*
 * Stores the values of a layer element as raw bytes of one fixed stride in a single buffer. The
 * buffer starts with an 8-byte header holding the count and the capacity in blocks of four values,
 * and the values follow. ZnxLayerElementArrayHolder manages that buffer and never constructs or
 * destroys values. ZnxLayerElementArray wraps it with a type tag, a read-lock count, a write-lock
 * flag and an access mode for GetLocked. Typed reads and writes take a lock and run the holder's
 * before-access hook, and writes also run its after-write hook. GetLocked hands out either the
 * buffer itself or a converted copy, which Release frees and, after write access, converts back.
 * Most calls report through mStatus.
 */
#include "sdk/geometry/znx_layer_element_array.h"

#include <cstring>
#include <new>

#include "platform/memory_advice.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_convert_value.h"

namespace {

constexpr int64_t kHeaderBytes = 8;
// Capacity is counted in blocks of four values, so this is the number of blocks that holds
// kMaxCount values, rounded up.
constexpr int64_t kMaxBlocks = (int64_t(ZnxLayerElementArrayHolder::kMaxCount) + 3) / 4;
// No single buffer is ever asked for more than this; beyond it growth fails like an
// allocation failure.
constexpr int64_t kMaxBufferBytes = int64_t(1) << 40;
// A fresh buffer of at least this many bytes is mapped up front in large pages: every path
// that makes one zeroes it whole at once, and on virtual machines one fault per small page of
// a normal element of millions of corners costs more than computing the normals.
constexpr int64_t kLayerElementArrayPrepareBytes = int64_t(4) << 20;

// Example: 0 values still get 1 block, 5 values get 2 and 8 values get 2.
int64_t BlocksFor(int64_t count) {
  int64_t blocks = (count + 3) / 4;
  return blocks < 1 ? 1 : blocks;
}

// Types whose values own memory: the array moves its values as bytes and never constructs or
// destroys them, so these never take part in a conversion.
bool OwnsMemory(int32_t type) { return type == 18 || type == 21; }

}  // namespace

// ---- holder ---------------------------------------------------------------------------------

ZnxLayerElementArrayHolder::~ZnxLayerElementArrayHolder() { Free(); }

int32_t ZnxLayerElementArrayHolder::GetCount() const {
  if (!mBuffer) return 0;
  int32_t count;
  // The count is the first four header bytes; memcpy reads them without assuming alignment.
  std::memcpy(&count, mBuffer, 4);
  return count;
}

int32_t ZnxLayerElementArrayHolder::GetCapacity() const {
  if (!mBuffer) return 0;
  int32_t capacity;
  // The capacity, in blocks of four values, is the second four header bytes.
  std::memcpy(&capacity, mBuffer + 4, 4);
  return capacity;
}

uint8_t* ZnxLayerElementArrayHolder::GetValues() const {
  return mBuffer ? mBuffer + kHeaderBytes : nullptr;
}

bool ZnxLayerElementArrayHolder::Reallocate(int64_t blocks) {
  if (blocks < 1 || blocks > kMaxBlocks) return false;
  // Example: 2 blocks at a stride of 24 take 8 + 2 * 4 * 24 = 200 bytes.
  const int64_t bytes = kHeaderBytes + blocks * 4 * int64_t(mStride);
  if (bytes > kMaxBufferBytes) return false;
  const bool fresh = mBuffer == nullptr;
  auto* grown = static_cast<uint8_t*>(ZnxRealloc(mBuffer, size_t(bytes)));
  // On failure the old buffer pointer is kept unchanged.
  if (!grown) return false;
  mBuffer = grown;
  if (fresh && bytes >= kLayerElementArrayPrepareBytes) platform::PrepareForFullWrite(mBuffer, size_t(bytes));
  // Only a new buffer gets its count zeroed, since a reallocated one keeps the count it had. The
  // capacity is written every time.
  if (fresh) std::memset(mBuffer, 0, 4);
  const auto capacity = int32_t(blocks);
  std::memcpy(mBuffer + 4, &capacity, 4);
  return true;
}

bool ZnxLayerElementArrayHolder::InsertOne(int32_t index, const void* value) {
  const int32_t count = GetCount();
  if (index < 0 || index > count || count >= kMaxCount) return false;
  const int64_t capacity = GetCapacity();
  // The buffer is full when the count fills every block. The block count then doubles, starting at
  // 1 and capped at kMaxBlocks; for example, 8 values in 2 blocks grow to 4 blocks.
  if (int64_t(count) >= 4 * capacity) {
    int64_t blocks = capacity == 0 ? 1 : 2 * capacity;
    if (blocks > kMaxBlocks) blocks = kMaxBlocks;
    if (!Reallocate(blocks)) return false;
  }
  // The values pointer is taken only after growth, because Reallocate may replace the buffer.
  uint8_t* values = GetValues();
  const int64_t stride = mStride;
  // The tail from the index moves up one stride, and then the new value fills the gap.
  std::memmove(values + (index + 1) * stride, values + index * stride,
               size_t((count - index) * stride));
  std::memcpy(values + index * stride, value, size_t(stride));
  const int32_t newCount = count + 1;
  std::memcpy(mBuffer, &newCount, 4);
  return true;
}

bool ZnxLayerElementArrayHolder::AppendZeroed(int32_t n) {
  const int64_t count = GetCount();
  if (!AppendUnset(n)) return false;
  // AppendUnset zeroes only the slots past the new count. This also zeroes the n added values,
  // which otherwise keep whatever bytes an earlier shrink left there.
  std::memset(GetValues() + count * mStride, 0, size_t(int64_t(n) * mStride));
  return true;
}

bool ZnxLayerElementArrayHolder::AppendUnset(int32_t n) {
  const int64_t count = GetCount();
  const int64_t total = count + n;
  if (n < 0 || total > kMaxCount) return false;
  const int64_t needed = BlocksFor(total);
  if (GetCapacity() < needed && !Reallocate(needed)) return false;
  const int64_t capacity = GetCapacity();
  // Every slot from the new count to the end of the capacity is zeroed.
  std::memset(GetValues() + total * mStride, 0, size_t((capacity * 4 - total) * mStride));
  const auto newCount = int32_t(total);
  std::memcpy(mBuffer, &newCount, 4);
  return true;
}

bool ZnxLayerElementArrayHolder::ResizeTo(int32_t n) {
  if (n < 0 || n > kMaxCount) return false;
  const int64_t blocks = BlocksFor(n);
  const int32_t oldCount = GetCount();
  // Reallocates to exactly the blocks n needs, shrinking as well as growing, then zeroes from the
  // smaller of the old and new counts to the end. Example: 10 values resized to 3 leave 1 block,
  // with slot 3 zeroed.
  if (blocks != GetCapacity() && !Reallocate(blocks)) return false;
  const int64_t from = oldCount < n ? oldCount : n;
  std::memset(GetValues() + from * mStride, 0, size_t((blocks * 4 - from) * mStride));
  std::memcpy(mBuffer, &n, 4);
  return true;
}

void ZnxLayerElementArrayHolder::RemoveOne(int32_t index) {
  const int32_t count = GetCount();
  if (index < 0 || index >= count) return;
  uint8_t* values = GetValues();
  const int64_t stride = mStride;
  // The tail moves down one stride, and the old last slot keeps its bytes above the new count.
  std::memmove(values + index * stride, values + (index + 1) * stride,
               size_t((count - index - 1) * stride));
  const int32_t newCount = count - 1;
  std::memcpy(mBuffer, &newCount, 4);
}

void ZnxLayerElementArrayHolder::LowerCount(int32_t n) {
  // Only lowers the count; the buffer and the values above the new count stay.
  if (mBuffer && n >= 0 && n < GetCount()) std::memcpy(mBuffer, &n, 4);
}

void ZnxLayerElementArrayHolder::Free() {
  ZnxFree(mBuffer);
  mBuffer = nullptr;
}

// ---- array ----------------------------------------------------------------------------------

int32_t ZnxLayerElementArray::ValueSize(int32_t dataType) {
  // Gives the bytes per value for each type tag. An unknown tag gives 0, which ConvertCopy
  // refuses.
  switch (dataType) {
    case 1: case 2: case 9: return 1;
    case 3: case 4: case 8: return 2;
    case 5: case 10: case 11: case 17: case -17: return 4;
    case 6: case 7: case 12: case 18: case 19: case 20: return 8;
    case 13: return 16;
    case 14: case 21: case 22: return 24;
    case 15: return 32;
    case 16: return 128;
    case 23: return 10;
    default: return 0;
  }
}

ZnxLayerElementArray::ZnxLayerElementArray(int32_t dataType)
    : mDataType(dataType), mAccessStride(ValueSize(dataType)) {
  // The holder is built with the same stride that the access stride starts at.
  mHolder = ZnxNew<ZnxLayerElementArrayHolder>(mAccessStride);
}

ZnxLayerElementArray::~ZnxLayerElementArray() {
  ZnxDelete(mHolder);
  // Converted copies that were never handed back to Release are freed here.
  for (int32_t i = 0; i < mConvertedCopies.GetCount(); ++i) {
    FreeCopy(mConvertedCopies[i], mCopyTypes[i]);
  }
}

void ZnxLayerElementArray::SetHolder(ZnxLayerElementArrayHolder* holder) {
  if (holder == mHolder) return;
  // The array takes ownership of the new holder and deletes the old one.
  ZnxDelete(mHolder);
  mHolder = holder;
}

bool ZnxLayerElementArray::CheckType(int32_t dataType) {
  // A tag of 0 passes any array; any other tag must match the array's own.
  if (dataType != 0 && dataType != mDataType) {
    mStatus = eUnsupportedType;
    return false;
  }
  return true;
}

// ---- locks ----------------------------------------------------------------------------------

int32_t ZnxLayerElementArray::ReadLock() {
  // Returns the new read count, or 0 when refused. A write lock or an open GetLocked write access
  // blocks readers.
  if (mWriteLocked) return 0;
  if (mAccessMode & eWriteLock) {
    mStatus = eAccessConflict;
    return 0;
  }
  if (mHolder) mHolder->BeforeAccess(*this);
  return ++mReadLockCount;
}

int32_t ZnxLayerElementArray::ReadUnlock() {
  if (mWriteLocked) return -1;
  if (mAccessMode & eWriteLock) {
    mStatus = eAccessConflict;
    return -1;
  }
  if (mReadLockCount > 0) return --mReadLockCount;
  return -1;
}

bool ZnxLayerElementArray::WriteLock() {
  // A reader, or an open GetLocked read access, blocks the write lock. Refusal because of readers
  // sets no status.
  if (mReadLockCount > 0) return false;
  if (mAccessMode & eReadLock) {
    mStatus = eAccessConflict;
    return false;
  }
  if (mHolder) mHolder->BeforeAccess(*this);
  mWriteLocked = true;
  return true;
}

void ZnxLayerElementArray::WriteUnlock() {
  // Refused while a GetLocked access is open, so Release clears the access mode before it unlocks.
  if (mAccessMode != 0) {
    mStatus = eAccessConflict;
    return;
  }
  if (mHolder) mHolder->AfterWrite(*this);
  mWriteLocked = false;
}

bool ZnxLayerElementArray::ReleaseAndRelock() {
  // On success the write lock stays held. The values are discarded and replaced by as many zeroed
  // ones, so the count is kept.
  if (!WriteLock()) return false;
  if (mHolder) {
    const int32_t count = mHolder->GetCount();
    mHolder->Free();
    if (count > 0) mHolder->AppendZeroed(count);
  }
  return true;
}

bool ZnxLayerElementArray::IsInUse() const {
  return mRawAccess || mWriteLocked || mReadLockCount > 0 || mAccessMode != 0;
}

// ---- size -----------------------------------------------------------------------------------

int32_t ZnxLayerElementArray::GetCount() {
  if (!mHolder) {
    mStatus = eBadValue;
    return 0;
  }
  if (mWriteLocked) {
    mStatus = eReadLockFailed;
    // A write lock gives -1 rather than 0, so it can be told apart from a missing holder.
    return -1;
  }
  if (mAccessMode & eWriteLock) {
    mStatus = eAccessConflict;
    return -1;
  }
  mHolder->BeforeAccess(*this);
  // The count is read under a momentary read lock, after the before-access hook has run.
  ++mReadLockCount;
  mStatus = eSuccess;
  const int32_t count = mHolder->GetCount();
  --mReadLockCount;
  return count;
}

bool ZnxLayerElementArray::BeginSizeChange() {
  if (!mHolder) {
    mStatus = eBadValue;
    return false;
  }
  // Preset so that a refused lock reports a failed write lock, unless WriteLock sets an access
  // conflict itself.
  mStatus = eWriteLockFailed;
  if (!WriteLock()) return false;
  mStatus = eSuccess;
  return true;
}

void ZnxLayerElementArray::SetCount(int32_t n) { ChangeCount(n, true); }

void ZnxLayerElementArray::SetCountToFill(int32_t n) { ChangeCount(n, false); }

void ZnxLayerElementArray::ChangeCount(int32_t n, bool zeroed) {
  if (!BeginSizeChange()) return;
  // Negative counts become 0. Growth appends zeroed values for SetCount and unset ones for
  // SetCountToFill, while shrinking only lowers the count and keeps the capacity.
  if (n < 0) n = 0;
  const int32_t count = mHolder->GetCount();
  if (n > count) {
    const bool grown = zeroed ? mHolder->AppendZeroed(n - count) : mHolder->AppendUnset(n - count);
    if (!grown) mStatus = eBadValue;
  } else if (n < count) {
    mHolder->LowerCount(n);
  }
  WriteUnlock();
}

void ZnxLayerElementArray::Resize(int32_t n) {
  if (n < 0) {
    mStatus = eBadValue;
    return;
  }
  if (!BeginSizeChange()) return;
  // Unlike SetCount, this resizes the buffer to fit n exactly and zeroes everything past the kept
  // values.
  if (!mHolder->ResizeTo(n)) mStatus = eBadValue;
  WriteUnlock();
}

void ZnxLayerElementArray::AddMultiple(int32_t n) {
  if (n <= 0) return;
  if (!BeginSizeChange()) return;
  if (!mHolder->AppendZeroed(n)) mStatus = eBadValue;
  WriteUnlock();
}

void ZnxLayerElementArray::Clear() {
  if (!BeginSizeChange()) return;
  mHolder->Free();
  WriteUnlock();
}

// ---- element writes -------------------------------------------------------------------------

bool ZnxLayerElementArray::BeginWrite(int32_t index, int32_t limit, const void* pointer,
                                      int32_t dataType) {
  mStatus = eBadValue;
  // The index must lie in 0..limit. InsertAt passes the count, which allows an append, while SetAt
  // and RemoveAt pass the last index. The staged status values tell which check failed.
  if (!mHolder || !pointer || index < 0 || index > limit) return false;
  if (!CheckType(dataType)) return false;
  mStatus = eWriteLockFailed;
  if (!WriteLock()) return false;
  mStatus = eSuccess;
  return true;
}

int32_t ZnxLayerElementArray::Add(const void* value, int32_t dataType) {
  const int32_t count = mHolder ? mHolder->GetCount() : 0;
  return InsertAt(count, value, dataType);
}

int32_t ZnxLayerElementArray::InsertAt(int32_t index, const void* value, int32_t dataType) {
  const int32_t count = mHolder ? mHolder->GetCount() : 0;
  if (!BeginWrite(index, count, value, dataType)) return -1;
  int32_t result = index;
  if (!mHolder->InsertOne(index, value)) {
    mStatus = eBadValue;
    result = -1;
  }
  WriteUnlock();
  return result;
}

void ZnxLayerElementArray::SetAt(int32_t index, const void* value, int32_t dataType) {
  const int32_t count = mHolder ? mHolder->GetCount() : 0;
  if (!BeginWrite(index, count - 1, value, dataType)) return;
  // Exactly one stride of bytes is read from the caller's value.
  std::memcpy(mHolder->GetValueAt(index), value, size_t(mHolder->GetStride()));
  WriteUnlock();
}

void ZnxLayerElementArray::SetLast(const void* value, int32_t dataType) {
  const int32_t count = mHolder ? mHolder->GetCount() : 0;
  SetAt(count - 1, value, dataType);
}

void ZnxLayerElementArray::RemoveAt(int32_t index, void* destination, int32_t dataType) {
  const int32_t count = mHolder ? mHolder->GetCount() : 0;
  if (!BeginWrite(index, count - 1, destination, dataType)) return;
  std::memcpy(destination, mHolder->GetValueAt(index), size_t(mHolder->GetStride()));
  mHolder->RemoveOne(index);
  WriteUnlock();
}

void ZnxLayerElementArray::RemoveLast(void* destination, int32_t dataType) {
  const int32_t count = mHolder ? mHolder->GetCount() : 0;
  RemoveAt(count - 1, destination, dataType);
}

bool ZnxLayerElementArray::Remove(const void* value, int32_t dataType) {
  const int32_t index = Find(value, dataType);
  if (index < 0) return false;
  // The removed value is the one searched for; the copy goes to a scratch value.
  uint8_t scratch[128];
  RemoveAt(index, scratch, dataType);
  return mStatus == eSuccess;
}

// ---- element reads --------------------------------------------------------------------------

bool ZnxLayerElementArray::GetAt(int32_t index, void* destination, int32_t dataType) {
  mStatus = eBadValue;
  if (!mHolder || !destination) return false;
  if (!CheckType(dataType)) return false;
  const int32_t stride = mHolder->GetStride();
  if (index < 0 || index >= mHolder->GetCount()) {
    mStatus = eBadValue;
    // An out-of-range read also zero-fills the destination as well as failing.
    std::memset(destination, 0, size_t(stride));
    return false;
  }
  mStatus = eReadLockFailed;
  if (ReadLock() == 0) return false;
  // The before-access hook may have changed the values.
  bool copied = false;
  if (index < mHolder->GetCount()) {
    std::memcpy(destination, mHolder->GetValueAt(index), size_t(stride));
    mStatus = eSuccess;
    copied = true;
  } else {
    std::memset(destination, 0, size_t(stride));
  }
  ReadUnlock();
  return copied;
}

bool ZnxLayerElementArray::GetLast(void* destination, int32_t dataType) {
  const int32_t count = mHolder ? mHolder->GetCount() : 0;
  return GetAt(count - 1, destination, dataType);
}

int32_t ZnxLayerElementArray::Search(int64_t from, bool forward, const void* value,
                                     int32_t dataType) {
  mStatus = eBadValue;
  if (!mHolder || !value) return -1;
  if (!CheckType(dataType)) return -1;
  mStatus = eReadLockFailed;
  if (ReadLock() == 0) return -1;
  const int64_t count = mHolder->GetCount();
  const size_t stride = size_t(mHolder->GetStride());
  int32_t found = -1;
  // A backward search that starts past the end starts at the last value instead.
  if (!forward && from >= count) from = count - 1;
  // Values match byte for byte. Example: FindBefore(0) starts at -1, so the loop never runs and -1
  // comes back.
  for (int64_t i = from; i >= 0 && i < count; i += forward ? 1 : -1) {
    if (std::memcmp(mHolder->GetValueAt(int32_t(i)), value, stride) == 0) {
      found = int32_t(i);
      mStatus = eSuccess;
      break;
    }
  }
  ReadUnlock();
  return found;
}

int32_t ZnxLayerElementArray::FindAfter(int32_t after, const void* value, int32_t dataType) {
  if (after < -1) {
    mStatus = eBadValue;
    return -1;
  }
  // FindAfter(-1) searches from value 0; anything below -1 is refused.
  return Search(int64_t(after) + 1, true, value, dataType);
}

int32_t ZnxLayerElementArray::FindBefore(int32_t before, const void* value, int32_t dataType) {
  return Search(int64_t(before) - 1, false, value, dataType);
}

bool ZnxLayerElementArray::IsEqual(const ZnxLayerElementArray& other) const {
  if (this == &other) return true;
  const int32_t count = mHolder ? mHolder->GetCount() : 0;
  const int32_t otherCount = other.mHolder ? other.mHolder->GetCount() : 0;
  if (count != otherCount) return false;
  // Two empty arrays are equal whatever their types. Otherwise the strides, and then every byte,
  // must match.
  if (count == 0) return true;
  if (mHolder->GetStride() != other.mHolder->GetStride()) return false;
  return std::memcmp(mHolder->GetValues(), other.mHolder->GetValues(),
                     size_t(int64_t(count) * mHolder->GetStride())) == 0;
}

// ---- pointers -------------------------------------------------------------------------------

void* ZnxLayerElementArray::GetPointerAt(int32_t index, int32_t dataType) {
  if (!mHolder) return nullptr;
  if (!CheckType(dataType)) return nullptr;
  if (mReadLockCount > 0) return nullptr;
  if (mAccessMode & eReadLock) {
    mStatus = eAccessConflict;
    return nullptr;
  }
  if (index < 0 || index >= mHolder->GetCount()) {
    mStatus = eBadValue;
    return nullptr;
  }
  mHolder->BeforeAccess(*this);
  // The write lock is held only around the hook and the lookup. The returned address is therefore
  // unlocked and points into a buffer that a later reallocation can replace.
  mWriteLocked = true;
  if (index >= mHolder->GetCount()) {
    // The hook shrank the values under the index.
    mStatus = eBadValue;
    WriteUnlock();
    return nullptr;
  }
  void* address = mHolder->GetValueAt(index);
  mStatus = eSuccess;
  WriteUnlock();
  return address;
}

void ZnxLayerElementArray::GetLockedPointerAt(int32_t index, void** pointer, int32_t dataType) {
  if (!pointer) {
    mStatus = eBadValue;
    return;
  }
  *pointer = nullptr;
  if (!CheckType(dataType)) return;
  // Needs a write lock that the caller already holds, and no hook runs here.
  if (!mWriteLocked || !mHolder) {
    mStatus = eWriteLockFailed;
    return;
  }
  if (index < 0 || index >= mHolder->GetCount()) {
    mStatus = eBadValue;
    return;
  }
  *pointer = mHolder->GetValueAt(index);
  mStatus = eSuccess;
}

void* ZnxLayerElementArray::GetRawData() {
  // Marks raw access, which IsInUse then reports.
  mRawAccess = true;
  return mHolder ? mHolder->GetValues() : nullptr;
}

// ---- whole-array access ---------------------------------------------------------------------

bool ZnxLayerElementArray::ConvertCopy(int32_t dataType, void** buffer, int32_t* stride) {
  if (!buffer || !stride || !mHolder) return false;
  *buffer = nullptr;
  const int32_t size = ValueSize(dataType);
  if (size == 0 || OwnsMemory(dataType) || OwnsMemory(mDataType)) return false;
  const int32_t count = mHolder->GetCount();
  // At least one value is allocated, so an empty array still yields a non-null copy. Any failed
  // conversion frees the copy and fails the whole call.
  auto* copy = static_cast<uint8_t*>(ZnxCalloc(size_t(count > 0 ? count : 1), size_t(size)));
  for (int32_t i = 0; i < count; ++i) {
    if (!ZnxConvertValue(copy + int64_t(i) * size, dataType, mHolder->GetValueAt(i),
                         mDataType)) {
      ZnxFree(copy);
      return false;
    }
  }
  *buffer = copy;
  *stride = size;
  return true;
}

void ZnxLayerElementArray::FreeCopy(void* copy, int32_t dataType) {
  (void)dataType;  // copies never hold values that own memory
  ZnxFree(copy);
}

void* ZnxLayerElementArray::GetLocked(int32_t mode, int32_t dataType) {
  if (!mHolder) {
    mStatus = eBadValue;
    return nullptr;
  }
  const bool wantsRead = (mode & eReadLock) != 0;
  const bool wantsWrite = (mode & eWriteLock) != 0;
  // Read-only access works like ReadLock and read-write access like WriteLock. Write-only access
  // discards the current values through ReleaseAndRelock but keeps the count.
  if (wantsRead && !wantsWrite) {
    if (mWriteLocked) {
      mStatus = eLockRefused;
      return nullptr;
    }
    if (mAccessMode & eWriteLock) {
      mStatus = eAccessConflict;
      return nullptr;
    }
    mHolder->BeforeAccess(*this);
    ++mReadLockCount;
  } else if (wantsRead && wantsWrite) {
    // Refused without a status while readers are present.
    if (mReadLockCount > 0) return nullptr;
    if (mAccessMode & eReadLock) {
      mStatus = eAccessConflict;
      return nullptr;
    }
    mHolder->BeforeAccess(*this);
    mWriteLocked = true;
  } else if (wantsWrite) {
    if (mReadLockCount > 0) {
      mStatus = eLockRefused;
      return nullptr;
    }
    if (!ReleaseAndRelock()) return nullptr;
  }
  // Only the read and write bits are kept as the open access mode, which blocks the plain lock
  // calls until Release.
  mAccessMode = mode & eReadWriteLock;

  void* result = nullptr;
  // Tag 0 yields the buffer itself for arrays of type 20. For other arrays it goes to ConvertCopy,
  // which refuses it because ValueSize(0) is 0.
  if (dataType == mDataType || (dataType == 0 && mDataType == 20)) {
    result = mHolder->GetValues();
    mStatus = eSuccess;
  } else {
    void* copy = nullptr;
    int32_t stride = 0;
    if (ConvertCopy(dataType, &copy, &stride)) {
      mConvertedCopies.Add(copy);
      mCopyTypes.Add(dataType);
      // The copy's stride becomes the access stride until Release restores the holder's.
      mAccessStride = stride;
      mStatus = eSuccess;
      result = copy;
    }
  }
  if (!result) {
    // On failure the lock taken above is undone and the access mode is cleared.
    mAccessMode = 0;
    if (wantsRead && !wantsWrite) {
      if (!mWriteLocked && mReadLockCount > 0) --mReadLockCount;
    } else if (wantsWrite) {
      mHolder->AfterWrite(*this);
      mWriteLocked = false;
    }
  }
  return result;
}

void ZnxLayerElementArray::Release(void** pointer, int32_t dataType) {
  const int32_t accessMode = mAccessMode;
  if (mAccessMode & eWriteLock) {
    // The mode is cleared before the after-write hook runs. For read-write access this also skips
    // the read branch below.
    mAccessMode = 0;
    if (mHolder) mHolder->AfterWrite(*this);
    mWriteLocked = false;
  }
  if (mAccessMode & eReadLock) {
    if (!mWriteLocked) {
      if (mAccessMode & eWriteLock) {
        mStatus = eAccessConflict;
      } else if (mReadLockCount > 0) {
        --mReadLockCount;
      }
    }
    // The read bit stays set until the last reader leaves.
    if (mReadLockCount == 0) mAccessMode &= ~eReadLock;
  }
  if (!pointer || !*pointer) return;
  void* given = *pointer;
  // Handing back the buffer itself only resets the pointer and the stride.
  if (mHolder && given == mHolder->GetValues()) {
    *pointer = nullptr;
    mAccessStride = mHolder->GetStride();
    return;
  }
  int32_t copyIndex = -1;
  for (int32_t i = 0; i < mConvertedCopies.GetCount(); ++i) {
    if (mConvertedCopies[i] == given) {
      copyIndex = i;
      break;
    }
  }
  if (copyIndex < 0) {
    // A pointer that is neither the buffer nor a listed copy is left alone and not freed.
    mStatus = eForeignPointer;
    return;
  }
  const int32_t copyType = mCopyTypes[copyIndex];
  mConvertedCopies.RemoveAt(copyIndex);
  mCopyTypes.RemoveAt(copyIndex);
  (void)dataType;  // the copy knows its own type; a different one would misread it
  if ((accessMode & eWriteLock) && mHolder) {
    const int32_t count = mHolder->GetCount();
    // After write access the copy's values are converted back. The count is kept, the old values
    // are replaced by zeroed ones, and each value is converted from the copy's own type. The first
    // failure stops the loop, leaving the rest zeroed.
    if (ReleaseAndRelock()) {
      mHolder->ResizeTo(count);
      const int32_t size = ValueSize(copyType);
      auto* values = static_cast<const uint8_t*>(given);
      for (int32_t i = 0; i < count; ++i) {
        if (!ZnxConvertValue(mHolder->GetValueAt(i), mDataType, values + int64_t(i) * size,
                             copyType)) {
          mStatus = eConversionFailed;
          break;
        }
      }
      WriteUnlock();
    }
  }
  FreeCopy(given, copyType);
  *pointer = nullptr;
  mAccessStride = mHolder ? mHolder->GetStride() : ValueSize(mDataType);
}

void ZnxLayerElementArray::Assign(ZnxLayerElementArray& other) {
  if (&other == this) return;
  if (other.mDataType != mDataType) {
    mStatus = eUnsupportedType;
    return;
  }
  // GetCount reports -1 while the other array is write locked, which aborts with a failed write
  // lock.
  const int32_t count = other.GetCount();
  mStatus = eWriteLockFailed;
  if (count < 0 || !mHolder || !other.mHolder) return;
  if (!ReleaseAndRelock()) return;
  mHolder->Free();
  // The values are discarded and count zeroed ones are appended. Then as many values as the other
  // array still holds are copied in.
  bool grown = count == 0 || mHolder->AppendZeroed(count);
  if (grown && count > 0) {
    const int32_t available = other.mHolder->GetCount();
    const int32_t copied = available < count ? available : count;
    std::memcpy(mHolder->GetValues(), other.mHolder->GetValues(),
                size_t(int64_t(copied) * mHolder->GetStride()));
  }
  mWriteLocked = true;
  // WriteUnlock runs the after-write hook and releases the lock taken by ReleaseAndRelock.
  WriteUnlock();
  mStatus = grown ? eSuccess : eBadValue;
}
