#include "sdk/object/znx_link_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "sdk/foundation/znx_alloc.h"

namespace {

std::vector<int> LinkListContents(const ZnxLinkList<int>& list) {
  std::vector<int> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(list[i]);
  return out;
}

// Front, back and middle edits in every mix, against a plain vector: the free room before the
// first entry must never show in the order or the indices.
TEST(ZnxLinkListTest, EditsAtBothEndsAndInsideFollowAPlainVector) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    ZnxLinkList<int> list;
    std::vector<int> model;
    for (int step = 0; step < 3000; ++step) {
      const int n = static_cast<int>(model.size());
      const unsigned what = rng() % 6;
      if (what < 3 || n == 0) {
        // Front, back or anywhere; an index past the end appends.
        const int at = what == 0 ? 0 : (what == 1 ? n + 3 : static_cast<int>(rng() % (n + 1)));
        ASSERT_EQ(list.InsertAt(at, step), at < n ? at : n);
        model.insert(model.begin() + (at < n ? at : n), step);
      } else {
        const int at = what == 3 ? 0 : (what == 4 ? n - 1 : static_cast<int>(rng() % n));
        ASSERT_EQ(list.RemoveAt(at), model[at]);
        model.erase(model.begin() + at);
      }
      ASSERT_EQ(LinkListContents(list), model) << "step " << step;
    }
    EXPECT_EQ(list.RemoveAt(-1), 0);
    EXPECT_EQ(list.RemoveAt(list.GetCount()), 0);
    EXPECT_EQ(list.InsertAt(-1, 5), -1);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.Add(9), 0);
    EXPECT_EQ(LinkListContents(list), std::vector<int>{9});
  }
}

// A list emptied from the front, as a scene's teardown empties its member list, and filled
// again keeps its order.
TEST(ZnxLinkListTest, EmptiedFromTheFrontThenRefilled) {
  ZnxLinkList<int> list;
  for (int i = 0; i < 1000; ++i) list.Add(i);
  for (int i = 0; i < 999; ++i) ASSERT_EQ(list.RemoveAt(0), i);
  EXPECT_EQ(LinkListContents(list), std::vector<int>{999});
  std::vector<int> want{999};
  for (int i = 0; i < 100; ++i) {
    list.Add(i);
    want.push_back(i);
    list.InsertAt(0, -i);
    want.insert(want.begin(), -i);
  }
  EXPECT_EQ(LinkListContents(list), want);
}

// Blocks the SDK allocator handed out and took back while one of these is alive.
class LinkListBlockCount {
 public:
  LinkListBlockCount()
      : mMalloc(ZnxGetMallocHandler()), mFree(ZnxGetFreeHandler()) {
    sTaken = sGiven = 0;
    ZnxSetMallocHandler(&Take);
    ZnxSetFreeHandler(&Give);
  }
  ~LinkListBlockCount() {
    ZnxSetMallocHandler(mMalloc);
    ZnxSetFreeHandler(mFree);
  }
  LinkListBlockCount(const LinkListBlockCount&) = delete;
  LinkListBlockCount& operator=(const LinkListBlockCount&) = delete;
  int Taken() const { return sTaken; }
  int Held() const { return sTaken - sGiven; }

 private:
  static void* Take(size_t size) {
    ++sTaken;
    return std::malloc(size);
  }
  static void Give(void* block) {
    if (block) ++sGiven;
    std::free(block);
  }
  static inline int sTaken = 0;
  static inline int sGiven = 0;
  ZnxMallocProc mMalloc;
  ZnxFreeProc mFree;
};

// A list of one entry, as most connection points hold, takes no block; a second entry moves
// both to a block, and a list back to one entry, whichever end or the middle lost the others,
// gives the block back and keeps the right entry.
TEST(ZnxLinkListTest, OneEntryStaysInPlaceAndManyMoveToABlockAndBack) {
  {
    LinkListBlockCount blocks;
    ZnxLinkList<int> list;
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(list.Add(7 + i), 0);
      EXPECT_EQ(LinkListContents(list), std::vector<int>{7 + i});
      ASSERT_EQ(list.RemoveAt(0), 7 + i);
      EXPECT_EQ(list.GetCount(), 0);
    }
    list.Add(1);
    EXPECT_EQ(list.RemoveAt(1), 0);
    EXPECT_EQ(LinkListContents(list), std::vector<int>{1});
    EXPECT_EQ(blocks.Taken(), 0);
    EXPECT_EQ(list.InsertAt(0, 0), 0);
    EXPECT_EQ(LinkListContents(list), (std::vector<int>{0, 1}));
    EXPECT_EQ(blocks.Held(), 1);
  }

  struct Case {
    const char* name;
    std::vector<int> removals;  // indices, in the order they are removed
    int kept;
  };
  // Entries 10..14; every case removes four of them.
  const Case cases[] = {
      {"front", {0, 0, 0, 0}, 14},
      {"back", {4, 3, 2, 1}, 10},
      {"middle", {2, 1, 2, 1}, 10},
      {"both ends", {0, 3, 0, 1}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkListBlockCount blocks;
    ZnxLinkList<int> list;
    for (int i = 0; i < 5; ++i) list.Add(10 + i);
    std::vector<int> model{10, 11, 12, 13, 14};
    for (int at : c.removals) {
      ASSERT_EQ(list.RemoveAt(at), model[at]);
      model.erase(model.begin() + at);
      ASSERT_EQ(LinkListContents(list), model);
    }
    EXPECT_EQ(model, std::vector<int>{c.kept});
    EXPECT_EQ(blocks.Held(), 0);
    // Growing again, at the front this time, keeps the order.
    EXPECT_EQ(list.InsertAt(0, 9), 0);
    EXPECT_EQ(list.InsertAt(1, 8), 1);
    EXPECT_EQ(LinkListContents(list), (std::vector<int>{9, 8, c.kept}));
    EXPECT_EQ(list.RemoveAt(2), c.kept);
    EXPECT_EQ(list.RemoveAt(0), 9);
    EXPECT_EQ(LinkListContents(list), std::vector<int>{8});
    EXPECT_EQ(blocks.Held(), 0);
  }
}

}  // namespace
