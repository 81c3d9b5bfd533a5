#pragma once
// An untyped growable array. Each instance points at a static, read-only operations record
// that tells it how big its elements are and how to copy and destroy them, so one body of
// code serves every element type.

#include <cstdint>

struct ZnxElementOps {
  // Copy-constructs one element; does nothing when dst is null.
  void (*copy)(void* dst, const void* src);
  void (*copyRange)(void* dst, const void* src, int32_t n);
  // Either destroy entry may be null.
  void (*destroyOne)(void* p);
  void (*destroyRange)(void* p, int32_t n);
  // Number of elements between two element addresses.
  int32_t (*distance)(const void* end, const void* begin);
  uint32_t elementSize;
};

// Plain element types: a plain copy, nothing to destroy, so elements may move bytewise.
extern const ZnxElementOps kZnxElementOpsInt32;
extern const ZnxElementOps kZnxElementOpsPointer;
extern const ZnxElementOps kZnxElementOpsPoint2;
extern const ZnxElementOps kZnxElementOpsPoint3;

class ZnxGenericArray {
 public:
  // Constructs `n` raw slots at p.
  using ConstructRangeProc = void (*)(void* p, int32_t n);
  // Constructs one slot from an argument.
  using ConstructWithProc = void (*)(void* slot, const void* argument);

  explicit ZnxGenericArray(const ZnxElementOps* ops) { Init(ops); }
  ~ZnxGenericArray() { Destroy(); }
  ZnxGenericArray(const ZnxGenericArray&) = delete;
  ZnxGenericArray& operator=(const ZnxGenericArray&) = delete;

  void Init(const ZnxElementOps* ops);
  // n slots at once (count = capacity = n, no storage when n <= 0), constructed by the
  // routine when one is given.
  void ConstructWithCount(int32_t n, ConstructRangeProc constructRange, const ZnxElementOps* ops);
  void ConstructFilled(int32_t n, const void* value, const ZnxElementOps* ops);
  void CopyConstruct(const ZnxGenericArray& other);
  void Destroy();
  // Destroys the elements and keeps the storage.
  void Clear();
  void Reserve(int32_t n);
  void Resize(int32_t n, ConstructRangeProc constructRange = nullptr);
  void ResizeWithValue(int32_t n, const void* value);

  void Push(const void* src);
  void* PushUninitialised();
  void PushPointer(const void* p);
  void PushWith(ConstructWithProc routine, const void* argument = nullptr);
  void AppendArray(const ZnxGenericArray& other);
  void Assign(const ZnxGenericArray& other);
  void AssignRange(const void* first, const void* last);

  // Positions are element addresses inside the array (End() included). Each insert returns
  // the position of the first new element, valid after any reallocation.
  void* OpenSlotAt(void* position);
  void* InsertCopy(void* position, const void* src);
  void* InsertWith(void* position, ConstructWithProc routine, const void* argument = nullptr);
  void* InsertPointer(void* position, const void* p);
  void* InsertCopies(void* position, int32_t n, const void* value);
  void* InsertRange(void* position, const void* first, const void* last);
  void PopBack();
  void* EraseAt(void* position);
  void* EraseRange(void* first, void* last);
  // Exchanges storage, count and capacity, not the operations.
  void Swap(ZnxGenericArray& other);

  int32_t Count() const { return mCount; }
  int32_t Capacity() const { return mCapacity; }
  bool IsEmpty() const { return mCount == 0; }
  const ZnxElementOps* Ops() const { return mOps; }
  void* Data() const { return mData; }
  void* At(int32_t i) const { return static_cast<char*>(mData) + static_cast<int64_t>(i) * mOps->elementSize; }
  void* Begin() const { return mData; }
  void* End() const { return mData ? At(mCount) : nullptr; }
  template <class T>
  T& Get(int32_t i) const { return *static_cast<T*>(At(i)); }
  void* PointerAt(int32_t i) const { return Get<void*>(i); }

 private:
  void SetCapacity(int32_t capacity);
  void GrowForOne();
  int32_t IndexOf(const void* position) const;
  // Moves the tail from index `at` up by n slots, growing exactly when asked.
  void OpenSlots(int32_t at, int32_t n, bool exactGrowth);

  void* mData;
  int32_t mCount;
  int32_t mCapacity;
  const ZnxElementOps* mOps;
};
