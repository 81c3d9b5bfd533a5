/*
 * Tests the level bookkeeping of the subdivision geometry on a fixture that owns a manager, a
 * subdivision object and four meshes. Attach builds three levels with the middle one current. The
 * tests then check lookups, levels outside the count being ignored, shrinking, refused level
 * counts, and what Copy carries over.
 */
#include "sdk/geometry/znx_subdiv.h"

#include <gtest/gtest.h>

#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"

namespace {

class SubDivTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mSubDiv = ZnxSubDiv::Create(mManager, "s");
    for (int32_t i = 0; i < 4; ++i) mMeshes[i] = ZnxMesh::Create(mManager, "m");
  }
  // Only the manager is destroyed here; the objects it created are not freed one by one.
  void TearDown() override { mManager->Destroy(); }

  // Levels [A, B, C] with B current.
  void Attach() {
    ASSERT_TRUE(mSubDiv->InitSubdivLevel(3, 0, 3));
    EXPECT_TRUE(mSubDiv->SetBaseMesh(mMeshes[0]));
    EXPECT_TRUE(mSubDiv->SetFinestMesh(mMeshes[2]));
    // SetMesh also makes level 1 the current level, which the later checks rely on.
    mSubDiv->SetMesh(1, mMeshes[1]);
  }

  ZnxManager* mManager = nullptr;
  ZnxSubDiv* mSubDiv = nullptr;
  ZnxMesh* mMeshes[4] = {};
};

TEST_F(SubDivTest, NewObjectHasNoLevels) {
  ASSERT_NE(mSubDiv, nullptr);
  EXPECT_EQ(mSubDiv->GetAttributeType(), ZnxNodeAttribute::eSubDiv);
  EXPECT_STREQ(ZnxSubDiv::ClassId.GetFileSubType(), "Subdiv");
  EXPECT_EQ(mSubDiv->GetLevelCount(), 0);
  EXPECT_EQ(mSubDiv->GetBaseMesh(), nullptr);
  EXPECT_EQ(mSubDiv->GetFinestMesh(), nullptr);
  EXPECT_EQ(mSubDiv->GetFinestOrBaseMesh(), nullptr);
  // GetMesh never returns level 0, whether or not it has been set.
  EXPECT_EQ(mSubDiv->GetMesh(0), nullptr);
  // Nothing to attach to yet.
  EXPECT_TRUE(mSubDiv->SetBaseMesh(mMeshes[0]));
  EXPECT_TRUE(mSubDiv->SetFinestMesh(mMeshes[0]));
  // With no levels, SetMesh(0) is out of range, so the current level stays 0.
  mSubDiv->SetMesh(0, mMeshes[0]);
  EXPECT_EQ(mSubDiv->GetBaseMesh(), nullptr);
  EXPECT_EQ(mSubDiv->GetFinestOrBaseMesh(), nullptr);
  EXPECT_EQ(mSubDiv->GetCurrentLevel(), 0);
}

TEST_F(SubDivTest, LevelsAreAttachedAndLookedUp) {
  Attach();
  EXPECT_EQ(mSubDiv->GetSettingB(), 3);
  EXPECT_EQ(mSubDiv->GetCurrentLevel(), 1);
  EXPECT_EQ(mSubDiv->GetBaseMesh(), mMeshes[0]);
  EXPECT_EQ(mSubDiv->GetFinestMesh(), mMeshes[2]);
  EXPECT_EQ(mSubDiv->GetFinestOrBaseMesh(), mMeshes[2]);
  // Level 0 reads null through GetMesh, level 3 lies past the count and -1 lies below it.
  const ZnxMesh* expected[] = {nullptr, mMeshes[1], mMeshes[2], nullptr, nullptr};
  const int32_t levels[] = {0, 1, 2, 3, -1};
  for (int32_t n = 0; n < 5; ++n) EXPECT_EQ(mSubDiv->GetMesh(levels[n]), expected[n]) << n;

  // A level outside the count changes nothing.
  mSubDiv->SetMesh(3, mMeshes[3]);
  mSubDiv->SetMesh(-1, mMeshes[3]);
  EXPECT_EQ(mSubDiv->GetCurrentLevel(), 1);
  // The refused SetMesh calls stored nothing, so level 3 still reads null.
  EXPECT_EQ(mSubDiv->GetMesh(3), nullptr);

  // Fewer levels keep the entries that still fit.
  ASSERT_TRUE(mSubDiv->InitSubdivLevel(2, 0, 3));
  // After shrinking to two levels, level 1 (mMeshes[1]) is the finest and level 2 reads null.
  EXPECT_EQ(mSubDiv->GetFinestMesh(), mMeshes[1]);
  EXPECT_EQ(mSubDiv->GetMesh(2), nullptr);
}

TEST_F(SubDivTest, BaseOnlyWithoutFinest) {
  ASSERT_TRUE(mSubDiv->InitSubdivLevel(2, 0, 3));
  mSubDiv->SetBaseMesh(mMeshes[0]);
  EXPECT_EQ(mSubDiv->GetFinestMesh(), nullptr);
  EXPECT_EQ(mSubDiv->GetFinestOrBaseMesh(), mMeshes[0]);
}

// Level counts come from files: below 1 or past the limit they are refused and the levels
// stay as they were, so no lookup reaches outside the array.
TEST_F(SubDivTest, BadLevelCountsAreRefused) {
  Attach();
  // Zero, a negative count, one past the limit and the largest int32 each fail, and the settings
  // passed with them are not stored.
  for (int32_t count : {0, -1, ZnxSubDiv::kMaxLevelCount + 1, 0x7fffffff}) {
    EXPECT_FALSE(mSubDiv->InitSubdivLevel(count, 7, 7)) << count;
  }
  EXPECT_EQ(mSubDiv->GetLevelCount(), 3);
  EXPECT_EQ(mSubDiv->GetSettingA(), 0);
  EXPECT_EQ(mSubDiv->GetFinestMesh(), mMeshes[2]);
  // The limit itself is accepted. The array grows with empty levels, so the finest mesh is null
  // while level 0 keeps its mesh.
  EXPECT_TRUE(mSubDiv->InitSubdivLevel(ZnxSubDiv::kMaxLevelCount, 0, 3));
  EXPECT_EQ(mSubDiv->GetFinestMesh(), nullptr);
  EXPECT_EQ(mSubDiv->GetBaseMesh(), mMeshes[0]);
}

TEST_F(SubDivTest, CopyCarriesGeometryOnly) {
  Attach();
  mSubDiv->SetSmoothness(2);
  mSubDiv->InitControlPoints(3);
  ZnxSubDiv* other = ZnxSubDiv::Create(mManager, "o");
  other->InitSubdivLevel(1, 5, 6);
  // Copy takes the control points but not the levels, settings or smoothness: other keeps its
  // single level, SettingA 5 and a null base mesh.
  other->Copy(*mSubDiv);
  EXPECT_EQ(other->GetControlPointsCount(), 3);
  EXPECT_EQ(other->GetLevelCount(), 1);
  EXPECT_EQ(other->GetSettingA(), 5);
  EXPECT_EQ(other->GetSmoothness(), 0);
  EXPECT_EQ(other->GetBaseMesh(), nullptr);
}

}  // namespace
