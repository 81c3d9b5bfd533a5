/*
 * Tests of how a node stores its two pivot sets and mirrors them into its transform data and
 * properties. Each test builds nodes through the scene fixture's NewNode, changes pivots, states,
 * properties or limits through ZnxNode, and checks three places: the raw set returned by
 * GetPivots, the getters, and GetTransformData. Only index 0, the source set, is expected to reach
 * the transform data. Index 1 stays inside the pivots, and any other index is dropped.
 */
#include "sdk/animation/znx_transform_test_support.h"
#include "sdk/scene/znx_node_pivots.h"

#include <gtest/gtest.h>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene_test_support.h"

namespace {

using transform_test::ExpectXYZ;
using transform_test::GetVector;
using transform_test::SetVector;

using PivotSetTest = scene_test::SceneTest;

// Default values stored into an untouched set must leave its vector pointer null and its state at
// the reference value. The first non-default store makes the vector, and after that even a default
// value is kept.
TEST_F(PivotSetTest, DefaultStoresCreateNoSet) {
  ZnxNode* node = NewNode("node");
  node->SetRotationOffset(0, ZnxVector4(0, 0, 0, 0));
  node->SetRotationOrder(0, 0);
  node->SetQuaternionInterpolation(1, 0);
  EXPECT_EQ(node->GetPivots(0).mVectors[ZnxPivotSet::eRotationOffset], nullptr);
  EXPECT_EQ(node->GetPivots(0).mState, ZnxPivotSet::ePivotReference);
  // Untouched sets read the defaults: zero everywhere, one for the geometric scaling.
  ExpectXYZ(node->GetGeometricScaling(1), 1, 1, 1);
  ExpectXYZ(node->GetGeometricTranslation(1), 0, 0, 0);
  ExpectXYZ(node->GetPreRotation(0), 0, 0, 0);

  // The first non-default vector on index 0 makes the set and also flags the rotation offset in
  // the transform data. The state stays the reference one because ForWriting copies in the node's
  // own state.
  node->SetRotationOffset(0, ZnxVector4(1, 0, 0, 0));
  ASSERT_NE(node->GetPivots(0).mVectors[ZnxPivotSet::eRotationOffset], nullptr);
  EXPECT_EQ(node->GetPivots(0).mState, ZnxPivotSet::ePivotReference);
  EXPECT_TRUE(node->GetTransformData().HasRotationOffset());
  // The destination set never reaches the transform data.
  node->SetScalingPivot(1, ZnxVector4(4, 0, 0, 0));
  ExpectXYZ(node->GetScalingPivot(1), 4, 0, 0);
  EXPECT_FALSE(node->GetTransformData().HasScalingPivot());
  // Once touched, a default value is stored too.
  node->SetRotationOffset(0, ZnxVector4(0, 0, 0, 0));
  EXPECT_FALSE(node->GetTransformData().HasRotationOffset());
  // An index other than 0 or 1 is ignored.
  node->SetRotationPivot(2, ZnxVector4(1, 1, 1, 0));
  ExpectXYZ(node->GetRotationPivot(2), 0, 0, 0);

  // The limits-only flag always writes its set, even false.
  node->SetUseRotationSpaceForLimitOnly(1, false);
  EXPECT_FALSE(node->GetUseRotationSpaceForLimitOnly(1));
  node->SetUseRotationSpaceForLimitOnly(0, true);
  EXPECT_TRUE(node->GetTransformData().GetRotationSpaceForLimitOnly());

  // The order 6 is kept in the source set and read back, but the transform data's rotation order
  // is still expected to be 0.
  node->SetRotationOrder(0, 6);
  int32_t order = -1;
  node->GetRotationOrder(0, order);
  EXPECT_EQ(order, 6);
  EXPECT_EQ(node->GetTransformData().GetRotationOrder().GetOrder(), 0);
  // The interpolation mode is stored in the pivot set and also written to the
  // QuaternionInterpolate property, so both reads give 3.
  node->SetQuaternionInterpolation(0, 3);
  EXPECT_EQ(node->GetQuaternionInterpolation(0), 3);
  EXPECT_EQ(node->QuaternionInterpolate.Get<int32_t>(), 3);
}

// Pivot states belong to each node. A node that never had one set reads 1, the reference state,
// and a recursive set reaches the children.
TEST_F(PivotSetTest, StatesLiveOnTheNode) {
  ZnxNode* root = NewNode("root");
  ZnxNode* child = NewNode("child");
  root->AddChild(child);
  int32_t state = -1;
  root->GetPivotState(0, state);
  EXPECT_EQ(state, 1);
  // The test expects the later call with 1 to leave the state at 0. GetPivots on the untouched set
  // then answers defaults that carry that 0.
  root->SetPivotState(0, 0);
  root->SetPivotState(0, 1);
  root->GetPivotState(0, state);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(root->GetPivots(0).mState, 0);
  // Only index 1 is changed recursively, so the child's index 0 still reads 1 below.
  root->SetPivotStateRecursive(1, 0);
  child->GetPivotState(1, state);
  EXPECT_EQ(state, 0);
  // Reading one node's untouched set never shows another node's state.
  EXPECT_EQ(child->GetPivots(0).mState, 1);
  EXPECT_EQ(root->GetPivots(0).mState, 0);
}

// Properties are pushed into the pivots and limits, then pulled back into the properties and
// pushed again, and each trip must give the same result.
TEST_F(PivotSetTest, PropertiesAndPivotsRoundTrip) {
  ZnxNode* node = NewNode("node");
  SetVector(node->RotationPivot, 0, 5, 0);
  node->UpdatePivotsAndLimitsFromProperties();
  ExpectXYZ(node->GetRotationPivot(0), 0, 5, 0);
  ExpectXYZ(node->GetTransformData().GetRotationPivot(), 0, 5, 0);

  // All nine pivot vectors, the order and the limits.
  const ZnxProperty ZnxNode::*vectors[] = {
      &ZnxNode::RotationOffset, &ZnxNode::RotationPivot, &ZnxNode::PreRotation,
      &ZnxNode::PostRotation, &ZnxNode::ScalingOffset, &ZnxNode::ScalingPivot,
      &ZnxNode::GeometricTranslation, &ZnxNode::GeometricRotation, &ZnxNode::GeometricScaling};
  // Each of the nine vectors gets (k, k+1, k+2), and k grows by 3 each time. So PostRotation, the
  // fourth, gets (10, 11, 12), and GeometricScaling, the ninth, gets (25, 26, 27).
  double k = 1;
  for (auto member : vectors) {
    SetVector(const_cast<ZnxProperty&>(node->*member), k, k + 1, k + 2);
    k += 3;
  }
  int32_t order = 4;
  node->RotationOrder.Set(&order, 10, true);
  bool on = true;
  node->RotationActive.Set(&on, 9, true);
  // Only the Y maximum is switched on, so the X maximum below must stay inactive.
  node->FindProperty("RotationMaxY").Set(&on, 9, true);
  SetVector(node->RotationMax, 0, 45, 0);
  node->UpdatePivotsAndLimitsFromProperties();
  ExpectXYZ(node->GetGeometricScaling(0), 25, 26, 27);
  ExpectXYZ(node->GetPostRotation(0), 10, 11, 12);
  EXPECT_EQ(node->GetTransformData().GetRotationOrder().GetOrder(), 4);
  EXPECT_TRUE(node->GetTransformData().HasPostRotation());
  const ZnxLimits& limits = node->GetRotationLimits();
  EXPECT_TRUE(limits.GetActive());
  EXPECT_TRUE(limits.GetMaxYActive());
  EXPECT_FALSE(limits.GetMaxXActive());
  EXPECT_EQ(limits.GetMax(), ZnxVector3(0, 45, 0));

  // Back to the properties and again into the pivots: nothing changes.
  const uint8_t flags = node->GetTransformData().GetVectorFlags();
  node->UpdatePropertiesFromPivotInfo();
  node->UpdatePivotsAndLimitsFromProperties();
  ExpectXYZ(node->GetGeometricScaling(0), 25, 26, 27);
  EXPECT_EQ(node->GetTransformData().GetVectorFlags(), flags);
  EXPECT_EQ(GetVector(node->RotationMax), ZnxVector3(0, 45, 0));
  EXPECT_TRUE(node->GetRotationLimits().GetMaxYActive());
}

// Resets cover the whole subtree, but keep what a set marked for limits only still needs.
TEST_F(PivotSetTest, ResetsKeepWhatTheyMust) {
  ZnxNode* root = NewNode("root");
  ZnxNode* child = NewNode("child");
  root->AddChild(child);
  for (ZnxNode* node : {root, child}) {
    node->SetRotationPivot(0, ZnxVector4(1, 2, 3, 0));
    node->SetPreRotation(0, ZnxVector4(10, 0, 0, 0));
  }
  child->SetUseRotationSpaceForLimitOnly(0, true);
  // Called on the root only, yet the child's rotation pivot is cleared too.
  root->ResetPivotSet(0);
  ExpectXYZ(root->GetRotationPivot(0), 0, 0, 0);
  ExpectXYZ(child->GetRotationPivot(0), 0, 0, 0);
  EXPECT_FALSE(root->GetTransformData().HasRotationPivot());
  // The pre-rotation of a set used for limits only stays.
  ExpectXYZ(root->GetPreRotation(0), 0, 0, 0);
  ExpectXYZ(child->GetPreRotation(0), 10, 0, 0);
  EXPECT_TRUE(child->GetTransformData().HasPreRotation());

  bool on = true;
  child->ScalingActive.Set(&on, 9, true);
  SetVector(child->ScalingMin, 3, 3, 3);
  child->UpdatePivotsAndLimitsFromProperties();
  EXPECT_TRUE(child->GetScalingLimits().GetActive());
  // The recursive limit reset also accepts a null node. Afterwards ScalingMin reads (1, 1, 1) in
  // both the property and the limits, not the (0, 0, 0) default of its row.
  ZnxNode::ResetLimitsRecursive(root);
  ZnxNode::ResetLimitsRecursive(nullptr);
  EXPECT_FALSE(child->GetScalingLimits().GetActive());
  EXPECT_EQ(GetVector(child->ScalingMin), ZnxVector3(1, 1, 1));
  EXPECT_EQ(child->GetScalingLimits().GetMin(), ZnxVector3(1, 1, 1));
}

}  // namespace
