/*
 * Exercises the layer element array, mostly in its int32 form, checking each call's result and the
 * status word it leaves. A parameterised suite replays lock sequences step by step against one
 * three-value array, so each table of steps states which lock, access and write combinations are
 * refused and with which status. Other cases cover block growth and zeroing, insert, remove and
 * search, out-of-range and foreign-type calls, converted copies with their write-back, and
 * whole-array assignment and equality. One case swaps the global realloc handler and must restore
 * the previous one before it ends.
 */
#include "sdk/geometry/znx_layer_element_array.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_vector4.h"

namespace {

using Array = ZnxLayerElementArrayTemplate<int32_t>;
using S = ZnxLayerElementArray::EStatus;

void Fill(Array& array, std::initializer_list<int32_t> values) {
  for (int32_t v : values) array.Add(v);
}

// Copies the whole array into a vector so that its full contents can be checked in one
// expectation.
std::vector<int32_t> Values(Array& array) {
  std::vector<int32_t> out;
  const int32_t count = array.GetCount();
  for (int32_t i = 0; i < count; ++i) out.push_back(array.GetAt(i));
  return out;
}

// ---- the lock protocol, as sequences of operations ------------------------------------------

enum class Op { ReadLock, ReadUnlock, WriteLock, WriteUnlock, Locked, Release, Count, Add, SetAt };

// One call in a sequence, with its expected outcome. WriteUnlock and SetAt return nothing, so
// their steps record IsWriteLocked and whether the status stayed success; Release records whether
// the caller's pointer is still set.
struct Step {
  Op op;
  int32_t arg;     // mode for Locked, value for Add and SetAt
  int64_t result;  // return value; pointers as 1 (non-null) or 0
  int32_t status;  // expected status afterwards, -1 when not checked
};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

class LockProtocol : public ::testing::TestWithParam<Sequence> {};

TEST_P(LockProtocol, FollowsTheTable) {
  Array array;
  Fill(array, {1, 2, 3});
  // Clears any status left by filling, so the first step's status check sees only its own call.
  array.ClearStatus();
  // Pointers handed out by GetLocked, kept as a stack: each Release step gives back the most
  // recent one, so accesses are released in reverse order.
  std::vector<void*> handed;
  int index = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE(index++);
    int64_t result = 0;
    switch (step.op) {
      case Op::ReadLock:
        result = array.ReadLock();
        break;
      case Op::ReadUnlock:
        result = array.ReadUnlock();
        break;
      case Op::WriteLock:
        result = array.WriteLock();
        break;
      case Op::WriteUnlock:
        array.WriteUnlock();
        result = array.IsWriteLocked();
        break;
      case Op::Locked: {
        void* p = array.GetLocked(step.arg, 10);
        if (p) handed.push_back(p);
        result = p != nullptr;
        break;
      }
      case Op::Release: {
        void* p = handed.back();
        handed.pop_back();
        array.Release(&p, 10);
        result = p != nullptr;
        break;
      }
      case Op::Count:
        result = array.GetCount();
        break;
      case Op::Add:
        result = array.Add(step.arg);
        break;
      case Op::SetAt:
        array.SetAt(0, step.arg);
        result = array.GetStatus() == S::eSuccess;
        break;
    }
    EXPECT_EQ(result, step.result);
    if (step.status >= 0) {
      EXPECT_EQ(array.GetStatus(), step.status);
    }
  }
}

// Traced: read locks return their new depth (1, 2, 1, 0), and one unlock too many returns -1 while
// the status stays success. A write lock is refused under a read lock, and a read lock under a
// write lock, with no status. Writes under a read lock fail with status 5; reads under a write
// lock fail with status 6. Two write locks need only one unlock. A plain WriteUnlock during a
// read-write access keeps the lock and sets status 8. Read accesses nest, but a write access
// beside them is refused with status 4.
INSTANTIATE_TEST_SUITE_P(
    Sequences, LockProtocol,
    ::testing::Values(
        Sequence{"ReadLocksNest",
                 {{Op::ReadLock, 0, 1, 0},
                  {Op::ReadLock, 0, 2, 0},
                  {Op::ReadUnlock, 0, 1, 0},
                  {Op::ReadUnlock, 0, 0, 0},
                  {Op::ReadUnlock, 0, -1, 0}}},
        Sequence{"WritesRefusedWhileReadLocked",
                 {{Op::ReadLock, 0, 1, 0},
                  {Op::WriteLock, 0, 0, 0},
                  {Op::Add, 9, -1, S::eWriteLockFailed},
                  {Op::Count, 0, 3, 0},
                  {Op::ReadUnlock, 0, 0, 0},
                  {Op::Add, 9, 3, 0}}},
        Sequence{"WriteLockDoesNotCount",
                 {{Op::WriteLock, 0, 1, 0},
                  {Op::WriteLock, 0, 1, 0},
                  {Op::ReadLock, 0, 0, 0},
                  {Op::Count, 0, -1, S::eReadLockFailed},
                  {Op::WriteUnlock, 0, 0, -1},
                  {Op::Count, 0, 3, 0}}},
        Sequence{"ReadWriteAccessBlocksReaders",
                 {{Op::Locked, 3, 1, 0},
                  {Op::Count, 0, -1, S::eReadLockFailed},
                  {Op::Locked, 1, 0, S::eLockRefused},
                  {Op::WriteUnlock, 0, 1, S::eAccessConflict},
                  {Op::Release, 0, 0, -1},
                  {Op::Count, 0, 3, 0}}},
        Sequence{"ReadAccessBlocksWriters",
                 {{Op::Locked, 1, 1, 0},
                  {Op::WriteLock, 0, 0, 0},
                  {Op::Locked, 2, 0, S::eLockRefused},
                  {Op::Locked, 3, 0, -1},
                  {Op::SetAt, 5, 0, S::eWriteLockFailed},
                  {Op::Locked, 1, 1, 0},
                  {Op::Release, 0, 0, -1},
                  {Op::Release, 0, 0, -1},
                  {Op::SetAt, 5, 1, 0},
                  {Op::WriteLock, 0, 1, 0}}},
        Sequence{"WriteOnlyAccessStartsFromZeros",
                 {{Op::Locked, 2, 1, 0},
                  {Op::Release, 0, 0, -1},
                  {Op::Count, 0, 3, 0},
                  {Op::Add, 4, 3, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Write-only access (mode 2) hands out the array's own values already zeroed, so 4 and 5 are gone
// and writing only index 1 leaves {0, 8}.
TEST(LayerElementArray, WriteOnlyAccessZeroesTheValues) {
  Array array;
  Fill(array, {4, 5});
  int32_t* values = array.GetLocked(ZnxLayerElementArray::eWriteLock);
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(values[1], 0);
  values[1] = 8;
  array.Release(&values);
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(Values(array), (std::vector<int32_t>{0, 8}));
  EXPECT_FALSE(array.IsInUse());
}

// ---- growth ---------------------------------------------------------------------------------

TEST(LayerElementArray, GrowsInBlocksOfFourAndDoublesOnInsert) {
  // A block holds four values. The first Add allocates one block; the fifth Add, at index 4, finds
  // the block full and doubles the storage to two.
  Array array;
  EXPECT_EQ(array.Add(10), 0);
  EXPECT_EQ(array.GetHolder()->GetCapacity(), 1);
  for (int32_t i = 1; i < 4; ++i) array.Add(i);
  EXPECT_EQ(array.GetHolder()->GetCapacity(), 1);
  EXPECT_EQ(array.Add(5), 4);
  EXPECT_EQ(array.GetHolder()->GetCapacity(), 2);

  // Resize keeps exactly (n + 3) / 4 blocks but never fewer than one, so a count of 0 still holds
  // a block. Only Clear drops the storage, after which GetRawData has nothing to return.
  array.Resize(0);
  EXPECT_EQ(array.GetCount(), 0);
  EXPECT_EQ(array.GetHolder()->GetCapacity(), 1);
  array.Clear();
  EXPECT_EQ(array.GetRawData(), nullptr);
  EXPECT_EQ(array.GetCount(), 0);
}

TEST(LayerElementArray, SizeChangesZeroNewValuesAndRefuseBadSizes) {
  Array array;
  Fill(array, {1, 2, 3, 4, 5, 6});
  array.SetCount(2);  // lowers the count only
  EXPECT_EQ(array.GetHolder()->GetCapacity(), 2);
  // Zeroing also covers storage kept from the earlier six values: the old 3, 4 and 5 at indices 2
  // to 4 come back as 0.
  array.SetCount(5);  // values beyond the old count come back as zero
  EXPECT_EQ(Values(array), (std::vector<int32_t>{1, 2, 0, 0, 0}));
  // (9 + 3) / 4 = 3 blocks. Resize(3) then shrinks the storage to (3 + 3) / 4 = 1 block and keeps
  // the first three values.
  array.Resize(9);
  EXPECT_EQ(array.GetHolder()->GetCapacity(), 3);
  EXPECT_EQ(array.GetAt(8), 0);
  array.Resize(3);
  EXPECT_EQ(array.GetHolder()->GetCapacity(), 1);
  EXPECT_EQ(Values(array), (std::vector<int32_t>{1, 2, 0}));

  // A negative Resize is refused with status 3 and the count is kept, while SetCount clamps a
  // negative count to 0.
  array.Resize(-1);
  EXPECT_EQ(array.GetStatus(), S::eBadValue);
  EXPECT_EQ(array.GetCount(), 3);
  array.SetCount(-4);  // counts as 0
  EXPECT_EQ(array.GetCount(), 0);

  // Beyond what a 32-bit count of values can hold: refused, nothing changes.
  Fill(array, {7});
  // One value plus kMaxCount would pass the largest count, so the whole growth is refused. Zero
  // and negative counts add nothing.
  array.AddMultiple(ZnxLayerElementArrayHolder::kMaxCount);
  EXPECT_EQ(array.GetStatus(), S::eBadValue);
  EXPECT_EQ(Values(array), (std::vector<int32_t>{7}));
  array.AddMultiple(0);
  array.AddMultiple(-3);
  EXPECT_EQ(array.GetCount(), 1);
}

TEST(LayerElementArray, GrowthToFillKeepsValuesAndLaterGrowthIsZeroed) {
  Array array;
  Fill(array, {1, 2, 3});
  // Grows the count to 6 without zeroing indices 3 to 5; the read-write access below fills each of
  // them before anything reads them.
  array.SetCountToFill(6);
  EXPECT_EQ(array.GetStatus(), S::eSuccess);
  ASSERT_EQ(array.GetCount(), 6);
  int32_t* values = array.GetLocked(ZnxLayerElementArray::eReadWriteLock);
  ASSERT_NE(values, nullptr);
  for (int32_t i = 3; i < 6; ++i) values[i] = i + 1;
  array.Release(&values);
  EXPECT_EQ(Values(array), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  // Lowering the count keeps the storage that holds 3 and 4 at indices 2 and 3. SetCount zeroes
  // them on regrowth, giving {1, 2, 0, 0}.
  array.SetCountToFill(2);  // lowers the count only
  array.SetCount(4);
  EXPECT_EQ(Values(array), (std::vector<int32_t>{1, 2, 0, 0}));
  // kMaxCount + 1 is past the limit, so the call is refused with status 3 and the count stays 4.
  array.SetCountToFill(ZnxLayerElementArrayHolder::kMaxCount + 1);
  EXPECT_EQ(array.GetStatus(), S::eBadValue);
  EXPECT_EQ(array.GetCount(), 4);
}

// Hands out fresh blocks full of garbage, as recycled heap memory would be, so that a large
// array made through the large-page path must still zero every value itself.
void* LayerElementArrayGarbageRealloc(void* block, size_t size) {
  // Only a fresh allocation (a null block) is filled with a fixed nonzero pattern, so any zero
  // read back from a fresh array comes from the array's own clearing.
  void* grown = std::realloc(block, size);
  if (!block && grown) std::memset(grown, 0xA5, size);
  return grown;
}

TEST(LayerElementArray, LargeFreshArraysStillComeBackZeroed) {
  const ZnxReallocProc old = ZnxGetReallocHandler();
  ZnxSetReallocHandler(&LayerElementArrayGarbageRealloc);
  // 32-byte values: 150,000 of them are 4.8 MB, over the size that is mapped up front.
  constexpr int32_t kCount = 150000;
  ZnxLayerElementArrayTemplate<ZnxVector4> grown, resized;
  grown.SetCount(kCount);
  // kCount + 1 values need 37,501 blocks, and the last block holds a single value.
  resized.Resize(kCount + 1);
  const ZnxVector4 zero(0, 0, 0, 0);
  int32_t nonZero = 0;
  for (int32_t i = 0; i < kCount; ++i) nonZero += grown.GetAt(i) != zero;
  for (int32_t i = 0; i <= kCount; ++i) nonZero += resized.GetAt(i) != zero;
  EXPECT_EQ(nonZero, 0);
  EXPECT_EQ(grown.GetCount(), kCount);
  EXPECT_EQ(resized.GetCount(), kCount + 1);
  // Values written stay through a later growth, and the new tail is zero.
  grown.SetAt(kCount - 1, ZnxVector4(1, 2, 3, 4));
  // Growing from 150,000 to 150,005 values keeps index 149,999 and zeroes the five new values.
  grown.SetCount(kCount + 5);
  EXPECT_EQ(grown.GetAt(kCount - 1), ZnxVector4(1, 2, 3, 4));
  EXPECT_EQ(grown.GetAt(kCount + 4), zero);
  grown.Clear();
  resized.Clear();
  ZnxSetReallocHandler(old);
}

TEST(LayerElementArray, InsertRemoveAndSearch) {
  Array array;
  Fill(array, {1, 2, 3, 2});
  // {1, 2, 3, 2} becomes {9, 1, 2, 3, 2}. Index 5 equals the count and appends; index 7 is past it
  // and is refused with -1 and status 3.
  EXPECT_EQ(array.InsertAt(0, 9), 0);
  EXPECT_EQ(array.InsertAt(5, 8), 5);
  EXPECT_EQ(array.InsertAt(7, 8), -1);
  EXPECT_EQ(array.GetStatus(), S::eBadValue);
  EXPECT_EQ(Values(array), (std::vector<int32_t>{9, 1, 2, 3, 2, 8}));

  const int32_t two = 2;
  // Find starts after -1, so index 0 is checked first. FindAfter(2) skips index 2 and finds 4.
  // FindBefore searches downward from below its index; 100 still finds the last 2 at index 4, and
  // nothing below 2 holds a 2.
  EXPECT_EQ(array.Find(&two, 10), 2);
  EXPECT_EQ(array.FindAfter(2, &two, 10), 4);
  EXPECT_EQ(array.FindBefore(4, &two, 10), 2);
  EXPECT_EQ(array.FindBefore(100, &two, 10), 4);
  EXPECT_EQ(array.FindBefore(2, &two, 10), -1);

  int32_t removed = 0;
  // RemoveAt copies out the removed 9. Remove takes the first 2, now at index 1, and RemoveLast
  // takes the 8, leaving {1, 3, 2}.
  array.RemoveAt(0, &removed, 10);
  EXPECT_EQ(removed, 9);
  EXPECT_TRUE(array.Remove(&two, 10));
  array.RemoveLast(&removed, 10);
  EXPECT_EQ(removed, 8);
  EXPECT_EQ(Values(array), (std::vector<int32_t>{1, 3, 2}));
  array.RemoveAt(3, &removed, 10);
  EXPECT_EQ(array.GetStatus(), S::eBadValue);
  EXPECT_EQ(array.GetCount(), 3);
}

// ---- indices and types ----------------------------------------------------------------------

TEST(LayerElementArray, GetAtOutsideZeroFillsOneValue) {
  ZnxLayerElementArrayTemplate<ZnxVector4> array;
  array.Add(ZnxVector4(1, 2, 3, 4));
  ZnxVector4 out(9, 9, 9, 9);
  // Out of range, GetAt overwrites the caller's 9s with one zeroed 32-byte value and returns false
  // with status 3.
  EXPECT_FALSE(array.GetAt(5, &out, 15));
  EXPECT_EQ(array.GetStatus(), S::eBadValue);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[3], 0.0);
  EXPECT_FALSE(array.GetAt(-1, &out, 15));
}

TEST(LayerElementArray, ForeignTypesAreRefusedWithoutTouchingMemory) {
  // A one-byte bool array asked for four-double values: nothing may be copied either way.
  ZnxLayerElementArrayTemplate<bool> array;
  array.Add(true);
  struct Case {
    const char* what;
    bool (*run)(ZnxLayerElementArray&, double*);
  };
  // SetAt returns nothing, so its case always returns false and is judged by the status and the
  // untouched buffer.
  const Case cases[] = {
      {"GetAt", [](ZnxLayerElementArray& a, double* v) { return a.GetAt(0, v, 15); }},
      {"SetAt",
       [](ZnxLayerElementArray& a, double* v) {
         a.SetAt(0, v, 15);
         return false;
       }},
      {"Add", [](ZnxLayerElementArray& a, double* v) { return a.Add(v, 15) >= 0; }},
      {"Find", [](ZnxLayerElementArray& a, double* v) { return a.Find(v, 15) >= 0; }},
      {"GetPointerAt",
       [](ZnxLayerElementArray& a, double*) { return a.GetPointerAt(0, 15) != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double values[4] = {7, 7, 7, 7};
    array.ClearStatus();
    EXPECT_FALSE(c.run(array, values));
    EXPECT_EQ(array.GetStatus(), S::eUnsupportedType);
    EXPECT_EQ(values[0], 7.0);
    EXPECT_EQ(values[3], 7.0);
    EXPECT_EQ(array.GetCount(), 1);
    EXPECT_TRUE(array.GetAt(0));
  }

  Array ints;
  Fill(ints, {1});
  const float f = 2.5f;
  // A float is not converted into an int32 array on SetAt: the status becomes 1 and the stored 1
  // stays.
  ints.SetAt(0, &f, 11);
  EXPECT_EQ(ints.GetStatus(), S::eUnsupportedType);
  EXPECT_EQ(ints.GetAt(0), 1);
}

TEST(LayerElementArray, PointerAccessChecksTheIndex) {
  Array array;
  Fill(array, {1, 2, 3});
  // GetPointerAt gives a writable address without taking the write lock, and a write through it
  // shows up at once.
  auto* p = static_cast<int32_t*>(array.GetPointerAt(1, 10));
  ASSERT_NE(p, nullptr);
  *p = 20;
  EXPECT_EQ(array.GetAt(1), 20);
  EXPECT_FALSE(array.IsWriteLocked());
  for (int32_t bad : {-1, 3, 1000}) {
    EXPECT_EQ(array.GetPointerAt(bad, 10), nullptr);
    EXPECT_EQ(array.GetStatus(), S::eBadValue);
    EXPECT_FALSE(array.IsWriteLocked());
  }

  // Preset to a non-null marker, so the call's reset to null can be seen.
  void* locked = reinterpret_cast<void*>(1);
  array.GetLockedPointerAt(0, &locked, 10);
  EXPECT_EQ(locked, nullptr);
  EXPECT_EQ(array.GetStatus(), S::eWriteLockFailed);
  ASSERT_TRUE(array.WriteLock());
  // Under the write lock, index 2 is the last value. Index 3 equals the count and is refused with
  // status 3.
  array.GetLockedPointerAt(2, &locked, 10);
  EXPECT_NE(locked, nullptr);
  array.GetLockedPointerAt(3, &locked, 10);
  EXPECT_EQ(locked, nullptr);
  EXPECT_EQ(array.GetStatus(), S::eBadValue);
  array.WriteUnlock();
}

// ---- converted copies -----------------------------------------------------------------------

TEST(LayerElementArray, ConvertedCopiesReadAndWriteBack) {
  Array array;
  Fill(array, {1, 2});
  // Code 12 asks for double values, so the array hands out a converted copy. GetStride reports the
  // copy's 8-byte values until Release, then the array's own 4.
  auto* doubles = static_cast<double*>(array.GetLocked(ZnxLayerElementArray::eReadLock, 12));
  ASSERT_NE(doubles, nullptr);
  EXPECT_EQ(array.GetStride(), 8);
  EXPECT_EQ(doubles[0], 1.0);
  EXPECT_EQ(doubles[1], 2.0);
  doubles[0] = 50.0;  // a read access never writes back
  void* handed = doubles;
  array.Release(&handed, 12);
  EXPECT_EQ(handed, nullptr);
  EXPECT_EQ(array.GetStride(), 4);
  EXPECT_EQ(Values(array), (std::vector<int32_t>{1, 2}));

  doubles = static_cast<double*>(array.GetLocked(ZnxLayerElementArray::eReadWriteLock, 12));
  ASSERT_NE(doubles, nullptr);
  // A read-write copy is converted back on Release, and 7.9 returns as 7 with status success.
  doubles[0] = 7.9;
  handed = doubles;
  array.Release(&handed, 12);
  EXPECT_EQ(array.GetStatus(), S::eSuccess);
  EXPECT_EQ(Values(array), (std::vector<int32_t>{7, 2}));
  EXPECT_FALSE(array.IsInUse());
}

TEST(LayerElementArray, RefusedConversionsLeaveTheArrayUnlocked) {
  // Built directly on the base class with code 16. Neither access mode converts its values to
  // int32, and each refusal undoes its lock, so the array ends unused with count 2.
  ZnxLayerElementArray matrices(16);
  matrices.AddMultiple(2);
  EXPECT_EQ(matrices.GetLocked(ZnxLayerElementArray::eReadLock, 10), nullptr);
  EXPECT_EQ(matrices.GetLocked(ZnxLayerElementArray::eReadWriteLock, 10), nullptr);
  EXPECT_FALSE(matrices.IsInUse());
  EXPECT_EQ(matrices.GetCount(), 2);

  // Text values own memory the array never constructs: no copies in or out of text.
  Array ints;
  Fill(ints, {3});
  EXPECT_EQ(ints.GetLocked(ZnxLayerElementArray::eReadLock, 18), nullptr);
  EXPECT_FALSE(ints.IsInUse());
}

TEST(LayerElementArray, ReleaseOfAForeignPointerKeepsIt) {
  Array a;
  Array b;
  Fill(a, {1});
  Fill(b, {2});
  // b hands out a double copy that a has no record of. a refuses it with status 7 and leaves the
  // pointer set for b, which takes it back and nulls it.
  void* fromB = b.GetLocked(ZnxLayerElementArray::eReadLock, 12);
  ASSERT_NE(fromB, nullptr);
  void* pointer = fromB;
  a.Release(&pointer, 12);
  EXPECT_EQ(a.GetStatus(), S::eForeignPointer);
  EXPECT_EQ(pointer, fromB);
  b.Release(&pointer, 12);
  EXPECT_EQ(pointer, nullptr);
}

TEST(LayerElementArray, CopiesStillHeldAreFreedWithTheArray) {
  auto* array = new Array();
  Fill(*array, {1, 2, 3});
  // The copy is never released, so deleting the array must free it.
  EXPECT_NE(array->GetLocked(ZnxLayerElementArray::eReadLock, 12), nullptr);
  delete array;  // the sanitizer build reports a leak otherwise
}

// ---- whole arrays ---------------------------------------------------------------------------

TEST(LayerElementArray, AssignmentAndEquality) {
  Array a;
  Array b;
  Fill(a, {4, 5, 6});
  Fill(b, {1});
  EXPECT_FALSE(a == b);
  // The template assignment runs Assign, so {1} is replaced by all three values and their count.
  b = a;
  EXPECT_EQ(b.GetStatus(), S::eSuccess);
  EXPECT_EQ(Values(b), (std::vector<int32_t>{4, 5, 6}));
  EXPECT_TRUE(a == b);
  auto& same = b;  // through a reference: no compiler warning for self-assignment
  b = same;
  EXPECT_EQ(b.GetCount(), 3);

  Array empty;
  Array cleared;
  Fill(cleared, {1});
  cleared.Clear();
  // A fresh array and a cleared one both lack values, and IsEqual treats them as equal.
  EXPECT_TRUE(empty == cleared);

  ZnxLayerElementArrayTemplate<double> doubles;
  // A double array holds another type, so Assign sets status 1 and b keeps its three values.
  b.Assign(doubles);
  EXPECT_EQ(b.GetStatus(), S::eUnsupportedType);
  EXPECT_EQ(b.GetCount(), 3);
}

TEST(LayerElementArray, ValueSizesFollowTheTypeCodes) {
  // Pairs of type code and value size. Codes 0 and 24 give 0, and -17 gives the same 4 as 17.
  const int32_t sizes[][2] = {{1, 1},  {2, 1},   {3, 2},  {4, 2},   {5, 4},   {6, 8},
                              {7, 8},  {8, 2},   {9, 1},  {10, 4},  {11, 4},  {12, 8},
                              {13, 16}, {14, 24}, {15, 32}, {16, 128}, {17, 4}, {18, 8},
                              {19, 8}, {20, 8},  {21, 24}, {22, 24}, {23, 10}, {-17, 4},
                              {0, 0},  {24, 0}};
  for (const auto& s : sizes) {
    EXPECT_EQ(ZnxLayerElementArray::ValueSize(s[0]), s[1]) << s[0];
  }
}

}  // namespace
