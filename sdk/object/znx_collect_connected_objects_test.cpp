/*
 * Exercises ZnxCollectConnectedObjects on small graphs, with a fresh manager per test. Link makes
 * one object a source of another's root property. ZnxProperty::Create with ConnectSourceProperty
 * and ConnectSource builds links on named properties. The tests cover depth bounds, null roots,
 * counting only new insertions, walking sources of non-root properties, cycles and a filter that
 * rejects all objects.
 */
#include "sdk/object/znx_collect_connected_objects.h"

#include <gtest/gtest.h>

#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

namespace {

class CollectConnected : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  ZnxObject* Make(const char* name) { return ZnxObject::Create(mManager, name); }
  // source becomes a source of target's root property.
  static void Link(ZnxObject* target, ZnxObject* source) {
    // In a void helper, a failed ASSERT returns from the helper only, so the calling test
    // continues.
    ASSERT_TRUE(target->GetRootProperty().ConnectSource(source));
  }

  ZnxManager* mManager = nullptr;
};

TEST_F(CollectConnected, DepthBoundsTheWalk) {
  // a <- b <- c <- d: each level of depth reaches one object further.
  ZnxObject* a = Make("a");
  ZnxObject* b = Make("b");
  ZnxObject* c = Make("c");
  ZnxObject* d = Make("d");
  Link(a, b);
  Link(b, c);
  Link(c, d);
  for (uint32_t depth : {0u, 256u, 1000u}) {
    ZnxObjectSet set;
    EXPECT_EQ(ZnxCollectConnectedObjects(set, a, ZnxObjectFilterRef(), depth), 0) << depth;
    EXPECT_EQ(set.GetCount(), 0);
  }
  for (uint32_t depth : {1u, 2u, 3u, 4u, 255u}) {
    ZnxObjectSet set;
    // The chain has three objects below a, so depth 1 and depth 2 collect 1 and 2 objects, and any
    // depth of 3 or more collects all three.
    const int32_t want = depth < 3 ? static_cast<int32_t>(depth) : 3;
    EXPECT_EQ(ZnxCollectConnectedObjects(set, a, ZnxObjectFilterRef(), depth), want) << depth;
    EXPECT_EQ(set.Find(a), nullptr) << "the root is not its own connection";
    EXPECT_EQ(set.Find(d) != nullptr, depth >= 3);
  }
  ZnxObjectSet set;
  EXPECT_EQ(ZnxCollectConnectedObjects(set, nullptr, ZnxObjectFilterRef(), 5), 0);
}

TEST_F(CollectConnected, PropertyConnectionsBringTheirOwnersOnce) {
  ZnxObject* root = Make("root");
  ZnxObject* twice = Make("twice");
  ZnxObject* deep = Make("deep");
  ZnxProperty in = ZnxProperty::Create(root, ZnxNumberDT, "in");
  ZnxProperty out = ZnxProperty::Create(twice, ZnxNumberDT, "out");
  // Connecting in to out makes twice the owner of a source property. The later Link also makes
  // twice a direct source, yet it must be counted once.
  ASSERT_TRUE(in.ConnectSourceProperty(out));
  Link(root, twice);  // and directly, too
  ZnxProperty deepIn = ZnxProperty::Create(twice, ZnxNumberDT, "deepIn");
  ASSERT_TRUE(deepIn.ConnectSource(deep));

  ZnxObjectSet set;
  set.Insert(Make("already there"));
  // The set starts with one unrelated object. The expected 2 is twice and deep only.
  EXPECT_EQ(ZnxCollectConnectedObjects(set, root, ZnxObjectFilterRef(), 255), 2)
      << "counts only what this call added";
  EXPECT_NE(set.Find(twice), nullptr);
  EXPECT_NE(set.Find(deep), nullptr) << "sources of other properties are walked as well";
}

TEST_F(CollectConnected, CyclesEndAndTheFilterDecides) {
  ZnxObject* a = Make("a");
  ZnxObject* b = Make("b");
  ZnxObject* c = Make("c");
  Link(a, b);
  Link(b, c);
  Link(c, a);
  ZnxObjectSet set;
  // In a <- b <- c <- a, c's source is a, so the root itself is added and all three objects are
  // counted.
  EXPECT_EQ(ZnxCollectConnectedObjects(set, a, ZnxObjectFilterRef(), 255), 3);
  EXPECT_NE(set.Find(a), nullptr) << "reachable from itself through the cycle";

  // A filter no object passes collects nothing. Connection points keep a view per filter
  // once asked; beyond that, a walk gives back every reference it takes.
  ZnxObjectFilterRef none = ZnxObjectFilter::Not(ZnxObjectFilter::OfClass(ZnxObject::ClassId).Get());
  ZnxObjectSet filtered;
  EXPECT_EQ(ZnxCollectConnectedObjects(filtered, a, none, 255), 0);
  // Read after the first walk, so the per-filter views created by that walk are already counted.
  // The second walk must then leave the count unchanged.
  const int32_t references = none->GetRefCount();
  EXPECT_EQ(ZnxCollectConnectedObjects(filtered, a, none, 255), 0);
  EXPECT_EQ(none->GetRefCount(), references);
  EXPECT_EQ(filtered.GetCount(), 0);
}

}  // namespace
