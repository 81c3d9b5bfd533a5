/*
 * Tests the bind-pose functions against small scenes built per test. SetUp makes a fresh manager
 * and scene and TearDown destroys the manager, so no pose or node carries over between tests.
 * SkinnedMesh wires a node, a geometry, a skin and its clusters the way GeometryOf and FirstSkinOf
 * look for them. Each test then runs ZnxAddMissingBindPoses and reads the resulting poses back
 * through Pose and ZnxCountBindPoses.
 */
#include "sdk/utils/znx_bind_pose_completion.h"

#include <gtest/gtest.h>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_pose.h"

namespace {

// Builds a matrix from the vectors (x, y, z, 1), all zeros and all ones; the tests read x, y, z
// back from it with ExpectTranslation.
ZnxAffineMatrix Translation(double x, double y, double z) {
  return ZnxAffineMatrix(ZnxVector4(x, y, z, 1), ZnxVector4(0, 0, 0, 1), ZnxVector4(1, 1, 1, 1));
}

// Only the translation part of a pose entry is checked, to within 1e-9, rather than the whole
// matrix.
void ExpectTranslation(const ZnxMatrix& m, double x, double y, double z) {
  EXPECT_NEAR(m.Get(3, 0), x, 1e-9);
  EXPECT_NEAR(m.Get(3, 1), y, 1e-9);
  EXPECT_NEAR(m.Get(3, 2), z, 1e-9);
}

class BindPoseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }

  // Objects made with the scene as their container are the ones that the scene's source-object
  // loops in ZnxAddMissingBindPoses and Pose see.
  ZnxObject* In() { return mScene; }

  // A mesh node with a skin of one cluster per (link matrix, transform) pair; each cluster
  // links a bone node of its own.
  ZnxNode* SkinnedMesh(const char* name, std::initializer_list<std::pair<ZnxAffineMatrix, ZnxAffineMatrix>> clusters) {
    ZnxNode* node = ZnxNode::Create(In(), name);
    // The geometry is made through its registered class name so that GeometryOf's "ZnxGeometry"
    // check accepts it, and the skin is connected as its source so that FirstSkinOf finds it.
    auto* geometry = static_cast<ZnxNodeAttribute*>(mManager->CreateObjectOfClass(
        mManager->FindClass("ZnxGeometry"), "geometry", In(), nullptr));
    node->SetNodeAttribute(geometry);
    ZnxSkin* skin = ZnxSkin::Create(In(), "skin");
    geometry->GetRootProperty().ConnectSource(skin);
    for (const auto& [link, transform] : clusters) {
      ZnxCluster* cluster = ZnxCluster::Create(In(), "cluster");
      cluster->SetLink(ZnxNode::Create(In(), "bone"));
      cluster->SetTransformLinkMatrix(link);
      cluster->SetTransformMatrix(transform);
      skin->AddCluster(cluster);
    }
    return node;
  }

  ZnxPose* Pose(int32_t index) { return mScene->GetSourceObject<ZnxPose>(index); }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

// Entries: first gives its mesh and one bone, second gives its mesh and two bones, so 2 + 3 = 5
// entries in the one shared pose.
TEST_F(BindPoseTest, UncoveredMeshesShareOneNewPose) {
  ZnxAffineMatrix identity;
  ZnxNode* first = SkinnedMesh("first", {{Translation(1, 0, 0), identity}});
  ZnxNode* second = SkinnedMesh("second", {{Translation(0, 2, 0), identity}, {Translation(0, 3, 0), identity}});
  ZnxAddMissingBindPoses(mManager, mScene);
  ASSERT_EQ(ZnxCountBindPoses(mScene), 1);
  ZnxPose* pose = Pose(0);
  EXPECT_STREQ(pose->GetName(), "ZnxSDKBindPose");
  EXPECT_EQ(pose->GetCount(), 5);
  EXPECT_GE(pose->Find(first), 0);
  EXPECT_GE(pose->Find(second), 0);
  // Nodes without a parent keep the cluster matrices.
  ExpectTranslation(pose->GetMatrix(pose->Find(first)), 0, 0, 0);
  // The mesh entry goes in just before its first link, so the next index holds the bone with the
  // cluster's (1, 0, 0) link matrix.
  ExpectTranslation(pose->GetMatrix(pose->Find(first) + 1), 1, 0, 0);
  EXPECT_FALSE(pose->IsLocalMatrix(0));

  // Now covered: a second pass adds nothing.
  ZnxAddMissingBindPoses(mManager, mScene);
  // On the second pass ZnxIsInBindPose finds each mesh in the pose and this pass has made no pose
  // of its own, so covered holds and inAdded is false for every mesh.
  EXPECT_EQ(ZnxCountBindPoses(mScene), 1);
  EXPECT_EQ(pose->GetCount(), 5);
}

// The existing bind pose covers the mesh, so no pose is created; the rest pose is a scene pose but
// not a bind pose, which is why two poses exist while only one counts.
TEST_F(BindPoseTest, MeshesAlreadyInABindPoseGetNone) {
  ZnxNode* mesh = SkinnedMesh("mesh", {{Translation(1, 0, 0), ZnxAffineMatrix()}});
  ZnxPose* existing = ZnxPose::Create(In(), "existing");
  existing->SetIsBindPose(true);
  existing->Add(mesh, ZnxMatrix());
  ZnxPose* rest = ZnxPose::Create(In(), "rest");
  rest->SetIsBindPose(false);
  ZnxAddMissingBindPoses(mManager, mScene);
  EXPECT_EQ(ZnxCountBindPoses(mScene), 1);  // the rest pose does not count
  EXPECT_EQ(mScene->GetSourceObjectCount<ZnxPose>(), 2);
}

TEST_F(BindPoseTest, AMeshThatCannotGetAPoseIsSkippedAndTheOthersGoOn) {
  // Both clusters share the default link matrix, while their transforms, translated by 1 and by 9,
  // differ by more than the 0.5 tolerance: the case in which no bind pose is derived.
  ZnxNode* broken = SkinnedMesh("broken", {{ZnxAffineMatrix(), Translation(1, 0, 0)}, {ZnxAffineMatrix(), Translation(9, 0, 0)}});
  ZnxNode* fine = SkinnedMesh("fine", {{Translation(0, 1, 0), ZnxAffineMatrix()}});
  ZnxArray<ZnxNode*> skipped;
  ZnxAddMissingBindPoses(mManager, mScene, &skipped);
  ASSERT_EQ(skipped.GetCount(), 1);
  EXPECT_EQ(skipped[0], broken);
  ASSERT_EQ(ZnxCountBindPoses(mScene), 1);
  EXPECT_LT(Pose(0)->Find(broken), 0);
  EXPECT_GE(Pose(0)->Find(fine), 0);
}

TEST_F(BindPoseTest, AMovedMeshRebasesItsClusters) {
  // The parent's local translation (0, 0, 5) makes the mesh's global transform at time 0 differ
  // from identity, so the rebasing branch runs.
  ZnxNode* parent = ZnxNode::Create(In(), "parent");
  parent->FindProperty("Lcl Translation").Set(ZnxVector4(0, 0, 5, 0));
  ZnxNode* mesh = SkinnedMesh("mesh", {{Translation(1, 0, 0), ZnxAffineMatrix()}});
  parent->AddChild(mesh);
  ZnxAddMissingBindPoses(mManager, mScene);
  ZnxPose* pose = Pose(0);
  ASSERT_NE(pose, nullptr);
  int32_t at = pose->Find(mesh);
  ASSERT_GE(at, 0);
  ExpectTranslation(pose->GetMatrix(at), 0, 0, 5);      // the mesh's global transform
  // Traced: the link L translates by (1, 0, 0), the transform T is the default matrix acting as
  // identity, and the global G translates by (0, 0, 5); inverse(inverse(L) T inverse(G))
  // translates by (1, 0, 5), and the mesh entry holds G itself.
  ExpectTranslation(pose->GetMatrix(at + 1), 1, 0, 5);  // the link rebased onto it
}

TEST_F(BindPoseTest, PoseEntriesFollowTheirNodes) {
  // Exercises ZnxPose::Add directly; ZnxAddMissingBindPoses passes the same last two arguments
  // (false, true) for each node it adds.
  ZnxPose* pose = ZnxPose::Create(mManager, "pose");
  ZnxNode* node = ZnxNode::Create(mManager, "node");
  EXPECT_EQ(pose->Add(node, ZnxMatrix(Translation(1, 2, 3))), 0);
  EXPECT_EQ(pose->Add(node, ZnxMatrix()), 0);  // found, not added twice
  EXPECT_EQ(pose->Add(node, ZnxMatrix(), false, false), -1);  // a different matrix
  EXPECT_EQ(pose->Add(nullptr, ZnxMatrix()), -1);
  // Destroying the node drops its entry from the pose, so the count goes from 1 to 0.
  node->Destroy();
  EXPECT_EQ(pose->GetCount(), 0);
}

}  // namespace
