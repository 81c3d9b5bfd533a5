/*
 * Checks that converting pivots bakes a node's offsets, pivots and geometric transform into its
 * plain translation, rotation, scaling, animation curves and geometry, and that the scene looks
 * the same afterwards. Each test gets a fresh manager and scene from the fixture. It builds nodes
 * under the root, sets values on the source pivot set and puts each node in state 0 through
 * Activate. It then calls ResetPivotSetAndConvertAnimation on the root, or
 * MergePivotsIntoRotationOffset for the merge case. The checks read back curve keys, property
 * values, global transforms, mesh control points, cluster matrices and bind-pose rows.
 */
#include "sdk/scene/znx_node_pivot_conversion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_pose.h"
#include "sdk/foundation/znx_matrix.h"

namespace {

// Builds a ZnxTime from seconds, so curve keys and evaluation times match the ones the checks
// compare against.
ZnxTime Seconds(double seconds) {
  ZnxTime time;
  time.SetSecondDouble(seconds);
  return time;
}

class PivotConversionTest : public ::testing::Test {
 protected:
  // Every test starts from one manager, one scene and that scene's root node, which is where
  // AddNode hangs new nodes.
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    mRoot = mScene->GetRootNode();
  }
  // Only the manager is destroyed here; the tests never destroy the scene, nodes, curves or meshes
  // they create themselves.
  void TearDown() override { mManager->Destroy(); }

  // A stack with a single layer, so curves made by AnimateChannel for this stack have a layer to
  // live on.
  ZnxAnimStack* AddStack() {
    ZnxAnimStack* stack = ZnxAnimStack::Create(static_cast<ZnxObject*>(mScene), "Take");
    ZnxAnimLayer* layer = ZnxAnimLayer::Create(static_cast<ZnxObject*>(mScene), "Layer0");
    stack->AddMember(layer);
    return stack;
  }
  // Without a parent the node goes under the root, so a conversion started at mRoot reaches it.
  ZnxNode* AddNode(const char* name, ZnxNode* parent = nullptr) {
    ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), name);
    (parent ? parent : mRoot)->AddChild(node);
    return node;
  }
  static void SetVector(ZnxProperty& property, double x, double y, double z) {
    const ZnxVector3 value(x, y, z);
    // The same type code is used in Vector, so a value written here reads back unchanged.
    property.Set(&value, 14, true);
  }
  static ZnxVector3 Vector(const ZnxProperty& property) {
    ZnxVector3 value;
    property.Get(&value, 14);
    return value;
  }
  static bool Bool(const ZnxProperty& property) {
    bool value = false;
    property.Get(&value, 9);
    return value;
  }
  // A curve on one channel of the property's curve node in the stack.
  static ZnxAnimCurve* AnimateChannel(ZnxProperty& property, ZnxAnimStack* stack, int channel,
                                      std::initializer_list<std::pair<double, float>> keys) {
    // The true argument asks for the stack's curve node; the result is used without a null check.
    ZnxAnimCurveNode* node = property.GetCurveNodeForStack(stack, true);
    ZnxAnimCurve* curve = node->CreateCurve(node->GetName(), channel);
    for (const auto& key : keys) {
      // KeyAdd returns the new key's index, and the value is set through that index. With {{0.0,
      // 0.0f}, {1.0, 5.0f}} this gives key 0 at 0 s with value 0 and key 1 at 1 s with value 5.
      const int32_t index = curve->KeyAdd(Seconds(key.first));
      curve->KeySetValue(index, key.second);
    }
    return curve;
  }
  // Every test puts each node it converts or compares into state 0 of the source pivot set through
  // this helper.
  static void Activate(ZnxNode* node) { node->SetPivotState(ZnxNode::eSourcePivot, 0); }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxNode* mRoot = nullptr;
};

// Rotation offset (0, 10, 0) is added to the Y translation. Keys 0 and 5 become 10 and 15, the
// static Y of 2 becomes 12, and the offset is cleared.
TEST_F(PivotConversionTest, RotationOffsetRaisesTranslationKeysAndValue) {
  ZnxAnimStack* stack = AddStack();
  ZnxNode* node = AddNode("node");
  SetVector(node->LclTranslation, 1, 2, 3);
  ZnxAnimCurve* y = AnimateChannel(node->LclTranslation, stack, 1, {{0.0, 0.0f}, {1.0, 5.0f}});
  node->SetRotationOffset(ZnxNode::eSourcePivot, ZnxVector4(0, 10, 0, 1));
  Activate(node);
  mRoot->ResetPivotSetAndConvertAnimation(30.0, false, true, false);
  ASSERT_EQ(y->KeyGetCount(), 2);
  EXPECT_FLOAT_EQ(y->KeyGetValue(0), 10.0f);
  EXPECT_FLOAT_EQ(y->KeyGetValue(1), 15.0f);
  EXPECT_DOUBLE_EQ(Vector(node->LclTranslation)[1], 12.0);
  EXPECT_EQ(node->GetRotationOffset(ZnxNode::eSourcePivot), ZnxVector4(0, 0, 0, 0));
  // Nothing but the offset: the curves were not resampled.
  EXPECT_EQ(y->KeyGetTime(1), Seconds(1.0));
}

// A node with no curves still converts. The rotation pivot's effect on the static values shows up
// in the translation, and the temporary curve nodes are removed again: the count before and after
// matches.
TEST_F(PivotConversionTest, StaticValuesConvertThroughTemporaryCurveNodes) {
  ZnxNode* node = AddNode("node");
  SetVector(node->LclRotation, 0, 0, 90);
  node->SetRotationPivot(ZnxNode::eSourcePivot, ZnxVector4(0, 10, 0, 1));
  Activate(node);
  // Taken before the conversion, so the later equality shows that no curve node was left behind.
  const int32_t curveNodes = mScene->GetSourceObjectCount<ZnxAnimCurveNode>();
  mRoot->ResetPivotSetAndConvertAnimation(30.0, false, true, false);
  // Turning 90 degrees about Z around (0, 10, 0) swings the origin to (10, 10, 0).
  const ZnxVector3 t = Vector(node->LclTranslation);
  EXPECT_NEAR(t[0], 10.0, 1e-4);
  EXPECT_NEAR(t[1], 10.0, 1e-4);
  EXPECT_NEAR(Vector(node->LclRotation)[2], 90.0, 1e-4);
  EXPECT_EQ(mScene->GetSourceObjectCount<ZnxAnimCurveNode>(), curveNodes);
  EXPECT_FALSE(Bool(node->RotationActive));
  EXPECT_FALSE(Bool(node->ScalingActive));
  EXPECT_EQ(node->GetRotationPivot(ZnxNode::eSourcePivot), ZnxVector4(0, 0, 0, 0));
}

// Global transforms of the node and its child at 0, 0.5 and 1 s must survive the conversion. A
// rotation curve runs on both the node and its parent, and the node has pre- and post-rotation and
// a scaling of 2.
TEST_F(PivotConversionTest, AnimationPlaysTheSameAfterConversion) {
  ZnxAnimStack* stack = AddStack();
  mScene->SetCurrentAnimationStack(stack);
  const double times[] = {0.0, 0.5, 1.0};
  // Kept pivots leave the animated node itself in place; merged pivots move its frame, and its
  // child and geometry compensate.
  for (bool keepPivots : {true, false}) {
    ZnxNode* parent = AddNode("parent");
    ZnxNode* node = AddNode("node", parent);
    ZnxNode* child = AddNode("child", node);
    parent->SetRotationPivot(ZnxNode::eSourcePivot, ZnxVector4(1, 2, 0, 1));
    node->SetRotationPivot(ZnxNode::eSourcePivot, ZnxVector4(0, 10, 0, 1));
    node->SetScalingPivot(ZnxNode::eSourcePivot, ZnxVector4(2, 0, 0, 1));
    node->SetPreRotation(ZnxNode::eSourcePivot, ZnxVector4(0, 0, 30, 0));
    node->SetPostRotation(ZnxNode::eSourcePivot, ZnxVector4(10, 0, 0, 0));
    node->SetRotationActive(true);
    Activate(parent);
    Activate(node);
    Activate(child);
    SetVector(node->LclTranslation, 5, 0, 0);
    SetVector(node->LclScaling, 2, 2, 2);
    SetVector(child->LclTranslation, 3, 0, 0);
    AnimateChannel(node->LclRotation, stack, 2, {{0.0, 0.0f}, {1.0, 90.0f}});
    AnimateChannel(parent->LclRotation, stack, 0, {{0.0, 0.0f}, {1.0, 45.0f}});
    // Recorded before converting, under the source pivot settings, as the reference for each
    // sample time.
    ZnxAffineMatrix nodeBefore[3], childBefore[3];
    for (int i = 0; i < 3; ++i) {
      nodeBefore[i] = node->EvaluateGlobalTransform(Seconds(times[i]));
      childBefore[i] = child->EvaluateGlobalTransform(Seconds(times[i]));
    }
    // The third argument selects keeping or merging pivots; it is the loop variable.
    mRoot->ResetPivotSetAndConvertAnimation(30.0, false, keepPivots, false);
    for (int i = 0; i < 3; ++i) {
      const ZnxTime time = Seconds(times[i]);
      const ZnxAffineMatrix& nodeAfter =
          node->EvaluateGlobalTransform(time, ZnxNode::eSourcePivot, false, true);
      // Only the child is compared when pivots are merged, because merging moves the node's own
      // frame.
      if (keepPivots) {
        EXPECT_EQ(nodeAfter.Compare(nodeBefore[i], 1e-3), 0) << "node at " << times[i];
      }
      const ZnxAffineMatrix& childAfter =
          child->EvaluateGlobalTransform(time, ZnxNode::eSourcePivot, false, true);
      // Compare returning 0 is treated as a match within 1e-3.
      EXPECT_EQ(childAfter.Compare(childBefore[i], 1e-3), 0)
          << "child at " << times[i] << (keepPivots ? " keeping pivots" : " merging pivots");
    }
    EXPECT_FALSE(Bool(node->RotationActive));
    // Detaching this pass's hierarchy keeps the second pass's conversion from touching nodes that
    // were already converted.
    mRoot->RemoveChild(parent);
  }
}

// Two nodes share one mesh, and each has geometric translation (1, 0, 0). Baking it once moves x
// from 1 to 2; baking it once per node would reach 3.
TEST_F(PivotConversionTest, SharedGeometryIsBakedOnce) {
  ZnxMesh* mesh = ZnxMesh::Create(static_cast<ZnxObject*>(mScene), "mesh");
  mesh->InitControlPoints(1);
  mesh->SetControlPointAt(ZnxVector4(1, 1, 1, 1), 0);
  for (const char* name : {"a", "b"}) {
    ZnxNode* node = AddNode(name);
    node->AddNodeAttribute(mesh);
    node->SetGeometricTranslation(ZnxNode::eSourcePivot, ZnxVector4(1, 0, 0, 1));
    Activate(node);
  }
  // Both nodes must really reference the same mesh, or the test would not exercise sharing.
  ASSERT_EQ(mesh->GetNodeCount(), 2);
  mRoot->ResetPivotSetAndConvertAnimation(30.0, false, true, false);
  const ZnxVector4 point = mesh->GetControlPointAt(0);
  EXPECT_NEAR(point[0], 2.0, 1e-9);
  EXPECT_NEAR(point[1], 1.0, 1e-9);
  // A second conversion has nothing left to bake.
  mRoot->ResetPivotSetAndConvertAnimation(30.0, false, true, false);
  EXPECT_NEAR(mesh->GetControlPointAt(0)[0], 2.0, 1e-9);
}

// Merging moves the rotation pivot into the rotation offset. The shift D = (1, 0, 3) is undone in
// the scaling pivot, the geometric translation and the child's rotation offset, and it is added to
// every matrix bound to the node.
TEST_F(PivotConversionTest, MergeMovesPivotsIntoOffsetsAndShiftsBindings) {
  ZnxNode* node = AddNode("node");
  ZnxNode* child = AddNode("child", node);
  node->SetRotationPivot(ZnxNode::eSourcePivot, ZnxVector4(1, 2, 3, 1));
  node->SetScalingOffset(ZnxNode::eSourcePivot, ZnxVector4(0, 2, 0, 1));
  // A cluster linked to the node: its transform link matrix should pick up D.
  ZnxCluster* cluster = ZnxCluster::Create(mManager, "cluster");
  cluster->SetLink(node);
  // The node's own skinned mesh, bound in a bind pose.
  ZnxMesh* mesh = ZnxMesh::Create(static_cast<ZnxObject*>(mScene), "mesh");
  node->SetNodeAttribute(mesh);
  ZnxSkin* skin = ZnxSkin::Create(static_cast<ZnxObject*>(mScene), "skin");
  ZnxCluster* skinCluster = ZnxCluster::Create(static_cast<ZnxObject*>(mScene), "bone");
  ASSERT_GE(mesh->AddDeformer(skin), 0);
  ASSERT_TRUE(skin->AddCluster(skinCluster));
  // A bind pose holding the node with an identity matrix, so afterwards its fourth row is exactly
  // D with w 1.
  ZnxPose* pose = ZnxPose::Create(static_cast<ZnxObject*>(mScene), "bind");
  pose->SetIsBindPose(true);
  ASSERT_GE(pose->Add(node, ZnxMatrix()), 0);
  // Called with a zero vector as the second argument.
  ZnxNode::MergePivotsIntoRotationOffset(mRoot, ZnxVector4(0, 0, 0, 0));
  // D = pivot - scaling offset = (1, 0, 3).
  EXPECT_EQ(node->GetRotationOffset(ZnxNode::eSourcePivot), ZnxVector4(1, 2, 3, 0));
  EXPECT_EQ(node->GetRotationPivot(ZnxNode::eSourcePivot), ZnxVector4(0, 0, 0, 0));
  EXPECT_EQ(node->GetScalingOffset(ZnxNode::eSourcePivot), ZnxVector4(0, 0, 0, 0));
  EXPECT_EQ(node->GetScalingPivot(ZnxNode::eSourcePivot), ZnxVector4(-1, 0, -3, 0));
  EXPECT_EQ(node->GetGeometricTranslation(ZnxNode::eSourcePivot), ZnxVector4(-1, 0, -3, 0));
  EXPECT_EQ(child->GetRotationOffset(ZnxNode::eSourcePivot), ZnxVector4(-1, 0, -3, 0));
  // The link matrix started without translation, so its translation is now exactly D.
  EXPECT_EQ(cluster->GetTransformLinkMatrix().GetTranslation(), ZnxVector4(1, 0, 3, 1));
  EXPECT_EQ(skinCluster->GetTransformMatrix().GetTranslation(), ZnxVector4(1, 0, 3, 1));
  const int32_t entry = pose->Find(node);
  ASSERT_GE(entry, 0);
  EXPECT_EQ(pose->GetMatrix(entry).GetRow(3), ZnxVector4(1, 0, 3, 1));
}

}  // namespace
