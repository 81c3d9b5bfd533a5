/*
 * Tests character objects in a scene: their property layout and defaults, link slots that bind
 * nodes, legacy roll conversion, the legacy parameter table, copy and clone, input sources and
 * scene membership. A slot can be bound through its link property or through SetLink, and each
 * binding also leaves a record on the node, which later checks read back. The fixture gives every
 * test a fresh manager, a scene and one character created through the scene at index 0, and
 * destroys the manager afterwards. Tests free nothing they create except where destruction is
 * itself under test.
 */
#include "sdk/shading/znx_character.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_control_set.h"
#include "sdk/shading/znx_control_set_plug.h"

namespace {

// Key times in the legacy roll test are this value and twice it, giving two keys at indices 0 and
// 1.
constexpr int64_t kCharacterTestSecond = 46186158000;

class CharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    // CreateCharacter returns the new character's index, here 0; later tests rely on that through
    // DestroyCharacter(0) and a starting count of 1.
    mCharacter = mScene->GetCharacter(mScene->CreateCharacter("Character"));
  }
  // Objects made inside a test are left for this call, so tests that destroy the character
  // themselves set mCharacter to null.
  void TearDown() override { mManager->Destroy(); }

  ZnxNode* Node(const char* name) {
    // The node is owned by the scene and placed under the root, so FindNodeByName and scene
    // cloning can reach it.
    ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), name);
    mScene->GetRootNode()->AddChild(node);
    return node;
  }
  std::vector<ZnxProperty> Properties(const ZnxObject* object) const {
    std::vector<ZnxProperty> list;
    // Follows the property chain in declaration order until an invalid property, so the fixed
    // indices asserted in the first test depend on that order.
    for (ZnxProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p)) {
      list.push_back(p);
    }
    return list;
  }
  // 1 when the node carries this character's link record for the index, else 0.
  int32_t LinkRecords(ZnxNode* node, int32_t index) const {
    // FindCharacterLink gives a negative result when no matching record exists.
    return node->FindCharacterLink(mCharacter, eCharacterRoleLink, index, 0) >= 0 ? 1 : 0;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxCharacter* mCharacter = nullptr;
};

}  // namespace

// A fresh character reports version 201650, is not legacy and has no input object.
TEST_F(CharacterTest, NewCharacterHasSolverAndLinkProperties) {
  ASSERT_NE(mCharacter, nullptr);
  EXPECT_EQ(mCharacter->GetConstraintKind(), 7);
  EXPECT_EQ(mCharacter->GetCharacterVersion(), 201650);
  EXPECT_FALSE(mCharacter->IsLegacy());
  EXPECT_EQ(mCharacter->GetInputType(), ZnxCharacter::eInputNone);
  EXPECT_EQ(mCharacter->GetInputObject(), nullptr);
  ZnxStringList flags = mCharacter->GetKindFlags();
  ASSERT_EQ(flags.GetCount(), 1);
  EXPECT_STREQ(flags.GetStringAt(0), "Character");

  const std::vector<ZnxProperty> all = Properties(mCharacter);
  // 3 leading properties, 320 solver properties starting at index 3 with SourceObject, then 241
  // link properties from index 323, for 564 in all.
  ASSERT_EQ(all.size(), 3u + 320u + 241u);
  EXPECT_STREQ(all[2].GetName(), "Weight");
  EXPECT_STREQ(all[3].GetName(), "SourceObject");
  EXPECT_STREQ(all[3 + 319].GetName(), "SnSReachHead");
  // Link property i sits at 323 + i, is named after node i plus "Link" and carries user tag 1000 +
  // i, so LeftHandLink, index 14, has tag 1014.
  for (int32_t i = 0; i < kZnxCharacterNodeCount; ++i) {
    const ZnxProperty& link = all[323 + i];
    const char* node = nullptr;
    ASSERT_TRUE(GetCharacterNodeName(i, node));
    EXPECT_EQ(std::string(link.GetName()), std::string(node) + "Link");
    EXPECT_EQ(link.GetUserTag(), static_cast<uint32_t>(1000 + i));
    EXPECT_FALSE(link.HasFlag(ZnxPropertyFlags::eStatic));
    EXPECT_EQ(mCharacter->GetLinkRecord(i)->mPropertyLink, link);
  }
  EXPECT_STREQ(all[323].GetName(), "HipsLink");
  EXPECT_STREQ(all[323 + 67].GetName(), "ReferenceLink");
  // 241 is one past the last slot, so no record exists for it.
  EXPECT_EQ(mCharacter->GetLinkRecord(241), nullptr);

  // A sample of defaults and flags, by hand from the property list.
  ZnxProperty roll = mCharacter->FindProperty("LeftLegRoll");
  EXPECT_DOUBLE_EQ(roll.Get<double>(), 60.0);
  EXPECT_TRUE(roll.HasFlag(ZnxPropertyFlags::eAnimatable));
  ZnxProperty rollMode = mCharacter->FindProperty("LeftLegRollMode");
  EXPECT_TRUE(rollMode.Get<bool>());
  EXPECT_FALSE(rollMode.HasFlag(ZnxPropertyFlags::eAnimatable));
  EXPECT_DOUBLE_EQ(mCharacter->FindProperty("LeafRightForeArmRoll5").Get<double>(), 50.0);
  EXPECT_EQ(mCharacter->FindProperty("PullIterationCount").Get<int32_t>(), 10);
  EXPECT_EQ(mCharacter->FindProperty("ScaleCompensationMode").Get<int32_t>(), 1);
  EXPECT_DOUBLE_EQ(mCharacter->FindProperty("FootBackToAnkle").Get<double>(), 4.5);
  EXPECT_DOUBLE_EQ(mCharacter->FindProperty("CtrlEnforceGravity").Get<double>(), 60.0);
  EXPECT_TRUE(mCharacter->FindProperty("SyncMode").HasFlag(ZnxPropertyFlags::eHidden));
  EXPECT_TRUE(mCharacter->FindProperty("LockPick").HasFlag(ZnxPropertyFlags::eNotSavable));
  EXPECT_TRUE(mCharacter->FindProperty("FingerSolving").Get<bool>());
  EXPECT_EQ(mCharacter->FindProperty("FootFingerContactMode").Get<int32_t>(), 1);
  // The first solver property is SourceObject, matching all[3] above.
  EXPECT_EQ(mCharacter->SolverProperties[0], mCharacter->SourceObject);
  EXPECT_EQ(mCharacter->ControlSet, mCharacter->FindProperty("ControlSet"));

  // A second character shares the class page and reads the same defaults.
  ZnxCharacter* second = ZnxCharacter::Create(mManager, "second");
  EXPECT_DOUBLE_EQ(second->FindProperty("LeftLegRoll").Get<double>(), 60.0);
  EXPECT_EQ(Properties(second).size(), all.size());
}

TEST_F(CharacterTest, LinksBindNodesAndRecords) {
  ZnxCharacterLink link;
  // Slot 67 (ReferenceLink) starts empty; giving its record only a template name is enough for
  // GetLink to report it, with no node.
  EXPECT_FALSE(mCharacter->GetLink(67, &link));
  mCharacter->GetLinkRecord(67)->mTemplateName = "ref";
  ASSERT_TRUE(mCharacter->GetLink(67, &link));
  EXPECT_EQ(link.mNode, nullptr);
  EXPECT_STREQ(link.mTemplateName.Buffer(), "ref");

  ZnxNode* hand = Node("hand");
  ZnxProperty handLink = mCharacter->FindProperty("LeftHandLink");
  ASSERT_EQ(handLink.GetUserTag(), 1014u);
  // Connecting a node to the link property binds slot 1014 - 1000 = 14 and adds a record on the
  // node.
  ASSERT_TRUE(handLink.ConnectSource(hand));
  ASSERT_TRUE(mCharacter->GetLink(14, &link));
  EXPECT_EQ(link.mNode, hand);
  EXPECT_EQ(LinkRecords(hand, 14), 1);
  ASSERT_TRUE(handLink.DisconnectSource(hand));
  // A null output asks only whether the slot is set; disconnecting cleared both the slot and the
  // node's record.
  EXPECT_FALSE(mCharacter->GetLink(14, nullptr));
  EXPECT_EQ(hand->GetCharacterLinkCount(), 0);

  ZnxCharacterLink bind;
  bind.mNode = hand;
  // Indices 241 and -1 are outside 0..240 and are rejected without adding a record to the node.
  EXPECT_FALSE(mCharacter->SetLink(241, bind));
  EXPECT_FALSE(mCharacter->SetLink(-1, bind));
  EXPECT_EQ(hand->GetCharacterLinkCount(), 0);
  // With the flag set, SetLink also connects the link property to the node.
  ASSERT_TRUE(mCharacter->SetLink(14, bind, true));
  EXPECT_EQ(handLink.GetSource(0), hand);
  EXPECT_EQ(LinkRecords(hand, 14), 1);
  EXPECT_EQ(hand->GetCharacterLinkCount(), 1);
  ZnxNode* other = Node("other");
  bind.mNode = other;
  // With the flag clear, only the record moves to the new node, so the property source stays on
  // hand and the two can differ.
  ASSERT_TRUE(mCharacter->SetLink(14, bind, false));
  EXPECT_EQ(LinkRecords(hand, 14), 0);
  EXPECT_EQ(LinkRecords(other, 14), 1);
  EXPECT_EQ(handLink.GetSource(0), hand);

  // A node that goes empties its slot; a character that goes takes its records along.
  ZnxObject::Destroy(other);
  EXPECT_FALSE(mCharacter->GetLink(14, nullptr));
  ZnxNode* head = Node("head");
  ASSERT_TRUE(mCharacter->FindProperty("HeadLink").ConnectSource(head));
  ASSERT_TRUE(mCharacter->GetLink(20, nullptr));
  // A node bound through the property also clears the slot and drops out of the property's sources
  // when destroyed.
  ZnxObject::Destroy(head);
  EXPECT_FALSE(mCharacter->GetLink(20, nullptr));
  EXPECT_EQ(mCharacter->FindProperty("HeadLink").CountSources(), 0);
  bind.mNode = hand;
  // Hand now carries two records for this character, one for slot 1 and one for effector aux 0,
  // and destroying the character removes both.
  mCharacter->SetLink(1, bind);
  mCharacter->GetControlSet()->SetEffectorAux(0, hand, 1);
  EXPECT_EQ(hand->GetCharacterLinkCount(), 2);
  mScene->DestroyCharacter(0);
  EXPECT_EQ(hand->GetCharacterLinkCount(), 0);
  mCharacter = nullptr;
}

// Legacy rolls are stored as 100 - x: here the value is 60 and the keys are 30 and 90 with the
// channel at 60, which become 40, 70, 10 and 40 after conversion.
TEST_F(CharacterTest, LegacyRollsAreInvertedWithTheirCurves) {
  ZnxAnimStack* stack = ZnxAnimStack::Create(mScene, "take");
  ZnxAnimLayer* layer = ZnxAnimLayer::Create(stack, "base");
  // The layer is connected to the scene's root property before a curve is requested from it.
  mScene->GetRootProperty().ConnectSource(layer);
  ZnxProperty roll = mCharacter->FindProperty("LeftLegRoll");
  ZnxAnimCurve* curve = roll.GetCurve(layer, true);
  ASSERT_NE(curve, nullptr);
  curve->KeyModifyBegin();
  curve->KeySetValue(curve->KeyAdd(ZnxTime(kCharacterTestSecond)), 30.0f);
  curve->KeySetValue(curve->KeyAdd(ZnxTime(2 * kCharacterTestSecond)), 90.0f);
  curve->KeyModifyEnd();
  ZnxAnimCurveNode* curveNode = roll.GetCurveNodeInLayer(layer, false);
  ASSERT_NE(curveNode, nullptr);
  // Sets the curve node's channel to the property default so its conversion can be checked next to
  // the value.
  curveNode->SetChannelValue(0, 60.0);
  // Read before conversion so that the inverted result can be compared as 100 - armRoll.
  const double armRoll = mCharacter->FindProperty("RightForeArmRoll").Get<double>();

  // Version 0 marks the character as legacy, which ConvertFromLegacy requires before it changes
  // anything.
  mCharacter->SetCharacterVersion(0);
  ASSERT_TRUE(mCharacter->IsLegacy());
  mCharacter->ConvertFromLegacy();
  EXPECT_EQ(mCharacter->GetCharacterVersion(), 201650);
  EXPECT_DOUBLE_EQ(roll.Get<double>(), 40.0);
  EXPECT_FLOAT_EQ(curve->KeyGetValue(0), 70.0f);
  EXPECT_FLOAT_EQ(curve->KeyGetValue(1), 10.0f);
  EXPECT_FLOAT_EQ(curveNode->GetChannelValue(0, 0.0f), 40.0f);
  EXPECT_DOUBLE_EQ(mCharacter->FindProperty("RightForeArmRoll").Get<double>(), 100.0 - armRoll);
  // Rolls that are not legacy stay.
  EXPECT_DOUBLE_EQ(mCharacter->FindProperty("LeftUpLegRoll").Get<double>(), 0.0);

  // The version is already 201650, so a second conversion leaves 40 and 70 as they are.
  mCharacter->ConvertFromLegacy();
  EXPECT_DOUBLE_EQ(roll.Get<double>(), 40.0);
  EXPECT_FLOAT_EQ(curve->KeyGetValue(0), 70.0f);

  // ConvertToLegacy sets the given version and inverts again, 40 back to 60 and key 10 back to 90,
  // so a round trip restores the original numbers.
  mCharacter->ConvertToLegacy(0);
  EXPECT_EQ(mCharacter->GetCharacterVersion(), 0);
  EXPECT_DOUBLE_EQ(roll.Get<double>(), 60.0);
  EXPECT_FLOAT_EQ(curve->KeyGetValue(1), 90.0f);
  mCharacter->ConvertFromLegacy();
  EXPECT_DOUBLE_EQ(roll.Get<double>(), 40.0);
  EXPECT_FLOAT_EQ(curve->KeyGetValue(0), 70.0f);
  EXPECT_FLOAT_EQ(curve->KeyGetValue(1), 10.0f);
  EXPECT_DOUBLE_EQ(mCharacter->FindProperty("RightForeArmRoll").Get<double>(), 100.0 - armRoll);
}

TEST_F(CharacterTest, LegacyParameterTable) {
  // The table has 243 entries, indexed 0 to 242.
  EXPECT_EQ(ZnxCharacter::GetParameterCount(), 243);
  const char* parameter = nullptr;
  const char* value = nullptr;
  const char* mode = nullptr;
  int32_t component = -1;
  ZnxCharacter::GetParameter(176, parameter, value, mode, component);
  EXPECT_STREQ(parameter, "ShoulderCorrection");
  EXPECT_STREQ(value, "RealisticShoulder");
  // Entries without a mode property hand back null for it.
  EXPECT_EQ(mode, nullptr);
  ZnxCharacter::GetParameter(0, parameter, value, mode, component);
  EXPECT_STREQ(parameter, "PullIterationCount");
  ZnxCharacter::GetParameter(242, parameter, value, mode, component);
  EXPECT_STREQ(parameter, "RightArmFullRollExtraction");

  struct Case {
    const char* mParameter;
    const char* mValue;
    const char* mMode;
    int32_t mComponent;
  };
  // A name resolves to a value property, a mode property (either may be null) and a component, so
  // the Y and Z suffixes of an offset give components 1 and 2 of HipsTOffset and ChestTOffset.
  const Case cases[] = {
      {"ShoulderCorrection", "ShoulderCorrection", nullptr, 0},
      {"HipsTOffsetY", "HipsTOffset", nullptr, 1},
      {"ChestTOffsetZ", "ChestTOffset", nullptr, 2},
      {"AutomaticToes", nullptr, "FootAutomaticToes", 0},
      {"FloorContact", "FootFloorContact", "FootFloorContact", 0},
      {"Orientation", "OrientationDamping", "OrientationDampingMode", 0},
      {"LeafLeftArmRoll3", "LeafLeftArmRoll3", "LeafLeftArmRoll3Mode", 0},
      {"SyncMode", nullptr, "SyncMode", 0},
      {"ParamCtrlNeckStiffness", "CtrlNeckStiffness", nullptr, 0},
      {"ReachActorLeftAnkleRotationRotation", "ReachActorLeftAnkleRotation", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mParameter);
    // Outputs are reset on every case so a null expected from the table must actually be written
    // and cannot come from the previous case.
    value = mode = "unset";
    component = -1;
    ASSERT_TRUE(ZnxCharacter::FindParameter(c.mParameter, value, mode, component));
    EXPECT_STREQ(value, c.mValue);
    EXPECT_STREQ(mode, c.mMode);
    EXPECT_EQ(component, c.mComponent);
  }
  value = "kept";
  component = 9;
  // The lookup is case sensitive, and a null name also fails.
  EXPECT_FALSE(ZnxCharacter::FindParameter("shouldercorrection", value, mode, component));
  EXPECT_FALSE(ZnxCharacter::FindParameter(nullptr, value, mode, component));
  // A failed lookup leaves its outputs untouched.
  EXPECT_STREQ(value, "kept");
  EXPECT_EQ(component, 9);
  // Every property the table names exists on a character.
  for (int32_t i = 0; i < ZnxCharacter::GetParameterCount(); ++i) {
    ZnxCharacter::GetParameter(i, parameter, value, mode, component);
    // Names in the table must match the character's own properties, so renaming one side breaks
    // lookups.
    if (value) {
      EXPECT_TRUE(mCharacter->FindProperty(value).IsValid()) << value;
    }
    if (mode) {
      EXPECT_TRUE(mCharacter->FindProperty(mode).IsValid()) << mode;
    }
  }
}

// Copy takes link data but not the bound nodes, and the rig's settings but not its node
// references.
TEST_F(CharacterTest, CopyKeepsLinkDataWithoutNodes) {
  ZnxNode* hips = Node("hips");
  ZnxCharacterLink link;
  link.mNode = hips;
  link.mTemplateName = "HipsTemplate";
  link.mOffsetT = ZnxVector4(1, 2, 3, 1);
  ASSERT_TRUE(mCharacter->SetLink(0, link, true));
  ZnxControlSet* rig = mCharacter->GetControlSet();
  rig->SetType(1);
  rig->SetLockPick(true);
  ZnxControlSetLink rigLink;
  rigLink.mNode = hips;
  rigLink.mName = "rigHips";
  rig->SetLink(0, rigLink);
  ZnxEffector effector;
  effector.mNode = hips;
  rig->SetEffector(0, effector);
  rig->SetEffectorAux(0, hips, 1);

  ZnxCharacter* copy = ZnxCharacter::Create(mManager, "copy");
  ZnxNode* kept = Node("kept");
  ZnxCharacterLink keptLink;
  keptLink.mNode = kept;
  // The target's own binding in slot 5 survives because the source slot 5 is empty.
  copy->SetLink(5, keptLink);
  copy->Copy(*mCharacter);
  ZnxCharacterLink read;
  ASSERT_TRUE(copy->GetLink(0, &read));
  EXPECT_EQ(read.mNode, nullptr);
  EXPECT_STREQ(read.mTemplateName.Buffer(), "HipsTemplate");
  EXPECT_EQ(read.mOffsetT, ZnxVector4(1, 2, 3, 1));
  ASSERT_TRUE(copy->GetLink(5, &read));
  EXPECT_EQ(read.mNode, kept);
  // Hips holds four records, all for mCharacter: slot 0, the rig link, effector 0 and effector aux
  // 0; the copy added none.
  EXPECT_EQ(hips->GetCharacterLinkCount(), 4);
  ZnxControlSet* copiedRig = copy->GetControlSet();
  EXPECT_EQ(copiedRig->GetType(), 1);
  EXPECT_TRUE(copiedRig->GetLockPick());
  ZnxControlSetLink copiedLink;
  ASSERT_TRUE(copiedRig->GetLink(0, &copiedLink));
  EXPECT_EQ(copiedLink.mNode, nullptr);
  EXPECT_STREQ(copiedLink.mName.Buffer(), "rigHips");
  // Effector and aux entries are not carried over by Copy at all, so they read as unset.
  EXPECT_FALSE(copiedRig->GetEffector(0, nullptr));
  EXPECT_FALSE(copiedRig->GetEffectorAux(0, nullptr, 1));

  // A clone without a clone set gives its rig clones of the rig's nodes.
  ZnxCharacter* clone = ZnxObjectCast<ZnxCharacter>(mCharacter->Clone(0, nullptr, nullptr));
  ASSERT_NE(clone, nullptr);
  ASSERT_TRUE(clone->GetLink(0, &read));
  EXPECT_EQ(read.mNode, nullptr);
  ZnxEffector clonedEffector;
  ASSERT_TRUE(clone->GetControlSet()->GetEffector(0, &clonedEffector));
  ASSERT_NE(clonedEffector.mNode, nullptr);
  EXPECT_NE(clonedEffector.mNode, hips);
  EXPECT_STREQ(clonedEffector.mNode->GetName(), "hips");
  ZnxNode* clonedAux = nullptr;
  ASSERT_TRUE(clone->GetControlSet()->GetEffectorAux(0, &clonedAux, 1));
  EXPECT_NE(clonedAux, nullptr);
  // Clone is also called with the other type argument, 1, and must still yield a character.
  EXPECT_EQ(ZnxObjectCast<ZnxCharacter>(clone->Clone(1, nullptr, nullptr)) != nullptr, true);
}

TEST_F(CharacterTest, InputsFromPlugsAndCharacters) {
  ZnxControlSetPlug* plug = mScene->GetControlSetPlug(mScene->CreateControlSetPlug("plug"));
  ASSERT_NE(plug, nullptr);
  ZnxNode* effector = Node("effector");
  // The plug's HipsEffector property is what later shows up as effector 0 of the character's
  // control set.
  plug->FindProperty("HipsEffector").ConnectSource(effector);
  const int32_t type = 1;
  plug->ControlSetType.Set(&type, 17, true);

  // Connecting a plug to the root property makes it the input, routes the ControlSet property to
  // it and pulls the plug's type and effectors into the control set.
  ASSERT_TRUE(mCharacter->GetRootProperty().ConnectSource(plug));
  EXPECT_EQ(mCharacter->GetInputType(), ZnxCharacter::eInputControlSetPlug);
  EXPECT_EQ(mCharacter->GetInputObject(), plug);
  EXPECT_EQ(mCharacter->ControlSet.GetSource(0), plug);
  EXPECT_EQ(mCharacter->GetControlSet()->GetType(), 1);
  ZnxEffector read;
  ASSERT_TRUE(mCharacter->GetControlSet()->GetEffector(0, &read));
  EXPECT_EQ(read.mNode, effector);
  // A second connection of the same plug is refused.
  EXPECT_FALSE(mCharacter->GetRootProperty().ConnectSource(plug));

  // Objects of the wrong kind change nothing.
  mCharacter->SetInput(ZnxCharacter::eInputCharacter, plug);
  mCharacter->SetInput(3, plug);
  mCharacter->SetInput(ZnxCharacter::eInputControlSetPlug, nullptr);
  EXPECT_EQ(mCharacter->GetInputObject(), plug);

  ZnxCharacter* source = mScene->GetCharacter(mScene->CreateCharacter("source"));
  ASSERT_EQ(mScene->GetCharacterCount(), 2);
  // Switching to a character input connects the Character property to it and leaves SourceObject
  // with exactly one source.
  mCharacter->SetInput(ZnxCharacter::eInputCharacter, source);
  EXPECT_EQ(mCharacter->GetInputType(), ZnxCharacter::eInputCharacter);
  EXPECT_EQ(mCharacter->Character.GetSource(0), source);
  EXPECT_EQ(mCharacter->SourceObject.CountSources(), 1);
}

TEST_F(CharacterTest, SceneMembersOfTheCharacterKinds) {
  EXPECT_EQ(mScene->GetCharacterCount(), 1);
  // Create calls return per-kind indices from 0; characters already hold index 0 from the fixture,
  // so this one gets 1.
  EXPECT_EQ(mScene->CreateCharacter("second"), 1);
  EXPECT_EQ(mScene->CreateControlSetPlug("plug"), 0);
  EXPECT_EQ(mScene->CreateControlSetPlug("plug2"), 1);
  EXPECT_EQ(mScene->GetControlSetPlugCount(), 2);
  EXPECT_EQ(mScene->CreateCharacterPose("pose"), 0);
  EXPECT_EQ(mScene->GetCharacterPoseCount(), 1);
  EXPECT_EQ(mScene->GetCharacter(2), nullptr);
  EXPECT_EQ(mScene->GetCharacter(-1), nullptr);
  // Out-of-range indices give null or false rather than failing.
  EXPECT_FALSE(mScene->DestroyCharacter(5));
  EXPECT_TRUE(mScene->DestroyCharacter(1));
  EXPECT_EQ(mScene->GetCharacterCount(), 1);
  EXPECT_TRUE(mScene->DestroyControlSetPlug(0));
  // Destroying plug 0 shifts the remaining plug down to index 0.
  EXPECT_STREQ(mScene->GetControlSetPlug(0)->GetName(), "plug2");
  EXPECT_TRUE(mScene->DestroyCharacterPose(0));
  EXPECT_EQ(mScene->GetCharacterPoseCount(), 0);
  // Destroying from an empty pose list fails.
  EXPECT_FALSE(mScene->DestroyCharacterPose(0));
}

// Cloned with its scene, the rig points at the clones of the rig's nodes.
TEST_F(CharacterTest, SceneCloneMapsTheRigNodes) {
  ZnxNode* hips = Node("hips");
  ZnxNode* effector = Node("effector");
  ZnxCharacterLink link;
  link.mNode = hips;
  mCharacter->SetLink(0, link, true);
  ZnxControlSetLink rigLink;
  rigLink.mNode = hips;
  mCharacter->GetControlSet()->SetLink(0, rigLink);
  ZnxEffector rigEffector;
  rigEffector.mNode = effector;
  mCharacter->GetControlSet()->SetEffector(2, rigEffector);

  ZnxScene* clone = ZnxObjectCast<ZnxScene>(mScene->Clone(0, nullptr, nullptr));
  ASSERT_NE(clone, nullptr);
  ASSERT_EQ(clone->GetCharacterCount(), 1);
  ZnxCharacter* copy = clone->GetCharacter(0);
  ASSERT_NE(copy, mCharacter);
  ZnxNode* clonedHips = clone->FindNodeByName(ZnxString("hips"));
  ZnxNode* clonedEffector = clone->FindNodeByName(ZnxString("effector"));
  ASSERT_NE(clonedHips, nullptr);
  ASSERT_NE(clonedHips, hips);
  ZnxControlSetLink read;
  ASSERT_TRUE(copy->GetControlSet()->GetLink(0, &read));
  EXPECT_EQ(read.mNode, clonedHips);
  ZnxEffector readEffector;
  ASSERT_TRUE(copy->GetControlSet()->GetEffector(2, &readEffector));
  EXPECT_EQ(readEffector.mNode, clonedEffector);
  // The cloned hips carries a rig-link record for the cloned character.
  EXPECT_GE(clonedHips->FindCharacterLink(copy, eCharacterRoleControlSetLink, 0, 0), 0);
  // The link property's connection is remade between the clones, which binds the link.
  ZnxCharacterLink clonedLink;
  ASSERT_TRUE(copy->GetLink(0, &clonedLink));
  EXPECT_EQ(clonedLink.mNode, clonedHips);
  // The originals keep only their own records.
  EXPECT_LT(hips->FindCharacterLink(copy, eCharacterRoleControlSetLink, 0, 0), 0);
  // The cloned scene is destroyed here explicitly, separately from the fixture's scene.
  ZnxScene::DestroyScene(clone);
}
