#include "sdk/foundation/znx_array.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "sdk/foundation/znx_string.h"

namespace {

std::vector<int32_t> Items(const ZnxArray<int32_t>& a) { return {a.begin(), a.end()}; }

// A realloc handler that records the last request and can be told to fail.
size_t gLastReallocSize = 0;
bool gReallocFails = false;
void* RecordingRealloc(void* block, size_t size) {
  gLastReallocSize = size;
  return gReallocFails ? nullptr : std::realloc(block, size);
}

class ReallocHook {
 public:
  explicit ReallocHook(bool fail) : mOld(ZnxGetReallocHandler()) {
    gReallocFails = fail;
    gLastReallocSize = 0;
    ZnxSetReallocHandler(&RecordingRealloc);
  }
  ~ReallocHook() { ZnxSetReallocHandler(mOld); }

 private:
  ZnxReallocProc mOld;
};

TEST(ZnxArray, InsertPositionsAndRefusals) {
  ZnxArray<int32_t> a;
  EXPECT_EQ(a.InsertAt(-1, 7), -1);
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.Add(1), 0);
  EXPECT_EQ(a.Add(2), 1);
  EXPECT_EQ(a.Add(3), 2);
  EXPECT_EQ(a.InsertAt(100, 4), 3);  // past the end appends
  EXPECT_EQ(a.InsertAt(0, 0), 0);
  EXPECT_EQ(a.InsertAt(2, 9), 2);
  EXPECT_EQ(a.InsertAt(-5, 8), -1);
  EXPECT_EQ(Items(a), (std::vector<int32_t>{0, 1, 9, 2, 3, 4}));
}

TEST(ZnxArray, GrowthSteps) {
  struct Case {
    bool growByOne;
    std::vector<int32_t> capacities;
  };
  for (const Case& c : {Case{false, {1, 2, 4, 4, 8}}, Case{true, {1, 2, 3, 4, 5}}}) {
    ZnxArray<double> a;
    for (size_t i = 0; i < c.capacities.size(); ++i) {
      ASSERT_EQ(a.InsertAt(a.GetCount(), double(i), c.growByOne), int32_t(i));
      EXPECT_EQ(a.GetCapacity(), c.capacities[i]) << "growByOne " << c.growByOne << " step " << i;
    }
  }
}

// The element passed in may be one of the array's own, both when the tail moves in place and
// when the storage is reallocated first.
TEST(ZnxArray, InsertingOwnElement) {
  for (bool full : {false, true}) {
    ZnxArray<int32_t> a;
    a.Add(10);
    a.Add(20);
    a.Add(30);  // capacity 4: room for one more
    if (full) a.Resize(3);
    ASSERT_EQ(a.GetCapacity() == a.GetCount(), full);
    EXPECT_EQ(a.InsertAt(0, a[2]), 0);
    EXPECT_EQ(Items(a), (std::vector<int32_t>{30, 10, 20, 30})) << "full " << full;
    EXPECT_EQ(a.InsertAt(1, a[0]), 1);
    EXPECT_EQ(Items(a), (std::vector<int32_t>{30, 30, 10, 20, 30}));
  }
  // Wide elements go the same way.
  struct Wide {
    double v[16];
  };
  ZnxArray<Wide> w;
  Wide x{};
  x.v[15] = 5;
  w.Add(x);
  x.v[15] = 6;
  w.Add(x);
  w.InsertAt(0, w[1]);
  EXPECT_EQ(w[0].v[15], 6);
  EXPECT_EQ(w[1].v[15], 5);
}

TEST(ZnxArray, Resize) {
  ZnxArray<int32_t> a;
  EXPECT_TRUE(a.Resize(0));
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_FALSE(a.Resize(-1));
  a.Add(7);
  a.Add(8);
  ASSERT_TRUE(a.Resize(5));
  EXPECT_EQ(Items(a), (std::vector<int32_t>{7, 8, 0, 0, 0}));
  EXPECT_EQ(a.GetCapacity(), 5);
  EXPECT_FALSE(a.Resize(-3));
  EXPECT_EQ(a.GetCount(), 5);

  ZnxArray<int32_t> b;
  for (int32_t i = 0; i < 5; ++i) b.Add(i);
  b.RemoveLast();
  b.RemoveLast();
  b.RemoveLast();
  ASSERT_EQ(b.GetCapacity(), 8);
  EXPECT_TRUE(b.Resize(2));  // trims the spare storage
  EXPECT_EQ(b.GetCapacity(), 2);
  EXPECT_EQ(Items(b), (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(b.Resize(0));
  EXPECT_EQ(b.GetData(), nullptr);
  EXPECT_EQ(b.GetCapacity(), 0);
}

// Fresh blocks full of garbage, as recycled heap memory would be: a large array made through
// the large-page path must still zero its new elements itself.
void* ArrayGarbageRealloc(void* block, size_t size) {
  void* grown = std::realloc(block, size);
  if (!block && grown) std::memset(grown, 0xA5, size);
  return grown;
}

TEST(ZnxArray, LargeFreshResizeStillZeroes) {
  const ZnxReallocProc old = ZnxGetReallocHandler();
  ZnxSetReallocHandler(&ArrayGarbageRealloc);
  // 5 MB of int32: over the size that is mapped up front.
  constexpr int32_t kCount = 5 << 18;
  ZnxArray<int32_t> a;
  ASSERT_TRUE(a.Resize(kCount));
  int32_t nonZero = 0;
  for (int32_t v : a) nonZero += v != 0;
  EXPECT_EQ(nonZero, 0);
  // A grown array keeps its values and zeroes only the tail.
  a[kCount - 1] = 9;
  ASSERT_TRUE(a.Resize(kCount + 3));
  EXPECT_EQ(a[kCount - 1], 9);
  EXPECT_EQ(a[kCount + 2], 0);
  a.Clear();
  ZnxSetReallocHandler(old);
}

// Sizing to fill stores like Resize (exact storage, elements kept, refusals change nothing)
// and leaves the new elements to the caller: the garbage of the fresh block stays.
TEST(ZnxArray, ResizeToFillSizesAsResizeWithoutClearing) {
  const ZnxReallocProc old = ZnxGetReallocHandler();
  ZnxSetReallocHandler(&ArrayGarbageRealloc);
  ZnxArray<int32_t> a;
  ASSERT_TRUE(a.ResizeToFill(4));
  EXPECT_EQ(a.GetCapacity(), 4);
  EXPECT_EQ(a[3], static_cast<int32_t>(0xA5A5A5A5));
  for (int32_t i = 0; i < 4; ++i) a[i] = i;
  EXPECT_FALSE(a.ResizeToFill(-1));
  ASSERT_TRUE(a.ResizeToFill(2));
  EXPECT_EQ(Items(a), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(a.GetCapacity(), 2);
  a.Clear();
  ZnxSetReallocHandler(old);
}

// A failed reallocation leaves the array as it was, and a huge count asks the allocator for its
// full size instead of a wrapped one.
TEST(ZnxArray, FailedGrowthLeavesArrayUnchanged) {
  ZnxArray<double> a;
  a.Add(1.5);
  const double* data = a.GetData();
  {
    ReallocHook hook(true);
    EXPECT_EQ(a.Add(2.5), -1);
    EXPECT_FALSE(a.Resize(INT32_MAX));
    EXPECT_EQ(gLastReallocSize, size_t(INT32_MAX) * sizeof(double));
    EXPECT_FALSE(a.Resize(3));
  }
  EXPECT_EQ(a.GetCount(), 1);
  EXPECT_EQ(a.GetCapacity(), 1);
  EXPECT_EQ(a.GetData(), data);
  EXPECT_EQ(a[0], 1.5);
}

// Growth that a signed 32-bit capacity cannot hold is refused before any allocation.
TEST(ZnxArray, CapacityNeverWraps) {
  struct Probe : ZnxArray<char> {
    void Fake(int32_t size, int32_t capacity) {
      mSize = size;
      mCapacity = capacity;
    }
  };
  ReallocHook hook(false);
  Probe p;
  p.Add('a');  // real storage of one byte
  void* data = p.GetData();
  for (auto [capacity, growByOne] : {std::pair{INT32_MAX / 2 + 1, false},
                                     std::pair{INT32_MAX, false}, std::pair{INT32_MAX, true}}) {
    p.Fake(capacity, capacity);
    gLastReallocSize = 0;
    EXPECT_EQ(p.InsertAt(0, 'b', growByOne), -1);
    EXPECT_EQ(gLastReallocSize, 0u);
    EXPECT_EQ(p.GetCount(), capacity);
    EXPECT_EQ(p.GetData(), data);
  }
  p.Fake(1, 1);
}

TEST(ZnxArray, RemoveAtGetAtAndCopies) {
  ZnxArray<int32_t> a;
  for (int32_t i = 0; i < 4; ++i) a.Add(i * 10);
  EXPECT_EQ(a.RemoveAt(1), 10);
  EXPECT_EQ(a.RemoveAt(3), 0);
  EXPECT_EQ(a.RemoveAt(-1), 0);
  EXPECT_EQ(Items(a), (std::vector<int32_t>{0, 20, 30}));
  EXPECT_EQ(a.GetAt(2), 30);
  EXPECT_EQ(a.GetAt(3), 0);

  ZnxArray<int32_t> copy(a);
  copy[0] = 99;
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(copy.GetCapacity(), 3);
  ZnxArray<int32_t> moved(std::move(copy));
  EXPECT_EQ(copy.GetData(), nullptr);
  EXPECT_EQ(Items(moved), (std::vector<int32_t>{99, 20, 30}));
  a = moved;
  EXPECT_EQ(Items(a), Items(moved));
}

TEST(ZnxArray, ClearAndDeleteAndClear) {
  ZnxArray<int32_t> empty;
  empty.Clear();
  EXPECT_EQ(empty.GetData(), nullptr);

  static int destroyed;
  destroyed = 0;  // a static keeps the count of any earlier run in this process
  struct Base {
    virtual ~Base() { ++destroyed; }
  };
  struct Other {
    virtual ~Other() = default;
    int64_t pad = 0;
  };
  struct Derived : Other, Base {
    ~Derived() override { ++destroyed; }
  };
  ZnxArray<Base*> owned;
  owned.Add(ZnxNew<Base>());
  owned.Add(nullptr);
  owned.Add(ZnxNew<Derived>());  // a base at a non-zero offset inside its block
  owned.DeleteAndClear();
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(owned.GetCount(), 0);
  EXPECT_EQ(owned.GetData(), nullptr);

  // A string-pointer array owns its strings; the sanitizer build reports any that leak.
  ZnxArray<ZnxString*> texts;
  texts.Add(new (ZnxMalloc(sizeof(ZnxString))) ZnxString("a longer text than a few bytes"));
  texts.Add(nullptr);
  texts.Add(new (ZnxMalloc(sizeof(ZnxString))) ZnxString("b"));
  texts.Clear();
  EXPECT_EQ(texts.GetCount(), 0);
  EXPECT_EQ(texts.GetData(), nullptr);

  // DeleteAndClear on a string-pointer array frees each string exactly once.
  ZnxArray<ZnxString*> deleted;
  deleted.Add(ZnxNew<ZnxString>("first text, long enough to own a block"));
  deleted.Add(ZnxNew<ZnxString>("second"));
  deleted.DeleteAndClear();
  EXPECT_EQ(deleted.GetCount(), 0);
}

}  // namespace
