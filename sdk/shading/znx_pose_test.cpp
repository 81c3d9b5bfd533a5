/*
 * Tests ZnxPose and its bind-pose check on a manager and scene built fresh for each test. PoseTest
 * creates the scene, and its NewPose and Child make poses and parented nodes in it.
 * BindPoseCheckTest adds a mesh whose one skin cluster links a bone under a hip, with mesh and hip
 * both directly under the scene root, plus an empty bind pose. The tests then add entries and
 * compare counts, matrices, status messages and collected nodes with the rules the header states.
 */
#include "sdk/shading/znx_pose.h"

#include <gtest/gtest.h>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"
#include "sdk/shading/znx_deformer.h"

namespace {

// Identity with row 3 set to (x, y, z, 1), so Get(3, 0) reads the x translation, in the same
// row-vector layout the bind check multiplies.
ZnxMatrix Translation(double x, double y, double z) {
  ZnxMatrix m;
  m.SetRow(3, ZnxVector4(x, y, z, 1));
  return m;
}

class PoseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }

  ZnxPose* NewPose(bool bind) {
    // Made in the scene, so the scene's pose list holds it; the scene searches and the check's
    // scene-root lookup rely on this.
    ZnxPose* pose = ZnxPose::Create(static_cast<ZnxObject*>(mScene), "pose");
    pose->SetPoseType(bind);
    return pose;
  }
  ZnxNode* Child(ZnxNode* parent, const char* name) {
    ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), name);
    parent->AddChild(node);
    return node;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

}  // namespace

TEST_F(PoseTest, NewPoseIsAnEmptyRestPose) {
  // Made on the manager rather than a scene, and never given a type.
  ZnxPose* pose = ZnxPose::Create(mManager, "p");
  EXPECT_TRUE(pose->IsRestPose());
  EXPECT_STREQ(pose->GetTypeName(), "RestPose");
  EXPECT_EQ(pose->GetCount(), 0);
  EXPECT_TRUE(pose->Nodes.HasFlag(ZnxPropertyFlags::eNotSavable));
  ZnxStatus status;
  // The type test comes before any use of the root.
  EXPECT_FALSE(pose->IsValidBindPose(mScene->GetRootNode(), 0.0, &status));
  EXPECT_STREQ(status.GetErrorString(), "Invalid bind pose object");
  pose->SetPoseType(true);
  EXPECT_STREQ(pose->GetTypeName(), "BindPose");
  EXPECT_FALSE(pose->IsValidBindPose(nullptr, 0.0, &status));
  EXPECT_EQ(status.GetCode(), ZnxStatus::InvalidParameter);
}

TEST_F(PoseTest, AddWithAndWithoutMultipleBindPoses) {
  ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "n");
  ZnxPose* pose = NewPose(true);
  // A null node gets -1 and adds no entry.
  EXPECT_EQ(pose->Add(nullptr, ZnxMatrix()), -1);
  EXPECT_EQ(pose->Add(node, Translation(1, 0, 0)), 0);
  // With multipleBindPoses true, a repeat gives back the existing index and ignores the new
  // matrix.
  EXPECT_EQ(pose->Add(node, Translation(9, 0, 0)), 0);  // first matrix kept
  EXPECT_EQ(pose->GetMatrix(0).Get(3, 0), 1.0);
  // The stored matrix is 1 along x: 1e-7 away is within 1e-6 and accepted, while 1e-5 away is
  // refused.
  EXPECT_EQ(pose->Add(node, Translation(1 + 1e-7, 0, 0), false, false), 0);
  EXPECT_EQ(pose->Add(node, Translation(1 + 1e-5, 0, 0), false, false), -1);

  // Another bind pose of the scene holding the node must agree within 1e-6.
  ZnxPose* other = NewPose(true);
  // Compared with the first pose's stored 1: a difference of 1e-7 passes.
  EXPECT_EQ(other->Add(node, Translation(1 + 1e-7, 0, 0), false, false), 0);
  ZnxPose* third = NewPose(true);
  // A difference of 1e-5 from the other bind poses is refused, unless multipleBindPoses is true.
  EXPECT_EQ(third->Add(node, Translation(1 + 1e-5, 0, 0), false, false), -1);
  EXPECT_EQ(third->Add(node, Translation(1 + 1e-5, 0, 0), false, true), 0);
  // Rest poses are not held to it.
  ZnxPose* rest = NewPose(false);
  // A rest pose accepts 5 even though the bind poses hold 1.
  EXPECT_EQ(rest->Add(node, Translation(5, 0, 0), true, false), 0);
  EXPECT_TRUE(rest->IsLocalMatrix(0));
}

TEST_F(PoseTest, RemoveKeepsNodesInEntryOrderAndOutOfRangeAnswers) {
  ZnxPose* pose = NewPose(false);
  ZnxNode* nodes[3];
  for (int i = 0; i < 3; ++i) {
    nodes[i] = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "n");
    pose->Add(nodes[i], Translation(i, 0, 0));
  }
  pose->Remove(0);
  // Index 5 is out of range, so the count stays 2.
  pose->Remove(5);
  ASSERT_EQ(pose->GetCount(), 2);
  EXPECT_EQ(pose->GetNode(0), nodes[1]);
  // The "Nodes" sources shift along with the entries.
  ASSERT_EQ(pose->Nodes.CountSources(), 2);
  EXPECT_EQ(pose->Nodes.GetSource(0), nodes[1]);
  EXPECT_EQ(pose->Nodes.GetSource(1), nodes[2]);
  EXPECT_EQ(pose->GetMatrix(1).Get(3, 0), 2.0);
  // Both -1 and the count itself fall out of range.
  for (int32_t index : {-1, 2}) {
    EXPECT_EQ(pose->GetMatrix(index), ZnxMatrix());
    EXPECT_EQ(pose->GetNode(index), nullptr);
    EXPECT_FALSE(pose->IsLocalMatrix(index));
    EXPECT_EQ(pose->GetEntry(index), nullptr);
    EXPECT_STREQ(pose->GetNodeName(index).GetCurrentName(), "");
  }
  // A node that is destroyed leaves the pose.
  nodes[1]->Destroy();
  ASSERT_EQ(pose->GetCount(), 1);
  EXPECT_EQ(pose->GetNode(0), nodes[2]);
}

TEST_F(PoseTest, CopyFindAndSearches) {
  ZnxPose* source = NewPose(true);
  ZnxNode* a = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "ns::a");
  ZnxNode* b = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "b");
  source->Add(a, Translation(1, 0, 0), true);
  source->Add(b, Translation(2, 0, 0), false);
  ZnxPose* copy = NewPose(false);
  // Copy takes the source's type, entries and local flags; the copy began as a rest pose.
  copy->Copy(*source);
  EXPECT_TRUE(copy->IsBindPose());
  ASSERT_EQ(copy->GetCount(), 2);
  EXPECT_EQ(copy->GetNode(0), a);
  EXPECT_EQ(copy->GetNode(1), b);
  EXPECT_TRUE(copy->IsLocalMatrix(0));
  EXPECT_EQ(copy->GetMatrix(1).Get(3, 0), 2.0);

  ZnxObjectName name;
  name.SetInitialName("x");
  name.SetCurrentName("other::a");
  // "other::a" and the node's "ns::a" both lose their prefix up to "::", so the current names
  // compare as "a" and match.
  EXPECT_EQ(copy->Find(name, ZnxPose::eCurrentNameComponent), 0);
  // The initial name "x" matches neither "a" nor "b".
  EXPECT_EQ(copy->Find(name, ZnxPose::eInitialNameComponent), -1);
  // Mode 0 compares no name, so nothing is found.
  EXPECT_EQ(copy->Find(name, 0), -1);

  ZnxPose* rest = NewPose(false);
  rest->Add(b, Translation(3, 0, 0));
  ZnxArray<ZnxPose*> poses;
  ZnxArray<int32_t> indexes;
  EXPECT_TRUE(ZnxPose::GetBindPoseContaining(mScene, b, poses, indexes));
  // Both source and its copy are bind poses of the scene that hold b.
  EXPECT_EQ(poses.GetCount(), 2);  // source and copy
  EXPECT_TRUE(ZnxPose::GetRestPoseContaining(mManager, b, poses, indexes));
  // The arrays are not cleared: 2 bind poses, then the rest pose as the third.
  ASSERT_EQ(poses.GetCount(), 3);  // appended
  EXPECT_EQ(poses[2], rest);
  // b is the rest pose's only entry.
  EXPECT_EQ(indexes[2], 0);
  EXPECT_FALSE(ZnxPose::GetPosesContaining(mScene, nullptr, poses, indexes));
}

// A mesh node skinned to a bone, both under the scene root.
class BindPoseCheckTest : public PoseTest {
 protected:
  void SetUp() override {
    PoseTest::SetUp();
    mMeshNode = Child(mScene->GetRootNode(), "meshNode");
    mMeshNode->SetNodeAttribute(ZnxMesh::Create(static_cast<ZnxObject*>(mScene), "mesh"));
    mHip = Child(mScene->GetRootNode(), "hip");
    mBone = Child(mHip, "bone");
    ZnxSkin* skin = ZnxSkin::Create(static_cast<ZnxObject*>(mScene), "skin");
    mMeshNode->GetGeometry()->AddDeformer(skin);
    mCluster = ZnxCluster::Create(static_cast<ZnxObject*>(mScene), "cluster");
    mCluster->SetLink(mBone);
    skin->AddCluster(mCluster);
    // Bind: mesh at (0, 0, 5), bone at (1, 0, 5). Relative (row-major M · L⁻¹): (-1, 0, 0).
    mCluster->SetTransformMatrix(ZnxAffineMatrix(ZnxVector4(0, 0, 5, 1), ZnxVector4(), ZnxVector4(1, 1, 1, 1)));
    mCluster->SetTransformLinkMatrix(ZnxAffineMatrix(ZnxVector4(1, 0, 5, 1), ZnxVector4(), ZnxVector4(1, 1, 1, 1)));
    mPose = NewPose(true);
  }

  ZnxNode* mMeshNode = nullptr;
  ZnxNode* mHip = nullptr;
  ZnxNode* mBone = nullptr;
  ZnxCluster* mCluster = nullptr;
  ZnxPose* mPose = nullptr;
};

// Only the mesh is in the pose. Its parent is the scene root, so the first phase finds nothing;
// the bone link is missing.
TEST_F(BindPoseCheckTest, MissingLinkIsReportedOnce) {
  mPose->Add(mMeshNode, Translation(0, 0, 5));
  ZnxStatus status;
  // With no arrays given, the check stops at the missing bone.
  EXPECT_FALSE(mPose->IsValidBindPose(mScene->GetRootNode(), 0.0, &status));
  EXPECT_STREQ(status.GetErrorString(), "Not all the deformers are stored in this BindPose");

  ZnxArray<ZnxNode*> deformers;
  ZnxArray<ZnxNode*> deformerAncestors;
  EXPECT_FALSE(mPose->IsValidBindPoseVerbose(mScene->GetRootNode(), nullptr, &deformers,
                                             &deformerAncestors, nullptr, 0.0, &status));
  ASSERT_EQ(deformers.GetCount(), 1);
  EXPECT_EQ(deformers[0], mBone);
  // The bone's parent is missing too, and it is not exempt as a deformer's ancestor.
  ASSERT_EQ(deformerAncestors.GetCount(), 1);
  EXPECT_EQ(deformerAncestors[0], mHip);
  // The status holds the last problem found.
  EXPECT_STREQ(status.GetErrorString(), "Not all the deformers parents are stored in this BindPose");
}

TEST_F(BindPoseCheckTest, ToleranceDecidesOnRelativeMatrices) {
  mPose->Add(mMeshNode, Translation(0, 0, 5));
  // The hip is added, so the bone's walk finds no missing ancestor.
  mPose->Add(mHip, Translation(1, 0, 0));
  mPose->Add(mBone, Translation(1 + 1e-4, 0, 5));
  ZnxStatus status;
  // Pose side row 3 is (-1.0001, 0, 0) and cluster side (-1, 0, 0): a difference of 1e-4 passes at
  // 1e-3 and fails at zero.
  EXPECT_TRUE(mPose->IsValidBindPose(mScene->GetRootNode(), 1e-3, &status));
  EXPECT_FALSE(status.Error());
  EXPECT_FALSE(mPose->IsValidBindPose(mScene->GetRootNode(), 0.0, &status));
  EXPECT_STREQ(status.GetErrorString(), "The relative matrices do not match");
  ZnxArray<ZnxNode*> wrong;
  EXPECT_FALSE(mPose->IsValidBindPoseVerbose(mScene->GetRootNode(), nullptr, nullptr, nullptr,
                                             &wrong, 0.0, &status));
  ASSERT_EQ(wrong.GetCount(), 1);
  EXPECT_EQ(wrong[0], mBone);
}

TEST_F(BindPoseCheckTest, MissingAncestorOfAPoseNode) {
  ZnxNode* grand = Child(mHip, "grand");
  ZnxNode* leaf = Child(grand, "leaf");
  ZnxPose* pose = NewPose(true);
  // A separate pose holding only leaf; it is a bind pose, so the check runs.
  pose->Add(leaf, Translation(0, 0, 0));
  ZnxStatus status;
  ZnxArray<ZnxNode*> missing;
  // "grand" is missing; "hip" is a child of a plain root and is exempt.
  EXPECT_FALSE(pose->IsValidBindPoseVerbose(mScene->GetRootNode(), &missing, nullptr, nullptr,
                                            nullptr, 0.0, &status));
  ASSERT_EQ(missing.GetCount(), 1);
  EXPECT_EQ(missing[0], grand);
  EXPECT_STREQ(status.GetErrorString(), "Not all the parents are stored in this BindPose");
  pose->Add(grand, Translation(0, 0, 0));
  // No node here has geometry, so once grand is added only the ancestor phase runs.
  EXPECT_TRUE(pose->IsValidBindPose(mScene->GetRootNode(), 0.0, &status));
}

TEST_F(BindPoseCheckTest, NotificationFormReportsNodesByName) {
  ZnxTestFolder folder;
  ZnxPathUtils::SetTempFolder(folder.Path());
  // Its log file goes to the temporary folder set just above.
  auto* note = ZnxNew<ZnxUserNotification>(mManager, "pose.log", "start");
  note->Initialize();
  ZnxNode* grand = Child(mHip, "grand");
  mPose->Add(mMeshNode, Translation(0, 0, 5));
  mPose->Add(Child(grand, "leaf"), Translation(0, 0, 0));
  ZnxStatus status;
  // All four arrays are given, so the check goes on past every problem.
  EXPECT_FALSE(mPose->IsValidBindPoseVerbose(mScene->GetRootNode(), note, 0.0, &status));
  ASSERT_EQ(note->GetEntry(2)->GetDetailCount(), 1);  // missing ancestor
  EXPECT_STREQ(note->GetEntry(2)->GetDetail(0)->CStr(), "grand");
  // The bone link is missing, so it gets no matrix comparison.
  ASSERT_EQ(note->GetEntry(3)->GetDetailCount(), 1);  // missing link
  EXPECT_STREQ(note->GetEntry(3)->GetDetail(0)->CStr(), "bone");
  // The hip, exempt as a child of the plain root, was visited before the bone's walk.
  EXPECT_EQ(note->GetEntry(4)->GetDetailCount(), 0);

  ZnxPose* rest = NewPose(false);
  // A rest pose fails the type test, so entry 0 gets the pose's name.
  EXPECT_FALSE(rest->IsValidBindPoseVerbose(mScene->GetRootNode(), note, 0.0, &status));
  ASSERT_EQ(note->GetEntry(0)->GetDetailCount(), 1);
  EXPECT_STREQ(note->GetEntry(0)->GetDetail(0)->CStr(), "pose");
  note->Close();
  ZnxDelete(note);
  ZnxPathUtils::SetTempFolder(nullptr);
}
