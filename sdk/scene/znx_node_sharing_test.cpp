// What a node shares with its class template until it writes: values, flags and connections of
// properties it never wrote, clones, the template's lifetime, and the transform data and pivot
// defaults a node reads before it stores its own (and that evaluating it never makes).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_property_page.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_pivots.h"
#include "sdk/scene/znx_scene_test_support.h"

namespace {

using NodeSharingTest = scene_test::SceneTest;

ZnxVector3 SharingVectorOf(const ZnxProperty& property) {
  ZnxVector3 value;
  property.Get(&value, 14);
  return value;
}

double SharingDoubleOf(const ZnxProperty& property) {
  double value = -1.0;
  property.Get(&value, 12);
  return value;
}

ZnxProperty SharingTemplateProperty(ZnxManager* manager, const char* name) {
  const ZnxPropertyHandle* root = manager->GetClassRootProperty(ZnxNode::ClassId);
  return root ? ZnxProperty(*root).Find(name) : ZnxProperty();
}

TEST_F(NodeSharingTest, UnwrittenPropertiesFollowTheClassTemplate) {
  ZnxNode* first = NewNode("first");
  ZnxNode* writer = NewNode("writer");
  const ZnxVector3 own(1, 2, 3);
  ASSERT_TRUE(writer->LclTranslation.Set(&own, 14));
  EXPECT_EQ(first->LclTranslation.GetValueOrigin(), 1);
  EXPECT_EQ(writer->LclTranslation.GetValueOrigin(), 0);

  // A change of the template after the nodes exist reaches every node that never wrote.
  ZnxProperty shared = SharingTemplateProperty(mManager, "Lcl Translation");
  ASSERT_TRUE(shared.IsValid());
  const ZnxVector3 changed(7, 8, 9);
  ASSERT_TRUE(shared.Set(&changed, 14, false));
  EXPECT_EQ(SharingVectorOf(first->LclTranslation), changed);
  EXPECT_EQ(SharingVectorOf(writer->LclTranslation), own);
  EXPECT_EQ(SharingVectorOf(NewNode("later")->LclTranslation), changed);
  // The other properties still read the node defaults.
  EXPECT_DOUBLE_EQ(SharingDoubleOf(first->AxisLen), 10.0);
  EXPECT_EQ(SharingVectorOf(writer->LclScaling), ZnxVector3(1, 1, 1));
}

TEST_F(NodeSharingTest, AWriteIsReadBackAndTheDefaultValueGoesBackToTheTemplate) {
  ZnxNode* node = NewNode("node");
  ZnxNode* other = NewNode("other");
  ZnxPropertyPage* page = node->GetRootProperty().GetPage();
  const int32_t held = page->GetLocalCount();

  const double longer = 25.0;
  ASSERT_TRUE(node->AxisLen.Set(&longer, 12));
  EXPECT_DOUBLE_EQ(SharingDoubleOf(node->AxisLen), 25.0);
  EXPECT_EQ(node->AxisLen.GetValueOrigin(), 0);
  EXPECT_EQ(page->GetLocalCount(), held + 1);
  EXPECT_DOUBLE_EQ(SharingDoubleOf(other->AxisLen), 10.0);

  const double standard = 10.0;
  EXPECT_TRUE(node->AxisLen.Set(&standard, 12));
  EXPECT_DOUBLE_EQ(SharingDoubleOf(node->AxisLen), 10.0);
  EXPECT_EQ(node->AxisLen.GetValueOrigin(), 1);
  EXPECT_EQ(page->GetLocalCount(), held);
}

TEST_F(NodeSharingTest, FlagsOfUnwrittenPropertiesAreInheritedUntilSet) {
  ZnxNode* node = NewNode("node");
  ZnxNode* other = NewNode("other");
  EXPECT_TRUE(node->Show.HasFlag(ZnxPropertyFlags::eStatic));
  EXPECT_EQ(node->Show.GetFlagOrigin(ZnxPropertyFlags::eStatic), 1);
  EXPECT_FALSE(node->Show.IsFlagOverridden(ZnxPropertyFlags::eStatic));
  EXPECT_TRUE(node->LclRotation.HasFlag(ZnxPropertyFlags::eAnimatable));

  ASSERT_TRUE(node->Show.SetFlag(ZnxPropertyFlags::eHidden, true));
  EXPECT_TRUE(node->Show.HasFlag(ZnxPropertyFlags::eHidden));
  EXPECT_EQ(node->Show.GetFlagOrigin(ZnxPropertyFlags::eHidden), 0);
  EXPECT_TRUE(node->Show.HasFlag(ZnxPropertyFlags::eStatic));
  EXPECT_FALSE(other->Show.HasFlag(ZnxPropertyFlags::eHidden));

  ASSERT_TRUE(node->Show.SetFlag(ZnxPropertyFlags::eHidden, false));
  EXPECT_FALSE(node->Show.HasFlag(ZnxPropertyFlags::eHidden));
  EXPECT_EQ(node->Show.GetFlagOrigin(ZnxPropertyFlags::eHidden), 1);
}

TEST_F(NodeSharingTest, ConnectingAnUnwrittenPropertyLeavesItsValueAndFlagsShared) {
  ZnxNode* node = NewNode("node");
  ZnxNode* other = NewNode("other");
  ZnxNode* aim = NewNode("aim");
  ASSERT_TRUE(node->LookAtProperty.ConnectSource(aim));
  EXPECT_EQ(node->LookAtProperty.CountSources(), 1);
  EXPECT_EQ(node->LookAtProperty.GetSource(0), aim);
  EXPECT_EQ(node->LookAtProperty.GetFlagOrigin(ZnxPropertyFlags::eStatic), 1);
  EXPECT_EQ(other->LookAtProperty.CountSources(), 0);
  EXPECT_EQ(aim->GetRootProperty().CountDestinationProperties(), 1);

  ASSERT_TRUE(node->LookAtProperty.DisconnectSource(aim));
  EXPECT_EQ(node->LookAtProperty.CountSources(), 0);
  EXPECT_EQ(aim->GetRootProperty().CountDestinationProperties(), 0);
}

TEST_F(NodeSharingTest, ClonesReadWhatTheSourceReads) {
  ZnxNode* source = NewNode("source");
  const ZnxVector3 moved(4, 5, 6);
  ASSERT_TRUE(source->LclTranslation.Set(&moved, 14));

  auto* fresh = static_cast<ZnxNode*>(source->Clone(0));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(SharingVectorOf(fresh->LclTranslation), moved);
  EXPECT_EQ(fresh->LclTranslation.GetValueOrigin(), 0);
  EXPECT_DOUBLE_EQ(SharingDoubleOf(fresh->AxisLen), 10.0);
  EXPECT_EQ(fresh->AxisLen.GetValueOrigin(), 1);

  auto* heir = static_cast<ZnxNode*>(source->Clone(1));
  ASSERT_NE(heir, nullptr);
  EXPECT_EQ(heir->GetPageSource(), source);
  EXPECT_EQ(SharingVectorOf(heir->LclTranslation), moved);
  EXPECT_DOUBLE_EQ(SharingDoubleOf(heir->AxisLen), 10.0);

  // The unwritten property of both clones still follows the class template.
  ZnxProperty shared = SharingTemplateProperty(mManager, "AxisLen");
  const double changed = 3.0;
  ASSERT_TRUE(shared.Set(&changed, 12, false));
  EXPECT_DOUBLE_EQ(SharingDoubleOf(fresh->AxisLen), 3.0);
  EXPECT_DOUBLE_EQ(SharingDoubleOf(heir->AxisLen), 3.0);
  EXPECT_EQ(SharingVectorOf(fresh->LclTranslation), moved);
}

TEST_F(NodeSharingTest, TheTemplateOutlivesTheNodeThatBuiltItAndGoesWithTheLast) {
  ZnxNode* builder = NewNode("builder");
  ZnxNode* reader = NewNode("reader");
  const ZnxVector3 moved(1, 0, 0);
  ASSERT_TRUE(reader->LclTranslation.Set(&moved, 14));
  builder->Destroy();
  EXPECT_TRUE(mManager->GetClassRootProperty(ZnxNode::ClassId)->IsValid());
  EXPECT_DOUBLE_EQ(SharingDoubleOf(reader->AxisLen), 10.0);
  EXPECT_TRUE(reader->Show.HasFlag(ZnxPropertyFlags::eStatic));
  EXPECT_EQ(SharingVectorOf(reader->LclTranslation), moved);
  EXPECT_EQ(reader->RotationOrder.GetEnumCount(), 7);

  reader->Destroy();
  EXPECT_FALSE(mManager->GetClassRootProperty(ZnxNode::ClassId)->IsValid());
  ZnxNode* again = NewNode("again");
  EXPECT_DOUBLE_EQ(SharingDoubleOf(again->AxisLen), 10.0);
  EXPECT_EQ(SharingVectorOf(again->LclTranslation), ZnxVector3(0, 0, 0));
  // Nodes left alive here go with the manager.
  NewNode("left");
}

// Later nodes of a class template that has not changed take their handles by id. Whatever the
// template goes through, a new node's handles must be what looking its properties up by name
// gives, with the flags and enumeration texts that constructing them by name leaves.
TEST_F(NodeSharingTest, NewNodesMatchTheirPropertiesByNameAfterTheTemplateChanges) {
  struct Member {
    const char* mName;
    ZnxProperty ZnxNode::*mMember;
  };
  const Member members[] = {{"QuaternionInterpolate", &ZnxNode::QuaternionInterpolate},
                            {"RotationOrder", &ZnxNode::RotationOrder},
                            {"LookAtProperty", &ZnxNode::LookAtProperty},
                            {"Show", &ZnxNode::Show},
                            {"Freeze", &ZnxNode::Freeze},
                            {"Lcl Translation", &ZnxNode::LclTranslation},
                            {"Visibility Inheritance", &ZnxNode::VisibilityInheritance}};
  const std::pair<ZnxNode::ERareProperty, const char*> rare[] = {
      {ZnxNode::eTranslationMinX, "TranslationMinX"},
      {ZnxNode::ePreferedAngleZ, "PreferedAngleZ"},
      {ZnxNode::eDefaultAttributeIndex, "DefaultAttributeIndex"}};
  auto expectByName = [&](ZnxNode* node, const char* when) {
    SCOPED_TRACE(when);
    for (const Member& member : members) {
      const ZnxProperty byName = node->FindProperty(member.mName);
      ASSERT_TRUE(byName.IsValid()) << member.mName;
      EXPECT_EQ(node->*member.mMember, byName) << member.mName;
      EXPECT_TRUE(byName.HasFlag(ZnxPropertyFlags::eStatic)) << member.mName;
    }
    for (const auto& [row, name] : rare) EXPECT_EQ(node->RareProperty(row), node->FindProperty(name));
    ASSERT_EQ(node->RotationOrder.GetEnumCount(), 7);
    EXPECT_STREQ(node->RotationOrder.GetEnumValue(6), "Spheric XYZ");
  };
  for (int i = 0; i < 3; ++i) expectByName(NewNode("unchanged"), "unchanged template");

  // A property of a node's own, found by name while the node's names are indexed (as a reader
  // does), and not on the nodes made after it.
  ZnxNode* withOwn = NewNode("withOwn");
  ZnxProperty own = ZnxProperty::Create(withOwn, ZnxNumberDT, "Own");
  ZnxPropertyHandle withOwnRoot = withOwn->GetRootProperty();
  withOwnRoot.BeginNameIndex();
  EXPECT_EQ(withOwn->FindProperty("Own"), own);
  EXPECT_EQ(withOwn->FindProperty("Show"), withOwn->Show);
  withOwnRoot.EndNameIndex();
  EXPECT_FALSE(NewNode("afterOwn")->FindProperty("Own").IsValid());

  ZnxPropertyHandle classRoot = *mManager->GetClassRootProperty(ZnxNode::ClassId);
  ZnxPropertyPage* const classPage = classRoot.GetPage();
  const ZnxPropertyHandle extra = classRoot.Add("Extra", ZnxNumberDT);
  ZnxNode* afterAdd = NewNode("afterAdd");
  expectByName(afterAdd, "a property added to the template");
  EXPECT_EQ(afterAdd->FindProperty("Extra").GetId(), extra.GetId());

  SharingTemplateProperty(mManager, "RotationOrder").ZnxPropertyHandle::RemoveEnumValue(6);
  expectByName(NewNode("afterEnum"), "an enumeration text removed from the template");
  // Each change follows nodes made from an unchanged template, which take their handles by id.
  ZnxPropertyHandle freeze = SharingTemplateProperty(mManager, "Freeze");
  freeze.SetFlag(ZnxPropertyFlags::eStatic, false);
  expectByName(NewNode("afterFlag"), "a flag cleared on the template");
  freeze.SetFlag(ZnxPropertyFlags::eStatic, true);
  expectByName(NewNode("afterFlagBack"), "the flag set again");
  expectByName(NewNode("afterFlagBack"), "the flag set again");

  const int32_t shownId = SharingTemplateProperty(mManager, "Show").GetId();
  ASSERT_TRUE(classPage->SetName(shownId, "Shown"));
  ZnxNode* afterRename = NewNode("afterRename");
  expectByName(afterRename, "a property renamed on the template");
  EXPECT_NE(afterRename->Show.GetId(), shownId);
  EXPECT_EQ(afterRename->FindProperty("Shown").GetId(), shownId);
  for (int i = 0; i < 2; ++i) expectByName(NewNode("later"), "after every change");
}

TEST_F(NodeSharingTest, TransformDataReadsAsDefaultsUntilANodeWritesIt) {
  ZnxNode* writer = NewNode("writer");
  ZnxNode* reader = NewNode("reader");
  const ZnxNode& fresh = *reader;
  EXPECT_EQ(fresh.GetTransformData().GetInheritType(), 0);
  EXPECT_FALSE(fresh.GetTransformData().GetRotationLimits().GetActive());

  writer->SetTransformationInheritType(2);
  writer->SetRotationActive(true);
  const ZnxNode& written = *writer;
  EXPECT_EQ(written.GetTransformData().GetInheritType(), 2);
  EXPECT_TRUE(written.GetTransformData().GetRotationLimits().GetActive());
  EXPECT_EQ(fresh.GetTransformData().GetInheritType(), 0);
  EXPECT_FALSE(fresh.GetTransformData().GetRotationLimits().GetActive());

  // A copy takes the source's transform data, the defaults included.
  ZnxNode* copy = NewNode("copy");
  copy->Copy(*writer);
  EXPECT_EQ(copy->GetTransformData().GetInheritType(), 2);
  copy->Copy(*reader);
  EXPECT_EQ(copy->GetTransformData().GetInheritType(), 0);
  EXPECT_FALSE(copy->GetRotationLimits().GetActive());
  ZnxNode* blank = NewNode("blank");
  blank->Copy(*writer);
  EXPECT_TRUE(blank->GetRotationLimits().GetActive());
}

TEST_F(NodeSharingTest, PivotDefaultsCarryEachNodesOwnState) {
  ZnxNode* active = NewNode("active");
  ZnxNode* plain = NewNode("plain");
  EXPECT_EQ(active->GetPivots(0).mState, ZnxPivotSet::ePivotReference);

  active->SetPivotState(0, ZnxPivotSet::ePivotActive);
  EXPECT_EQ(active->GetPivots(0).mState, ZnxPivotSet::ePivotActive);
  EXPECT_EQ(active->GetPivots(1).mState, ZnxPivotSet::ePivotReference);
  EXPECT_EQ(plain->GetPivots(0).mState, ZnxPivotSet::ePivotReference);
  EXPECT_EQ(active->GetGeometricScaling(0), ZnxVector4(1, 1, 1, 1));
  EXPECT_EQ(active->GetRotationPivot(0), ZnxVector4(0, 0, 0, 1));

  // The first stored value makes the set, which keeps the state.
  const ZnxVector4 pivot(1, 2, 3, 1);
  active->SetRotationPivot(0, pivot);
  EXPECT_EQ(active->GetPivots(0).mState, ZnxPivotSet::ePivotActive);
  EXPECT_EQ(active->GetRotationPivot(0), pivot);
  EXPECT_EQ(plain->GetRotationPivot(0), ZnxVector4(0, 0, 0, 1));

  ZnxNodePivots pivots;
  pivots.SetState(1, 7);
  EXPECT_FALSE(pivots.HasSet(1));
  EXPECT_FALSE(pivots.IsTouched(1));
  EXPECT_EQ(pivots.ForReading(1).mState, 7);
  EXPECT_EQ(pivots.ForReading(0).mState, ZnxPivotSet::ePivotReference);
  pivots.Reset();
  EXPECT_EQ(pivots.ForReading(1).mState, ZnxPivotSet::ePivotReference);
  EXPECT_EQ(pivots.GetState(1), ZnxPivotSet::ePivotReference);
}

// Bit for bit: a node reading the shared defaults must not differ from one holding them.
bool SharingSameMatrix(const ZnxAffineMatrix& a, const ZnxAffineMatrix& b) {
  return std::memcmp(a.Data(), b.Data(), 16 * sizeof(double)) == 0;
}

void SharingSetVector(ZnxProperty& property, double x, double y, double z) {
  const ZnxVector3 value(x, y, z);
  property.Set(&value, 14, true);
}

TEST_F(NodeSharingTest, ANodeReadingSharedTransformDataEvaluatesLikeOneHoldingTheDefaults) {
  // Property set-ups that reach every use of the data in an evaluation: the pivot terms, the
  // rotation, the inherit type (written to the property directly, as readers do) and limits.
  struct Case {
    const char* name;
    std::function<void(ZnxNode*)> setUp;
  };
  const Case cases[] = {
      {"plain", [](ZnxNode* n) { SharingSetVector(n->LclTranslation, 1, 2, 3); }},
      {"rotated and scaled",
       [](ZnxNode* n) {
         SharingSetVector(n->LclRotation, 30, -45, 60);
         SharingSetVector(n->LclScaling, 2, 0.5, -1);
       }},
      {"inherit type from the property",
       [](ZnxNode* n) {
         const int32_t type = ZnxTransformData::eInheritRrs;
         n->InheritType.Set(&type, 17, true);
         SharingSetVector(n->LclRotation, 10, 20, 30);
         SharingSetVector(n->LclScaling, 3, 1, 2);
       }},
      {"limits in the properties",
       [](ZnxNode* n) {
         const bool on = true;
         n->TranslationActive.Set(&on, 9, true);
         n->FindProperty("TranslationMaxX").Set(&on, 9, true);
         SharingSetVector(n->TranslationMax, 1, 0, 0);
         SharingSetVector(n->LclTranslation, 5, 7, 0);
         n->UpdatePivotsAndLimitsFromProperties();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZnxNode* parent = NewNode("parent");
    SharingSetVector(parent->LclRotation, 0, 0, 90);
    SharingSetVector(parent->LclScaling, 2, 3, 4);
    ZnxNode* shared = NewNode("shared");
    ZnxNode* held = NewNode("held");
    parent->AddChild(shared);
    parent->AddChild(held);
    c.setUp(shared);
    c.setUp(held);
    held->GetTransformData();  // its own copy of what it read
    ASSERT_TRUE(held->HasOwnTransformData());
    const bool ownBefore = shared->HasOwnTransformData();

    // The destination set is loaded into the data for its evaluation (a write), so it comes
    // last: evaluating with the source set only reads.
    for (int32_t pivotSet : {0, 1}) {
      const ZnxTime time(ZnxTime::kInfinite);
      const ZnxAffineMatrix global = shared->EvaluateGlobalTransform(time, pivotSet, false, true);
      const ZnxAffineMatrix local = shared->EvaluateLocalTransform(time, pivotSet);
      EXPECT_TRUE(SharingSameMatrix(global, held->EvaluateGlobalTransform(time, pivotSet, false, true)));
      EXPECT_TRUE(SharingSameMatrix(local, held->EvaluateLocalTransform(time, pivotSet)));
      if (pivotSet == 0) {
        // Data of its own only where the property's inherit type differs from the data's: the
        // sync that a reader's direct write of the property needs.
        const bool ownInherit = std::as_const(*shared).GetTransformData().GetInheritType() != 0;
        EXPECT_EQ(shared->HasOwnTransformData(), ownInherit || ownBefore);
      }
      EXPECT_TRUE(std::as_const(*shared).GetTransformData().IsIdenticalTo(
          std::as_const(*held).GetTransformData()));
    }
  }
  // Neither loading untouched limit properties nor evaluating gives a node data of its own.
  ZnxNode* loaded = NewNode("loaded");
  loaded->UpdatePivotsAndLimitsFromProperties();
  loaded->EvaluateGlobalTransform();
  EXPECT_FALSE(loaded->HasOwnTransformData());
  const ZnxNode& reader = *loaded;
  EXPECT_EQ(reader.GetScalingLimits().GetMax(), ZnxVector3(1, 1, 1));
  EXPECT_EQ(reader.GetScalingLimits().GetMin(), ZnxVector3(0, 0, 0));
}

TEST_F(NodeSharingTest, WritingAPivotOrLimitGivesTheNodeItsOwnTransformData) {
  struct Case {
    const char* name;
    std::function<void(ZnxNode*)> write;
    bool makesOwn;
  };
  const Case cases[] = {
      {"rotation pivot", [](ZnxNode* n) { n->SetRotationPivot(0, ZnxVector4(1, 2, 3, 1)); }, true},
      {"pre-rotation", [](ZnxNode* n) { n->SetPreRotation(0, ZnxVector4(0, 90, 0, 0)); }, true},
      {"rotation limits on", [](ZnxNode* n) { n->SetRotationActive(true); }, true},
      {"inherit type", [](ZnxNode* n) { n->SetTransformationInheritType(1); }, true},
      {"rotation order", [](ZnxNode* n) { n->SetRotationOrder(0, 2); }, true},
      {"limit space", [](ZnxNode* n) { n->SetUseRotationSpaceForLimitOnly(0, true); }, true},
      {"limits for writing", [](ZnxNode* n) { n->GetTranslationLimits().SetMinXActive(true); },
       true},
      // A stored zero pivot reads (0, 0, 0, 1) where the defaults hold (0, 0, 0, 0).
      {"zero pivot point", [](ZnxNode* n) { n->SetRotationPivot(0, ZnxVector4(0, 0, 0, 1)); },
       true},
      // Writes that leave the data as a fresh node reads it.
      {"default inherit type", [](ZnxNode* n) { n->SetTransformationInheritType(0); }, false},
      {"rotation limits off", [](ZnxNode* n) { n->SetRotationActive(false); }, false},
      {"default order", [](ZnxNode* n) { n->SetRotationOrder(0, 0); }, false},
      {"destination set", [](ZnxNode* n) { n->SetRotationPivot(1, ZnxVector4(1, 2, 3, 1)); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZnxNode* node = NewNode("node");
    ZnxNode* other = NewNode("other");
    const ZnxTransformData* before = &std::as_const(*node).GetTransformData();
    EXPECT_EQ(before, &std::as_const(*other).GetTransformData());
    c.write(node);
    EXPECT_EQ(node->HasOwnTransformData(), c.makesOwn);
    EXPECT_FALSE(other->HasOwnTransformData());
    EXPECT_EQ(&std::as_const(*other).GetTransformData(), before);
  }
  // What was written is the node's alone, and a reference handed out for writing stays valid.
  ZnxNode* node = NewNode("pivoted");
  ZnxNode* other = NewNode("plain");
  ZnxTransformData& own = node->GetTransformData();
  node->SetRotationPivot(0, ZnxVector4(1, 2, 3, 1));
  node->SetTransformationInheritType(2);
  EXPECT_EQ(&node->GetTransformData(), &own);
  EXPECT_EQ(own.GetRotationPivot(), ZnxVector4(1, 2, 3, 1));
  EXPECT_EQ(own.GetInheritType(), 2);
  const ZnxNode& plain = *other;
  EXPECT_FALSE(plain.GetTransformData().HasRotationPivot());
  EXPECT_EQ(plain.GetTransformData().GetInheritType(), 0);
}

}  // namespace
