/*
 * Tests the deformer on a fresh manager for each test. The tests read its default properties and
 * kind, then check that only one cache stays connected and that Copy shares the cache between
 * deformers instead of creating another one.
 */
#include "sdk/scene/znx_vertex_cache_deformer.h"

#include <gtest/gtest.h>

#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/shading/znx_cache.h"

namespace {

class VertexCacheDeformerTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }
  ZnxManager* mManager = nullptr;
};

TEST_F(VertexCacheDeformerTest, NewDeformer) {
  ZnxVertexCacheDeformer* deformer = ZnxVertexCacheDeformer::Create(mManager, "deformer");
  EXPECT_TRUE(deformer->Active.Get<bool>());
  EXPECT_STREQ(deformer->ChannelName.Get<ZnxString>().Buffer(), "");
  EXPECT_STREQ(deformer->CacheSet.Get<ZnxString>().Buffer(), "ZnxCacheExport");
  EXPECT_EQ(deformer->ChannelType.Get<int32_t>(), ZnxVertexCacheDeformer::ePositions);
  // Enum value 3 is labelled "UserDefined".
  EXPECT_STREQ(deformer->ChannelType.GetEnumValue(3), "UserDefined");
  EXPECT_EQ(deformer->GetCache(), nullptr);
  EXPECT_EQ(deformer->GetDeformerType(), ZnxDeformer::eVertexCache);
  EXPECT_STREQ(deformer->GetKindName(), "VertexCacheDeformer");
  ASSERT_EQ(deformer->GetKindFlags().GetCount(), 1);
  EXPECT_STREQ(deformer->GetKindFlags().GetStringAt(0), "Deformer");
}

TEST_F(VertexCacheDeformerTest, OneCacheAtATimeSharedByCopies) {
  ZnxVertexCacheDeformer* deformer = ZnxVertexCacheDeformer::Create(mManager, "deformer");
  ZnxCache* first = ZnxCache::Create(mManager, "first");
  ZnxCache* second = ZnxCache::Create(mManager, "second");
  deformer->SetCache(first);
  deformer->SetCache(second);
  EXPECT_EQ(deformer->GetCache(), second);
  // Replacing the cache leaves one source, not two.
  EXPECT_EQ(deformer->GetRootProperty().CountSources(), 1);
  deformer->SetCache(nullptr);
  // A null cache leaves the current one in place.
  EXPECT_EQ(deformer->GetCache(), second);

  deformer->ChannelName.Set(ZnxString("points"));
  const int32_t objects = mManager->GetObjectCount();
  ZnxVertexCacheDeformer* copy = ZnxVertexCacheDeformer::Create(mManager, "copy");
  copy->SetCache(first);
  copy->Copy(*deformer);
  // Copy replaced the copy's own cache "first" with the source's cache.
  EXPECT_EQ(copy->GetCache(), second);
  EXPECT_STREQ(copy->ChannelName.Get<ZnxString>().Buffer(), "points");
  // Shared, not duplicated: the copy is the only new object.
  EXPECT_EQ(mManager->GetObjectCount(), objects + 1);
  // The cache now feeds both the deformer and the copy.
  EXPECT_EQ(second->GetRootProperty().CountDestinations(), 2);
  // A source without a cache leaves the copy's cache as it was.
  ZnxVertexCacheDeformer* bare = ZnxVertexCacheDeformer::Create(mManager, "bare");
  copy->Copy(*bare);
  EXPECT_EQ(copy->GetCache(), second);
}

}  // namespace
