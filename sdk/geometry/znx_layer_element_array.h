#pragma once
// The value store under every layer element: a growable array of fixed-size values of one
// data type (by type code), a status word holding the result of the last operation, and a
// small locking protocol that guards the raw pointers handed to callers. GetLocked hands out
// the values themselves or a converted copy in another type; Release takes the copy back.
// The locks are single-thread bookkeeping, not synchronisation.

#include <cstddef>
#include <cstdint>

#include "sdk/foundation/znx_array.h"

class ZnxLayerElementArray;

// Owns the storage of one array: a header of count (int32) and capacity (int32, in blocks of
// four values) followed by the values. Subclasses hook the array's accesses.
class ZnxLayerElementArrayHolder {
 public:
  explicit ZnxLayerElementArrayHolder(int32_t stride) : mStride(stride) {}
  virtual ~ZnxLayerElementArrayHolder();
  ZnxLayerElementArrayHolder(const ZnxLayerElementArrayHolder&) = delete;
  ZnxLayerElementArrayHolder& operator=(const ZnxLayerElementArrayHolder&) = delete;

  // Run after every write unlock and before every lock of the owning array.
  virtual void AfterWrite(ZnxLayerElementArray& array) { (void)array; }
  virtual void BeforeAccess(ZnxLayerElementArray& array) { (void)array; }

  int32_t GetStride() const { return mStride; }
  int32_t GetCount() const;
  int32_t GetCapacity() const;
  uint8_t* GetValues() const;
  uint8_t* GetValueAt(int32_t index) const { return GetValues() + int64_t(index) * mStride; }

  // Storage rules, without locks or status. Failures leave everything as it was.
  // Inserts one value (copied from value) at index 0..count; doubles the capacity when full.
  bool InsertOne(int32_t index, const void* value);
  // Appends n zeroed values, growing to exactly the blocks needed.
  bool AppendZeroed(int32_t n);
  // The same with the n values left unset (the storage past them is still zeroed), for a
  // writer that fills every one of them before anything reads them.
  bool AppendUnset(int32_t n);
  // Sets the count to n with storage of exactly (n + 3) / 4 blocks (at least one).
  bool ResizeTo(int32_t n);
  void RemoveOne(int32_t index);
  // Lowers the count only; the storage stays.
  void LowerCount(int32_t n);
  void Free();

  // Largest count any array can hold: the capacity in values must stay a 32-bit count.
  static constexpr int32_t kMaxCount = 0x7FFFFFFC;

 private:
  bool Reallocate(int64_t blocks);

  uint8_t* mBuffer = nullptr;
  int32_t mStride;
};

class ZnxLayerElementArray {
 public:
  enum EStatus : int32_t {
    eSuccess = 0,
    eUnsupportedType = 1,
    eConversionFailed = 2,
    eBadValue = 3,
    eLockRefused = 4,
    eWriteLockFailed = 5,
    eReadLockFailed = 6,
    eForeignPointer = 7,
    eAccessConflict = 8,
  };
  enum ELockMode : int32_t {
    eReadLock = 1,
    eWriteLock = 2,
    eReadWriteLock = 3,
  };

  // Bytes of one value of a type code as the arrays store it; 0 for codes without values.
  static int32_t ValueSize(int32_t dataType);

  explicit ZnxLayerElementArray(int32_t dataType);
  virtual ~ZnxLayerElementArray();
  ZnxLayerElementArray(const ZnxLayerElementArray&) = delete;
  ZnxLayerElementArray& operator=(const ZnxLayerElementArray&) = delete;

  // The values in the array's own type or, for another type, a converted copy that stays
  // the array's until Release. Null when refused (the lock is then undone).
  virtual void* GetLocked(int32_t mode, int32_t dataType);
  // Ends the access of GetLocked; a converted copy taken for writing is converted back. The
  // caller's pointer becomes null unless it was not handed out by this array (status 7).
  virtual void Release(void** pointer, int32_t dataType);
  // Value size of the buffer last handed out; the own value size outside an access.
  virtual int32_t GetStride() const { return mAccessStride; }
  // A new buffer of every value converted to the type, or false when a value does not convert.
  virtual bool ConvertCopy(int32_t dataType, void** buffer, int32_t* stride);

  int32_t GetDataType() const { return mDataType; }
  int32_t GetStatus() const { return mStatus; }
  void ClearStatus() { mStatus = eSuccess; }
  int32_t GetReadLockCount() const { return mReadLockCount; }
  bool IsWriteLocked() const { return mWriteLocked; }
  int32_t GetAccessMode() const { return mAccessMode; }

  int32_t GetCount();
  void SetCount(int32_t n);
  void Resize(int32_t n);
  void AddMultiple(int32_t n);
  // As SetCount, except that values added are left unset: the caller writes each of them
  // (through a write lock) before the array is read. Large arrays are written once instead of
  // cleared and then written.
  void SetCountToFill(int32_t n);
  void Clear();

  int32_t Add(const void* value, int32_t dataType);
  int32_t InsertAt(int32_t index, const void* value, int32_t dataType);
  void SetAt(int32_t index, const void* value, int32_t dataType);
  void SetLast(const void* value, int32_t dataType);
  void RemoveAt(int32_t index, void* destination, int32_t dataType);
  void RemoveLast(void* destination, int32_t dataType);
  bool Remove(const void* value, int32_t dataType);

  // Copies the value at index. Out of range the destination gets zero bytes of the value
  // size; a type other than the array's (or 0) leaves it untouched with status 1.
  bool GetAt(int32_t index, void* destination, int32_t dataType);
  bool GetFirst(void* destination, int32_t dataType) { return GetAt(0, destination, dataType); }
  bool GetLast(void* destination, int32_t dataType);
  int32_t Find(const void* value, int32_t dataType) { return FindAfter(-1, value, dataType); }
  int32_t FindAfter(int32_t after, const void* value, int32_t dataType);
  int32_t FindBefore(int32_t before, const void* value, int32_t dataType);

  // Same count and the same bytes, or both without values.
  bool IsEqual(const ZnxLayerElementArray& other) const;
  bool operator==(const ZnxLayerElementArray& other) const { return IsEqual(other); }

  // Address of one value for writing in place; null outside 0..count-1 (status 3).
  void* GetPointerAt(int32_t index, int32_t dataType);
  // Only while write-locked; null (status 5) otherwise, and null outside the values (status 3).
  void GetLockedPointerAt(int32_t index, void** pointer, int32_t dataType);
  // The first value, or null without storage; marks the array as in use for good.
  void* GetRawData();
  bool IsInUse() const;

  // Takes ownership of the holder; the current one is deleted with its values.
  void SetHolder(ZnxLayerElementArrayHolder* holder);
  ZnxLayerElementArrayHolder* GetHolder() const { return mHolder; }

  int32_t ReadLock();
  int32_t ReadUnlock();
  bool WriteLock();
  void WriteUnlock();
  // A write lock with every value zeroed (the count stays).
  bool ReleaseAndRelock();

  // this = other, both of one data type: every value copied, count included; another type
  // sets status 1.
  void Assign(ZnxLayerElementArray& other);

 private:
  bool CheckType(int32_t dataType);
  // The common start of Add, InsertAt, SetAt and RemoveAt: true when the write may go on.
  bool BeginWrite(int32_t index, int32_t limit, const void* pointer, int32_t dataType);
  // The common start of SetCount, Resize, AddMultiple and Clear.
  bool BeginSizeChange();
  // SetCount and SetCountToFill: values added are zeroed or left for the caller.
  void ChangeCount(int32_t n, bool zeroed);
  // The first index from `from` on (or down) whose stored bytes equal the value's.
  int32_t Search(int64_t from, bool forward, const void* value, int32_t dataType);
  void FreeCopy(void* copy, int32_t dataType);

  int32_t mDataType;
  int32_t mStatus = eSuccess;
  int32_t mReadLockCount = 0;
  bool mWriteLocked = false;
  ZnxLayerElementArrayHolder* mHolder = nullptr;
  int32_t mAccessStride;
  int32_t mAccessMode = 0;
  bool mRawAccess = false;
  ZnxArray<void*> mConvertedCopies;
  // Type of each converted copy, parallel to mConvertedCopies.
  ZnxArray<int32_t> mCopyTypes;
};

class ZnxVector2;
class ZnxVector4;
class ZnxColor;

// The type code a typed array passes for its values.
template <typename T>
struct ZnxLayerElementValueType;
template <> struct ZnxLayerElementValueType<int32_t> { static constexpr int32_t kCode = 10; };
template <> struct ZnxLayerElementValueType<bool> { static constexpr int32_t kCode = 9; };
template <> struct ZnxLayerElementValueType<float> { static constexpr int32_t kCode = 11; };
template <> struct ZnxLayerElementValueType<double> { static constexpr int32_t kCode = 12; };
template <> struct ZnxLayerElementValueType<ZnxVector2> { static constexpr int32_t kCode = 13; };
template <> struct ZnxLayerElementValueType<ZnxVector4> { static constexpr int32_t kCode = 15; };
template <> struct ZnxLayerElementValueType<ZnxColor> { static constexpr int32_t kCode = 15; };
template <typename P>
struct ZnxLayerElementValueType<P*> { static constexpr int32_t kCode = 20; };

// The array of one value type; every call passes the type's code.
template <typename T>
class ZnxLayerElementArrayTemplate : public ZnxLayerElementArray {
 public:
  static constexpr int32_t kType = ZnxLayerElementValueType<T>::kCode;

  ZnxLayerElementArrayTemplate() : ZnxLayerElementArray(kType) {}
  explicit ZnxLayerElementArrayTemplate(int32_t dataType) : ZnxLayerElementArray(dataType) {}

  // The value, or zero bytes outside the values.
  T GetAt(int32_t index) {
    alignas(T) unsigned char bytes[sizeof(T)];
    ZnxLayerElementArray::GetAt(index, bytes, kType);
    T value;
    __builtin_memcpy(static_cast<void*>(&value), bytes, sizeof(T));
    return value;
  }
  void SetAt(int32_t index, const T& value) { ZnxLayerElementArray::SetAt(index, &value, kType); }
  int32_t Add(const T& value) { return ZnxLayerElementArray::Add(&value, kType); }
  int32_t InsertAt(int32_t index, const T& value) {
    return ZnxLayerElementArray::InsertAt(index, &value, kType);
  }
  int32_t Find(const T& value) { return ZnxLayerElementArray::Find(&value, kType); }
  T* GetLocked(int32_t mode) {
    return static_cast<T*>(ZnxLayerElementArray::GetLocked(mode, kType));
  }
  void Release(T** pointer) {
    ZnxLayerElementArray::Release(reinterpret_cast<void**>(pointer), kType);
  }
  using ZnxLayerElementArray::Add;
  using ZnxLayerElementArray::Find;
  using ZnxLayerElementArray::GetAt;
  using ZnxLayerElementArray::GetLocked;
  using ZnxLayerElementArray::InsertAt;
  using ZnxLayerElementArray::Release;
  using ZnxLayerElementArray::SetAt;

  ZnxLayerElementArrayTemplate& operator=(ZnxLayerElementArrayTemplate& other) {
    Assign(other);
    return *this;
  }
};
