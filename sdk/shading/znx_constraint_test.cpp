/*
 * Tests the constraint kinds through a fresh manager per test: class lookup by file type and
 * subtype, the properties each kind starts with and their defaults, per-source weights and parent
 * offsets stored in properties named after the source, and object references that come out empty
 * after a null or failed set. Several cases pin down order-dependent results, such as the property
 * order and what reads back after a source is renamed or added again. Objects created during a
 * test are released only through the manager's Destroy in TearDown.
 */
#include "sdk/shading/znx_constraint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_constraint_aim.h"
#include "sdk/shading/znx_constraint_parent.h"
#include "sdk/shading/znx_constraint_single_chain_ik.h"
#include "sdk/shading/znx_constraint_transfer.h"

namespace {

class ConstraintTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  std::vector<std::string> PropertyNames(const ZnxObject* object) const {
    std::vector<std::string> names;
    // Walks the properties in the object's own order, so comparisons against these lists also
    // check the order of creation.
    for (ZnxProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p)) {
      names.push_back(p.GetName());
    }
    return names;
  }

  ZnxManager* mManager = nullptr;
};

ZnxVector3 VectorOf(const ZnxProperty& property) {
  ZnxVector3 value;
  // Reads with the same size argument the constraint code uses when writing vectors.
  property.Get(&value, 14);
  return value;
}

}  // namespace

TEST_F(ConstraintTest, KindsAreRegisteredWithTheirFileNames) {
  struct Case {
    const char* mClass;
    const char* mSubType;
    int32_t mKind;
  };
  // Each subtype maps to a class name and the kind it reports; the last row is the base class
  // itself, whose kind is eUnknown.
  const Case cases[] = {
      {"ZnxConstraintPosition", "Position From Positions", 1},
      {"ZnxConstraintRotation", "Rotation From Rotations", 2},
      {"ZnxConstraintScale", "Scale From Scales", 3},
      {"ZnxConstraintParent", "Parent-Child", 4},
      {"ZnxConstraintSingleChainIK", "Single Chain IK", 5},
      {"ZnxConstraintAim", "Aim", 6},
      {"ZnxCharacter", "Character", 7},
      {"ZnxConstraintCustom", "Custom", 8},
      {"ZnxConstraint", "Constraint", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mClass);
    const ZnxClassId id = mManager->FindClassByFileType("Constraint", c.mSubType);
    ASSERT_TRUE(id.IsValid());
    EXPECT_STREQ(id.GetName(), c.mClass);
    // The cast to the base means each check below goes through the kind's virtual overrides.
    ZnxConstraint* constraint =
        ZnxObjectCast<ZnxConstraint>(mManager->CreateObjectOfClass(id, "k", nullptr, nullptr));
    ASSERT_NE(constraint, nullptr);
    EXPECT_EQ(constraint->GetConstraintKind(), c.mKind);
    // A fresh constraint of any kind has nothing connected yet, so both the constrained object and
    // source 0 read as null.
    EXPECT_EQ(constraint->GetConstrainedObject(), nullptr);
    EXPECT_EQ(constraint->GetSourceCount(), 0);
    EXPECT_EQ(constraint->GetSource(0), nullptr);
    // Every kind starts with the base's three properties.
    const std::vector<std::string> names = PropertyNames(constraint);
    // Only the first three names are checked, because each kind adds its own properties after
    // these.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "Active");
    EXPECT_EQ(names[1], "Lock");
    EXPECT_EQ(names[2], "Weight");
    EXPECT_STREQ(constraint->GetClassNamePrefix(), "Constraint::");
  }
}

TEST_F(ConstraintTest, AimAndParentDefaults) {
  ZnxConstraintAim* aim = ZnxConstraintAim::Create(mManager, "aim");
  EXPECT_DOUBLE_EQ(aim->Weight.Get<double>(), 100.0);
  EXPECT_TRUE(aim->Weight.HasFlag(ZnxPropertyFlags::eAnimatable));
  EXPECT_TRUE(aim->Active.Get<bool>());
  EXPECT_FALSE(aim->Lock.Get<bool>());
  // The aim default is stored as-is, since the class does not interpret it.
  EXPECT_EQ(aim->WorldUpType.Get<int32_t>(), 4);
  EXPECT_EQ(VectorOf(aim->AimVector), ZnxVector3(1, 0, 0));
  EXPECT_EQ(VectorOf(aim->UpVector), ZnxVector3(0, 1, 0));
  EXPECT_EQ(VectorOf(aim->WorldUpVector), ZnxVector3(0, 1, 0));
  const std::vector<std::string> expected = {
      "Active", "Lock", "Weight", "Constrained Object", "Aim At Object", "World Up Object",
      "WorldUpType", "RotationOffset", "WorldUpVector", "UpVector", "AimVector", "AffectX",
      "AffectY", "AffectZ"};
  // This list matches the order of the construction calls in the aim constraint's
  // ConstructProperties.
  EXPECT_EQ(PropertyNames(aim), expected);

  ZnxConstraintParent* parent = ZnxConstraintParent::Create(mManager, "parent");
  for (const ZnxProperty* p :
       {&parent->AffectTranslationX, &parent->AffectTranslationY, &parent->AffectTranslationZ,
        &parent->AffectRotationX, &parent->AffectRotationY, &parent->AffectRotationZ}) {
    EXPECT_TRUE(p->Get<bool>()) << p->GetName();
  }
  for (const ZnxProperty* p :
       {&parent->AffectScalingX, &parent->AffectScalingY, &parent->AffectScalingZ}) {
    EXPECT_FALSE(p->Get<bool>()) << p->GetName();
  }

  ZnxConstraintSingleChainIK* ik = ZnxConstraintSingleChainIK::Create(mManager, "ik");
  EXPECT_EQ(VectorOf(ik->PoleVector), ZnxVector3(0, 1, 0));
  EXPECT_TRUE(ik->Twist.HasFlag(ZnxPropertyFlags::eAnimatable));
  // The scale kind's Offset property carries the name "Scaling", not "Offset".
  EXPECT_EQ(ZnxConstraintScale::Create(mManager, "s")->Offset.GetName(), std::string("Scaling"));
}

TEST_F(ConstraintTest, SourceWeightsLiveInPerSourceProperties) {
  ZnxConstraintPosition* position = ZnxConstraintPosition::Create(mManager, "pos");
  ZnxNode* node = ZnxNode::Create(mManager, "Bone");
  ZnxNode* stranger = ZnxNode::Create(mManager, "Other");
  position->AddSource(node, 50.0);
  // A null source is ignored, so the count below stays at 1.
  position->AddSource(nullptr, 20.0);
  EXPECT_EQ(position->GetSourceCount(), 1);
  EXPECT_EQ(position->GetSource(0), node);
  ZnxProperty weight = position->FindProperty("Bone.Weight");
  ASSERT_TRUE(weight.IsValid());
  EXPECT_DOUBLE_EQ(weight.Get<double>(), 50.0);
  EXPECT_TRUE(weight.HasFlag(ZnxPropertyFlags::eAnimatable));
  // Unlike the reference properties, the per-source weight is not flagged static.
  EXPECT_FALSE(weight.HasFlag(ZnxPropertyFlags::eStatic));
  EXPECT_DOUBLE_EQ(position->GetSourceWeight(node), 50.0);
  // No "Other.Weight" property exists, so the stranger reads the full weight of 100.
  EXPECT_DOUBLE_EQ(position->GetSourceWeight(stranger), 100.0);
  EXPECT_DOUBLE_EQ(position->GetSourceWeight(nullptr), 100.0);

  // A second add overwrites the same property.
  const int32_t before = position->GetPropertyCount();
  position->AddSource(node, 25.0);
  // The second add reuses "Bone.Weight" instead of creating another property.
  EXPECT_EQ(position->GetPropertyCount(), before);
  EXPECT_DOUBLE_EQ(position->GetSourceWeight(node), 25.0);

  // The weight stays under the old name after a rename.
  node->SetName("Renamed");
  // The lookup now uses "Renamed.Weight", which does not exist, so it returns 100 while the old
  // property is still there.
  EXPECT_DOUBLE_EQ(position->GetSourceWeight(node), 100.0);
  EXPECT_TRUE(position->FindProperty("Bone.Weight").IsValid());

  EXPECT_FALSE(position->RemoveSource(nullptr));
  EXPECT_TRUE(position->RemoveSource(node));
  // Removing an object that was never a source still reports true.
  EXPECT_TRUE(position->RemoveSource(stranger));
  EXPECT_EQ(position->GetSourceCount(), 0);
  // Removing a source leaves its weight property behind.
  EXPECT_TRUE(position->FindProperty("Bone.Weight").IsValid());
}

TEST_F(ConstraintTest, ParentOffsetsFollowTheSourcesCurrentName) {
  ZnxConstraintParent* parent = ZnxConstraintParent::Create(mManager, "parent");
  ZnxNode* node = ZnxNode::Create(mManager, "Arm");
  parent->AddSource(node, 100.0);
  ZnxProperty offsetT = parent->FindProperty("Arm.Offset T");
  ZnxProperty offsetR = parent->FindProperty("Arm.Offset R");
  ASSERT_TRUE(offsetT.IsValid());
  ASSERT_TRUE(offsetR.IsValid());
  EXPECT_EQ(VectorOf(offsetT), ZnxVector3(0, 0, 0));
  EXPECT_EQ(VectorOf(offsetR), ZnxVector3(0, 0, 0));
  EXPECT_TRUE(offsetT.HasFlag(ZnxPropertyFlags::eAnimatable));
  // The fourth component reads back as 1 even though only three components are stored.
  EXPECT_EQ(parent->GetTranslationOffset(node), ZnxVector4(0, 0, 0, 1));

  parent->SetTranslationOffset(node, ZnxVector4(1, 2, 3, 1));
  parent->SetRotationOffset(node, ZnxVector4(10, 20, 30, 1));
  EXPECT_EQ(parent->GetTranslationOffset(node), ZnxVector4(1, 2, 3, 1));
  EXPECT_EQ(parent->GetRotationOffset(node), ZnxVector4(10, 20, 30, 1));

  // Added again under its new name, the renamed source keeps reading what was written for it.
  node->SetName("Forearm");
  // Adding again under the new name creates "Forearm" offsets reset to zero; the setter and the
  // getter both use the new name afterwards.
  parent->AddSource(node, 80.0);
  parent->SetTranslationOffset(node, ZnxVector4(4, 5, 6, 1));
  EXPECT_EQ(parent->GetTranslationOffset(node), ZnxVector4(4, 5, 6, 1));
  EXPECT_EQ(VectorOf(parent->FindProperty("Forearm.Offset T")), ZnxVector3(4, 5, 6));

  ZnxNode* stranger = ZnxNode::Create(mManager, "Stranger");
  // The stranger was never added, so the write finds no property and is dropped.
  parent->SetTranslationOffset(stranger, ZnxVector4(7, 7, 7, 1));
  EXPECT_FALSE(parent->FindProperty("Stranger.Offset T").IsValid());
  EXPECT_EQ(parent->GetTranslationOffset(stranger), ZnxVector4(0, 0, 0, 1));
  EXPECT_EQ(parent->GetRotationOffset(nullptr), ZnxVector4(0, 0, 0, 1));
}

TEST_F(ConstraintTest, ReferencePropertiesRefuseNull) {
  ZnxConstraintRotation* rotation = ZnxConstraintRotation::Create(mManager, "rot");
  ZnxNode* node = ZnxNode::Create(mManager, "n");
  EXPECT_TRUE(rotation->SetConstrainedObject(node));
  EXPECT_EQ(rotation->GetConstrainedObject(), node);
  // The old reference is cleared before the null check fails, so the getter then returns null and
  // no source remains.
  EXPECT_FALSE(rotation->SetConstrainedObject(nullptr));
  EXPECT_EQ(rotation->GetConstrainedObject(), nullptr);
  EXPECT_EQ(rotation->ConstrainedObject.CountSources(), 0);

  ZnxConstraintSingleChainIK* ik = ZnxConstraintSingleChainIK::Create(mManager, "ik");
  ZnxNode* pole = ZnxNode::Create(mManager, "pole");
  EXPECT_TRUE(ik->SetFirstJoint(node));
  EXPECT_TRUE(ik->SetEndJoint(pole));
  EXPECT_EQ(ik->GetFirstJoint(), node);
  EXPECT_EQ(ik->GetEndJoint(), pole);
  EXPECT_EQ(ik->GetEffector(), nullptr);
  ik->AddPoleVectorObject(pole, 30.0);
  // The null pole-vector object is ignored, so only one is counted.
  ik->AddPoleVectorObject(nullptr, 30.0);
  EXPECT_EQ(ik->GetPoleVectorObjectCount(), 1);
  EXPECT_EQ(ik->GetPoleVectorObject(0), pole);
  EXPECT_DOUBLE_EQ(ik->GetPoleVectorObjectWeight(pole), 30.0);
  // Joints and pole vectors are not reported as constrained object and sources.
  EXPECT_EQ(ik->GetConstrainedObject(), nullptr);
  // Pole-vector objects are counted by their own getter, not as constraint sources.
  EXPECT_EQ(ik->GetSourceCount(), 0);

  ZnxConstraintAim* aim = ZnxConstraintAim::Create(mManager, "aim");
  EXPECT_TRUE(aim->SetWorldUpObject(pole));
  EXPECT_EQ(aim->GetWorldUpObject(), pole);
  // Aim-at sources are independent of the world-up object set just above.
  aim->AddSource(node, 60.0);
  EXPECT_EQ(aim->GetSourceCount(), 1);
  EXPECT_DOUBLE_EQ(aim->GetSourceWeight(node), 60.0);
}
