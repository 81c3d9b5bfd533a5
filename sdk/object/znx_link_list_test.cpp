#include "sdk/object/znx_link_list.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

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

}  // namespace
