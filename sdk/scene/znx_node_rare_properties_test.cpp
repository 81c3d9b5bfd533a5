// The node's rarely used properties keep no handle in the node: the accessors, the limit syncs
// and the pivot-info list reach them by row. Each kind of node must still reach the property of
// the right name: the node that builds the class template, one that inherits it, clones, a node
// of another manager, nodes that outlived their template, and subclasses, also one whose own
// construction meets a node property's name first. The few fields only some nodes use live
// outside the node and read as defaults until written.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "sdk/foundation/znx_array.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_property_construction.h"

namespace node_rare_test {

// Adds a property of its own after the node's.
class ExtendedNode : public ZnxNode {
  ZNX_OBJECT_DECLARE(ExtendedNode);

 public:
  void ConstructProperties(bool force) override {
    ZnxNode::ConstructProperties(force);
    ZnxConstructProperty(this, ZnxNumberDT, "ExtraLength", ZnxDefaultDouble(kExtraLength), force);
  }
  static constexpr double kExtraLength = 4.0;

 protected:
  ExtendedNode(ZnxManager* manager, const char* name) : ZnxNode(manager, name) {}
};
ZNX_OBJECT_IMPLEMENT(ExtendedNode)

// Makes "MinDampRangeY" before the node's properties, so the node's rows do not get
// consecutive ids.
class EarlyNameNode : public ZnxNode {
  ZNX_OBJECT_DECLARE(EarlyNameNode);

 public:
  void ConstructProperties(bool force) override {
    ZnxConstructProperty(this, ZnxNumberDT, "MinDampRangeY", ZnxDefaultDouble(0.0), force);
    ZnxNode::ConstructProperties(force);
  }

 protected:
  EarlyNameNode(ZnxManager* manager, const char* name) : ZnxNode(manager, name) {}
};
ZNX_OBJECT_IMPLEMENT(EarlyNameNode)

}  // namespace node_rare_test

namespace {

using node_rare_test::EarlyNameNode;
using node_rare_test::ExtendedNode;

class NodeRarePropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mManager->RegisterClass("TestExtendedNode", ZnxNode::ClassId, &ExtendedNode::Allocate,
                            "Model", "Extended", &ExtendedNode::ClassId);
    mManager->RegisterClass("TestEarlyNameNode", ZnxNode::ClassId, &EarlyNameNode::Allocate,
                            "Model", "EarlyName", &EarlyNameNode::ClassId);
    mOther = ZnxManager::Create();
  }
  void TearDown() override {
    mOther->Destroy();
    mManager->Destroy();
  }

  ZnxManager* mManager = nullptr;
  ZnxManager* mOther = nullptr;
};

double RareDoubleOf(const ZnxProperty& property) {
  double value = -1.0;
  property.Get(&value, 12);
  return value;
}

bool RareBoolOf(const ZnxProperty& property) {
  bool value = false;
  property.Get(&value, 9);
  return value;
}

// What GetPivotInfoProperties lists, in its order: the nine pivot vectors, the rotation order,
// the limit-only flag, the quaternion mode, then active, min flags, min, max flags and max of
// translation, rotation and scaling.
const char* const kRarePivotInfoNames[] = {
    "RotationOffset", "RotationPivot", "PreRotation", "PostRotation", "ScalingOffset",
    "ScalingPivot", "GeometricTranslation", "GeometricRotation", "GeometricScaling",
    "RotationOrder", "RotationSpaceForLimitOnly", "QuaternionInterpolate",
    "TranslationActive", "TranslationMinX", "TranslationMinY", "TranslationMinZ",
    "TranslationMin", "TranslationMaxX", "TranslationMaxY", "TranslationMaxZ", "TranslationMax",
    "RotationActive", "RotationMinX", "RotationMinY", "RotationMinZ", "RotationMin",
    "RotationMaxX", "RotationMaxY", "RotationMaxZ", "RotationMax",
    "ScalingActive", "ScalingMinX", "ScalingMinY", "ScalingMinZ", "ScalingMin",
    "ScalingMaxX", "ScalingMaxY", "ScalingMaxZ", "ScalingMax"};

using RareSetter = void (ZnxNode::*)(const ZnxVector4&);
using RareGetter = ZnxVector4 (ZnxNode::*)() const;
struct RareTriple {
  RareSetter mSet;
  RareGetter mGet;
  const char* mNames[3];
};
const RareTriple kRareTriples[] = {
    {&ZnxNode::SetRotationStiffness, &ZnxNode::GetRotationStiffness,
     {"RotationStiffnessX", "RotationStiffnessY", "RotationStiffnessZ"}},
    {&ZnxNode::SetMinDampRange, &ZnxNode::GetMinDampRange,
     {"MinDampRangeX", "MinDampRangeY", "MinDampRangeZ"}},
    {&ZnxNode::SetMaxDampRange, &ZnxNode::GetMaxDampRange,
     {"MaxDampRangeX", "MaxDampRangeY", "MaxDampRangeZ"}},
    {&ZnxNode::SetMinDampStrength, &ZnxNode::GetMinDampStrength,
     {"MinDampStrengthX", "MinDampStrengthY", "MinDampStrengthZ"}},
    {&ZnxNode::SetMaxDampStrength, &ZnxNode::GetMaxDampStrength,
     {"MaxDampStrengthX", "MaxDampStrengthY", "MaxDampStrengthZ"}},
    {&ZnxNode::SetPreferedAngle, &ZnxNode::GetPreferedAngle,
     {"PreferedAngleX", "PreferedAngleY", "PreferedAngleZ"}},
};

// Every way the node reaches a property without a handle lands on the property of that name.
void CheckRareRows(ZnxNode* node) {
  ZnxArray<ZnxProperty> listed;
  node->GetPivotInfoProperties(listed);
  const int32_t expected = static_cast<int32_t>(std::size(kRarePivotInfoNames));
  ASSERT_EQ(listed.GetCount(), expected);
  for (int32_t i = 0; i < expected; ++i) {
    SCOPED_TRACE(kRarePivotInfoNames[i]);
    ASSERT_TRUE(listed[i].IsValid());
    EXPECT_STREQ(listed[i].GetName(), kRarePivotInfoNames[i]);
    EXPECT_EQ(listed[i], node->FindProperty(kRarePivotInfoNames[i]));
  }

  for (const RareTriple& triple : kRareTriples) {
    SCOPED_TRACE(triple.mNames[0]);
    EXPECT_EQ((node->*triple.mGet)(), ZnxVector4(0, 0, 0, 0));
    (node->*triple.mSet)(ZnxVector4(1.5, 2.5, 3.5, 9));
    for (int32_t axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(RareDoubleOf(node->FindProperty(triple.mNames[axis])), 1.5 + axis);
    }
    const double written = -7.0;
    ASSERT_TRUE(node->FindProperty(triple.mNames[2]).Set(&written, 12));
    EXPECT_EQ((node->*triple.mGet)(), ZnxVector4(1.5, 2.5, -7.0, 0));
  }

  // The default attribute index, through its setter and by name.
  ZnxManager* manager = node->GetManager();
  EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), -1);
  ASSERT_TRUE(node->AddNodeAttribute(ZnxNodeAttribute::Create(manager, "first")));
  ASSERT_TRUE(node->AddNodeAttribute(ZnxNodeAttribute::Create(manager, "second")));
  ZnxProperty defaultIndex = node->FindProperty("DefaultAttributeIndex");
  int32_t index = -5;
  ASSERT_TRUE(defaultIndex.Get(&index, 10));
  EXPECT_EQ(index, 0);
  ASSERT_TRUE(node->SetDefaultNodeAttributeIndex(1));
  ASSERT_TRUE(defaultIndex.Get(&index, 10));
  EXPECT_EQ(index, 1);
  const int32_t first = 0;
  ASSERT_TRUE(defaultIndex.Set(&first, 10));
  EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 0);

  // Limit flags written by name reach the limit records, and the reset clears them by row.
  bool on = true;
  ASSERT_TRUE(node->FindProperty("RotationMinY").Set(&on, 9));
  ASSERT_TRUE(node->FindProperty("ScalingMaxZ").Set(&on, 9));
  node->UpdatePivotsAndLimitsFromProperties();
  const ZnxNode& reader = *node;
  EXPECT_TRUE(reader.GetRotationLimits().GetMinYActive());
  EXPECT_FALSE(reader.GetRotationLimits().GetMinXActive());
  EXPECT_TRUE(reader.GetScalingLimits().GetMaxZActive());
  EXPECT_FALSE(reader.GetTranslationLimits().GetMaxZActive());
  ZnxNode::ResetLimitsRecursive(node);
  EXPECT_FALSE(RareBoolOf(node->FindProperty("RotationMinY")));
  EXPECT_FALSE(RareBoolOf(node->FindProperty("ScalingMaxZ")));
  EXPECT_FALSE(reader.GetRotationLimits().GetMinYActive());

  // The record written back into the properties by row.
  node->SetUseRotationSpaceForLimitOnly(ZnxNode::eSourcePivot, true);
  node->GetTranslationLimits().SetMinActive(false, true, false);
  node->UpdatePropertiesFromPivotInfo();
  EXPECT_TRUE(RareBoolOf(node->FindProperty("RotationSpaceForLimitOnly")));
  EXPECT_TRUE(RareBoolOf(node->FindProperty("TranslationMinY")));
  EXPECT_FALSE(RareBoolOf(node->FindProperty("TranslationMinX")));
}

TEST_F(NodeRarePropertiesTest, EveryKindOfNodeReachesItsRarePropertiesByName) {
  struct Kind {
    const char* mName;
    std::function<ZnxNode*()> mMake;
  };
  const Kind kinds[] = {
      {"template builder", [&] { return ZnxNode::Create(mManager, "builder"); }},
      {"template heir", [&] { return ZnxNode::Create(mManager, "heir"); }},
      {"copy clone",
       [&] { return ZnxObjectCast<ZnxNode>(ZnxNode::Create(mManager, "source")->Clone(0)); }},
      {"page clone",
       [&] { return ZnxObjectCast<ZnxNode>(ZnxNode::Create(mManager, "source")->Clone(1)); }},
      {"page clone whose source went",
       [&] {
         ZnxNode* source = ZnxNode::Create(mManager, "source");
         ZnxNode* clone = ZnxObjectCast<ZnxNode>(source->Clone(1));
         source->Destroy();
         return clone;
       }},
      {"second manager", [&] { return ZnxNode::Create(mOther, "elsewhere"); }},
      {"subclass", [&] { return ExtendedNode::Create(mManager, "extended"); }},
      {"subclass heir", [&] { return ExtendedNode::Create(mManager, "extended"); }},
      {"subclass with a rare name first", [&] { return EarlyNameNode::Create(mManager, "early"); }},
      {"heir of that subclass", [&] { return EarlyNameNode::Create(mManager, "early"); }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.mName);
    ZnxNode* node = kind.mMake();
    ASSERT_NE(node, nullptr);
    CheckRareRows(node);
  }
  // A subclass keeps its own properties beside the node's.
  ZnxNode* extended = ExtendedNode::Create(mManager, "extended");
  EXPECT_EQ(RareDoubleOf(extended->FindProperty("ExtraLength")), ExtendedNode::kExtraLength);
}

TEST_F(NodeRarePropertiesTest, NodesOutliveTheirClassTemplate) {
  ZnxNode* node = ZnxNode::Create(mManager, "node");
  node->SetMinDampRange(ZnxVector4(1, 2, 3, 0));
  ZnxNode* untouched = ZnxNode::Create(mManager, "untouched");
  // The template page goes; both nodes keep what they saw through it.
  ASSERT_TRUE(mManager->GetClassRootProperty(ZnxNode::ClassId)->Destroy());
  EXPECT_EQ(node->GetMinDampRange(), ZnxVector4(1, 2, 3, 0));
  EXPECT_EQ(RareDoubleOf(untouched->FindProperty("MinDampRangeZ")), 0.0);
  EXPECT_TRUE(RareBoolOf(untouched->FindProperty("NegativePercentShapeSupport")));
  CheckRareRows(untouched);
  // A node made afterwards builds a new template.
  CheckRareRows(ZnxNode::Create(mManager, "later"));
}

TEST_F(NodeRarePropertiesTest, RareFieldsReadDefaultsUntilWrittenAndCopyAcross) {
  ZnxNode* fresh = ZnxNode::Create(mManager, "fresh");
  EXPECT_EQ(fresh->GetPostTargetRotation(), ZnxVector4(0, 0, 0, 0));
  EXPECT_EQ(fresh->GetUpTargetRotation(), ZnxVector4(0, 0, 0, 0));
  EXPECT_EQ(fresh->GetChildNameCount(), 0);
  EXPECT_EQ(fresh->GetChildName(0), nullptr);
  EXPECT_EQ(fresh->GetCharacterLinkCount(), 0);
  ZnxObject* owner = ZnxObject::Create(mManager, "character");
  EXPECT_EQ(fresh->FindCharacterLink(owner, 1, 0, 0), -1);
  EXPECT_EQ(fresh->RemoveCharacterLink(owner, 1, 0, 0), -1);
  ZnxObject* gotOwner = nullptr;
  int32_t type = 0, index = 0, subIndex = 0;
  EXPECT_FALSE(fresh->GetCharacterLink(0, &gotOwner, &type, &index, &subIndex));

  ZnxNode* aimed = ZnxNode::Create(mManager, "aimed");
  aimed->SetUpTargetRotation(ZnxVector4(0, 90, 0, 0));
  EXPECT_EQ(aimed->GetUpTargetRotation(), ZnxVector4(0, 90, 0, 0));
  EXPECT_EQ(aimed->GetPostTargetRotation(), ZnxVector4(0, 0, 0, 0));

  // A copy takes the rotations both ways: onto a fresh node, and back to defaults.
  ZnxNode* copy = ZnxNode::Create(mManager, "copy");
  copy->Copy(*aimed);
  EXPECT_EQ(copy->GetUpTargetRotation(), ZnxVector4(0, 90, 0, 0));
  copy->SetPostTargetRotation(ZnxVector4(5, 0, 0, 0));
  copy->Copy(*fresh);
  EXPECT_EQ(copy->GetUpTargetRotation(), ZnxVector4(0, 0, 0, 0));
  EXPECT_EQ(copy->GetPostTargetRotation(), ZnxVector4(0, 0, 0, 0));
  // Copying a node's fields does not take its child names or character links.
  aimed->AddChildName("pending");
  aimed->AddCharacterLink(owner, 1, 2, 3);
  copy->Copy(*aimed);
  EXPECT_EQ(copy->GetChildNameCount(), 0);
  EXPECT_EQ(copy->GetCharacterLinkCount(), 0);
  EXPECT_STREQ(aimed->GetChildName(0), "pending");
  EXPECT_EQ(aimed->FindCharacterLink(owner, 1, 2, 3), 0);
  // The owner is no character and would not let go of the node itself.
  EXPECT_EQ(aimed->RemoveCharacterLink(owner, 1, 2, 3), 0);
  EXPECT_EQ(aimed->GetCharacterLinkCount(), 0);
}

}  // namespace
