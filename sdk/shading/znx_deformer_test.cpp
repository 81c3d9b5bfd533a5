/*
 * Tests the deformer classes against a fresh manager for each test. The tests cover type names and
 * defaults, weight storage for skins and clusters, array resizing and trimming, and the loss of
 * shear in cluster matrices. They also cover link and user-data handling, geometry switching and
 * cluster removal, and how skin copy and clone treat clusters and clone tables.
 */
#include "sdk/shading/znx_deformer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_clone_manager.h"
#include "sdk/scene/znx_node.h"

namespace {

class DeformerTest : public ::testing::Test {
 protected:
  // Each test gets its own manager, destroyed in TearDown, so objects never leak between tests.
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }
  ZnxManager* mManager = nullptr;
};

// Compares all sixteen elements and reports the row and column of any mismatch.
void ExpectNear(const ZnxAffineMatrix& a, const ZnxAffineMatrix& b, double tolerance) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.Get(r, c), b.Get(r, c), tolerance) << r << c;
  }
}

}  // namespace

TEST_F(DeformerTest, TypesAndInitialState) {
  ZnxSkin* skin = ZnxSkin::Create(mManager, "skin");
  ZnxCluster* cluster = ZnxCluster::Create(mManager, "cluster");
  EXPECT_EQ(skin->GetDeformerType(), ZnxDeformer::eSkin);
  EXPECT_EQ(cluster->GetSubDeformerType(), ZnxSubDeformer::eCluster);
  EXPECT_STREQ(skin->GetTypeName(), "Deformer");
  EXPECT_STREQ(cluster->GetTypeName(), "SubDeformer");
  // The base deformer reports an empty type name, unlike the skin's "Deformer".
  EXPECT_STREQ(ZnxDeformer::Create(mManager, "d")->GetTypeName(), "");
  EXPECT_FALSE(skin->GetMultiLayer());
  EXPECT_EQ(skin->GetDeformAccuracy(), 50.0);
  EXPECT_EQ(skin->GetSkinningType(), ZnxSkin::eRigid);
  EXPECT_EQ(cluster->GetLinkMode(), ZnxCluster::eAdditive);
  // The setter stores any mode, including 0, without checking it.
  cluster->SetLinkMode(0);
  EXPECT_EQ(cluster->GetLinkMode(), 0);
  EXPECT_FALSE(cluster->IsTransformParentSet());
  EXPECT_EQ(skin->GetCluster(0), nullptr);
  EXPECT_EQ(skin->GetCluster(-1), nullptr);
  EXPECT_EQ(skin->GetGeometry(), nullptr);
  // Creating with a null container object yields null.
  EXPECT_EQ(ZnxSkin::Create(static_cast<ZnxObject*>(nullptr), "s"), nullptr);
}

TEST_F(DeformerTest, SkinWeightsAreClampedClusterWeightsAreNot) {
  ZnxSkin* skin = ZnxSkin::Create(mManager, "skin");
  ZnxCluster* cluster = ZnxCluster::Create(mManager, "cluster");
  struct Row {
    int32_t mIndex;
    double mWeight;
    double mSkinStores;
  };
  // Traced: 1.7 is stored as 1.0 by the skin but kept by the cluster; -0.2 becomes 0.0; 0.25 is
  // kept by both; the row with index -1 is dropped by both.
  const Row rows[] = {{5, 1.7, 1.0}, {5, -0.2, 0.0}, {6, 0.25, 0.25}, {-1, 0.5, 0.0}};
  for (const Row& row : rows) {
    skin->AddControlPointIndex(row.mIndex, row.mWeight);
    cluster->AddControlPointIndex(row.mIndex, row.mWeight);
  }
  skin->AddControlPointIndex(7, std::nan(""));
  // Three kept rows plus the NaN row give the skin four entries; the cluster has only three.
  ASSERT_EQ(skin->GetControlPointIndicesCount(), 4);
  ASSERT_EQ(cluster->GetControlPointIndicesCount(), 3);
  // Only the first three rows are checked, since the fourth row was dropped.
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(skin->GetControlPointIndices()[i], rows[i].mIndex);
    EXPECT_EQ(skin->GetControlPointBlendWeights()[i], rows[i].mSkinStores);
    EXPECT_EQ(cluster->GetControlPointWeights()[i], rows[i].mWeight);
  }
  // The NaN row is the skin's fourth entry, at index 3.
  EXPECT_TRUE(std::isnan(skin->GetControlPointBlendWeights()[3]));
}

TEST_F(DeformerTest, ResizeAndTrim) {
  ZnxSkin* skin = ZnxSkin::Create(mManager, "skin");
  skin->AddControlPointIndex(3, 0.5);
  skin->AddControlPointIndex(4, 0.5);
  // Growing from 2 to 4 gives indices 3, 4, 0, 0 and weights 0.5, 0.5, 0, 0.
  ASSERT_TRUE(skin->ResizeControlPointArrays(4));
  ASSERT_EQ(skin->GetControlPointIndicesCount(), 4);
  EXPECT_EQ(skin->GetControlPointIndices()[1], 4);
  EXPECT_EQ(skin->GetControlPointIndices()[3], 0);
  EXPECT_EQ(skin->GetControlPointBlendWeights()[2], 0.0);
  // A negative count fails and the size stays at 4.
  EXPECT_FALSE(skin->ResizeControlPointArrays(-1));
  EXPECT_EQ(skin->GetControlPointIndicesCount(), 4);
  EXPECT_TRUE(skin->ResizeControlPointArrays(0));
  EXPECT_EQ(skin->GetControlPointIndicesCount(), 0);
  // An empty array hands out a null data pointer.
  EXPECT_EQ(skin->GetControlPointIndices(), nullptr);

  // Appends grow the capacity past the size; trimming gives it back.
  for (int32_t i = 0; i < 3; ++i) skin->AddControlPointIndex(i, 0.5);
  skin->TrimMemory();
  EXPECT_EQ(skin->GetControlPointIndicesCount(), 3);
  // Trimming keeps the contents intact.
  EXPECT_EQ(skin->GetControlPointBlendWeights()[2], 0.5);

  ZnxCluster* cluster = ZnxCluster::Create(mManager, "c");
  EXPECT_TRUE(cluster->ResizeControlPointArrays(2));
  EXPECT_EQ(cluster->GetControlPointIndicesCount(), 2);
  EXPECT_FALSE(cluster->ResizeControlPointArrays(-3));
}

TEST_F(DeformerTest, ClusterMatricesComeBackAsTranslationRotationScaling) {
  ZnxCluster* cluster = ZnxCluster::Create(mManager, "cluster");
  const ZnxAffineMatrix trs(ZnxVector4(1, 2, 3, 1), ZnxVector4(30, 45, 60, 0), ZnxVector4(2, 3, 4, 1));
  cluster->SetTransformMatrix(trs);
  // A matrix with no shear survives the rebuild to within 1e-9.
  ExpectNear(cluster->GetTransformMatrix(), trs, 1e-9);

  // A shear along X by Y: rows (1,0,0), (0.5,1,0), (0,0,1). Rebuilt from its TRS parts.
  ZnxAffineMatrix sheared;
  sheared.SetRow(1, ZnxVector4(0.5, 1, 0, 0));
  sheared.SetRow(3, ZnxVector4(4, 5, 6, 1));
  cluster->SetTransformLinkMatrix(sheared);
  ZnxAffineMatrix back;
  cluster->GetTransformLinkMatrix(back);
  ZnxAffineMatrix expected;
  // The expected result is built the same way the getter rebuilds it.
  expected.SetTRS(sheared.GetTranslation(), sheared.GetRotation(), sheared.GetScaling());
  ExpectNear(back, expected, 1e-12);
  EXPECT_GT(std::fabs(back.Get(1, 0) - 0.5), 1e-3);  // the shear is gone
  // The translation row (4, 5, 6) survives the rebuild.
  EXPECT_EQ(back.Get(3, 1), 5.0);

  cluster->SetTransformParentMatrix(trs);
  EXPECT_TRUE(cluster->IsTransformParentSet());
  // A copy keeps the stored doubles, not the rebuilt ones.
  ZnxCluster* copy = ZnxCluster::Create(mManager, "copy");
  copy->Copy(*cluster);
  EXPECT_TRUE(copy->IsTransformParentSet());
  copy->SetTransformMatrix(ZnxAffineMatrix());
  cluster->SetTransformMatrix(ZnxAffineMatrix());
  // Both objects' transform matrices are reset, yet the copy's link matrix matches exactly, with
  // zero tolerance, because it was rebuilt from the same stored doubles.
  ExpectNear(copy->GetTransformLinkMatrix(), back, 0.0);

  cluster->Reset();
  EXPECT_FALSE(cluster->IsTransformParentSet());
  // After Reset the parent matrix is back to identity and its flag is cleared.
  EXPECT_TRUE(cluster->GetTransformParentMatrix().IsIdentity(1e-12));
  EXPECT_EQ(cluster->GetLinkMode(), ZnxCluster::eAdditive);
}

TEST_F(DeformerTest, ClusterLinkAndUserData) {
  ZnxCluster* cluster = ZnxCluster::Create(mManager, "cluster");
  ZnxNode* bone = ZnxNode::Create(mManager, "bone");
  ZnxNode* other = ZnxNode::Create(mManager, "other");
  // Null is refused and connects nothing.
  EXPECT_FALSE(cluster->SetLink(nullptr));
  EXPECT_TRUE(cluster->SetLink(bone));
  EXPECT_STREQ(cluster->GetLinkName(), "bone");
  cluster->SetLink(other);  // a further node source: the link stays the first
  EXPECT_EQ(cluster->GetLink(), bone);
  cluster->SetLink(nullptr);  // does nothing
  EXPECT_EQ(cluster->GetLink(), bone);

  cluster->SetUserData("MyID", "payload");
  // User data matches its identifier regardless of case, while a longer identifier or null gets
  // nothing.
  EXPECT_STREQ(cluster->GetUserData("myid"), "payload");
  EXPECT_STREQ(cluster->GetUserData("MYID"), "payload");
  EXPECT_STREQ(cluster->GetUserData("MyID2"), "");
  EXPECT_STREQ(cluster->GetUserData(nullptr), "");

  // Reset lets go of the link; a further node source then becomes the link.
  cluster->Reset();
  EXPECT_EQ(cluster->GetLink(), other);
  EXPECT_STREQ(cluster->GetLinkName(), "");
  cluster->Reset();
  // The second Reset disconnects "other", the last node source, leaving no link.
  EXPECT_EQ(cluster->GetLink(), nullptr);
  EXPECT_STREQ(cluster->GetUserDataID(), "");
}

TEST_F(DeformerTest, SkinGeometryAndClusterRemoval) {
  ZnxSkin* skin = ZnxSkin::Create(mManager, "skin");
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "mesh");
  ZnxMesh* other = ZnxMesh::Create(mManager, "other");
  EXPECT_TRUE(skin->SetGeometry(mesh));
  EXPECT_EQ(skin->GetGeometry(), mesh);
  // Attaching the skin makes the mesh report one skin deformer.
  EXPECT_EQ(mesh->GetDeformerCount(ZnxDeformer::eSkin), 1);
  // Setting the same mesh again still reports success.
  EXPECT_TRUE(skin->SetGeometry(mesh));
  EXPECT_TRUE(skin->SetGeometry(other));
  // Switching to "other" detaches the skin from the first mesh.
  EXPECT_EQ(mesh->GetDeformerCount(ZnxDeformer::eSkin), 0);
  EXPECT_EQ(skin->GetGeometry(), other);
  EXPECT_TRUE(skin->SetGeometry(nullptr));
  EXPECT_EQ(skin->GetGeometry(), nullptr);

  ZnxCluster* a = ZnxCluster::Create(mManager, "a");
  ZnxCluster* b = ZnxCluster::Create(mManager, "b");
  skin->AddCluster(a);
  skin->AddCluster(b);
  EXPECT_EQ(skin->RemoveCluster(a), a);
  // The second removal finds no connection and returns null.
  EXPECT_EQ(skin->RemoveCluster(a), nullptr);
  ASSERT_EQ(skin->GetClusterCount(), 1);
  EXPECT_EQ(skin->GetCluster(0), b);
}

TEST_F(DeformerTest, SkinCopyAndClone) {
  ZnxSkin* source = ZnxSkin::Create(mManager, "skin");
  ZnxNode* bones[3] = {ZnxNode::Create(mManager, "b0"), ZnxNode::Create(mManager, "b1"),
                       ZnxNode::Create(mManager, "b2")};
  for (ZnxNode* bone : bones) {
    ZnxCluster* cluster = ZnxCluster::Create(mManager, "c");
    cluster->SetLink(bone);
    source->AddCluster(cluster);
  }
  // This point index stays on the source; the copy's count of 0 shows per-point arrays are not
  // copied.
  source->AddControlPointIndex(1, 0.5);
  source->SetDeformAccuracy(20.0);
  source->SetSkinningType(ZnxSkin::eDualQuaternion);

  ZnxSkin* copy = ZnxSkin::Create(mManager, "copy");
  copy->Copy(*source);
  ASSERT_EQ(copy->GetClusterCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    // The copies are new clusters that still link to the same bones.
    EXPECT_NE(copy->GetCluster(i), source->GetCluster(i));
    EXPECT_EQ(copy->GetCluster(i)->GetLink(), bones[i]);
  }
  EXPECT_EQ(copy->GetControlPointIndicesCount(), 0);
  EXPECT_EQ(copy->GetDeformAccuracy(), 20.0);
  EXPECT_EQ(copy->GetSkinningType(), ZnxSkin::eDualQuaternion);

  // Runs once with a table and once without; the unused table stays empty.
  for (bool withTable : {true, false}) {
    ZnxCloneTable table;
    auto* clone = ZnxObjectCast<ZnxSkin>(source->Clone(0, nullptr, withTable ? &table : nullptr));
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetClusterCount(), 3);  // not six: the clone's copy adds none
    // Three records, one per cluster, only when a table was passed.
    EXPECT_EQ(table.GetCount(), withTable ? 3 : 0);
    // The cloned cluster keeps its link to the original bone.
    EXPECT_EQ(clone->GetCluster(2)->GetLink(), bones[2]);
  }
}
