/*
 * Exercises the control set through a character made in a fresh manager for each test. It covers
 * the plug's property layout and tags, effector switches kept on set and restored by Reset,
 * refusal of out-of-range indexes with no record left behind, and the records held nodes carry. It
 * also covers a round trip through a plug in both directions and the clearing of slots when a node
 * is destroyed. Records reports whether a node carries this character's record for a given role,
 * index and sub-index.
 */
#include "sdk/shading/znx_control_set.h"

#include <gtest/gtest.h>

#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_control_set_plug.h"

namespace {

class ControlSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mCharacter = ZnxCharacter::Create(mManager, "c");
    // The set belongs to the character, so the records it writes name mCharacter, which is what
    // Records looks for.
    mSet = mCharacter->GetControlSet();
  }
  void TearDown() override { mManager->Destroy(); }

  ZnxNode* Node(const char* name) { return ZnxNode::Create(mManager, name); }
  // 1 when the node carries the record of this character, else 0.
  int32_t Records(ZnxNode* node, int32_t role, int32_t index, int32_t subIndex = 0) const {
    return node->FindCharacterLink(mCharacter, role, index, subIndex) >= 0 ? 1 : 0;
  }

  ZnxManager* mManager = nullptr;
  ZnxCharacter* mCharacter = nullptr;
  ZnxControlSet* mSet = nullptr;
};

void ExpectSwitches(const ZnxEffector& e, bool show, bool t, bool r, bool ct, bool cr) {
  EXPECT_EQ(e.mShow, show);
  EXPECT_EQ(e.mTActive, t);
  EXPECT_EQ(e.mRActive, r);
  EXPECT_EQ(e.mCandidateTActive, ct);
  EXPECT_EQ(e.mCandidateRActive, cr);
}

}  // namespace

TEST_F(ControlSetTest, PlugHasOnePropertyPerDrivenNodeAndEffector) {
  ZnxControlSetPlug* plug = ZnxControlSetPlug::Create(mManager, "plug");
  // 221 link properties are expected, because ControlSetPlugSkipsNode leaves out 20 indexes: 70 to
  // 87, 96 and 97.
  ASSERT_EQ(plug->GetLinkProperties().GetCount(), 221);
  ASSERT_EQ(plug->GetEffectorProperties().GetCount(), 44);
  EXPECT_STREQ(plug->GetLinkProperties()[0].GetName(), "Hips");
  EXPECT_EQ(plug->GetLinkProperties()[0].GetUserTag(), 1000u);
  EXPECT_STREQ(plug->GetEffectorProperties()[0].GetName(), "HipsEffector");
  EXPECT_EQ(plug->GetEffectorProperties()[43].GetUserTag(), 1043u);
  EXPECT_FALSE(plug->FindProperty("HipsTranslation").IsValid());
  EXPECT_FALSE(plug->FindProperty("Props0").IsValid());
  EXPECT_FALSE(plug->FindProperty("RightHandFloorContact").IsValid());
  // Tags are 1000 plus the character index, so Reference is index 67 and LeftFloorContact 68, just
  // below the skipped range.
  EXPECT_EQ(plug->FindProperty("Reference").GetUserTag(), 1067u);
  EXPECT_EQ(plug->FindProperty("LeftFloorContact").GetUserTag(), 1068u);
  EXPECT_TRUE(plug->UseAxis.Get<bool>());
  EXPECT_EQ(plug->ControlSetType.Get<int32_t>(), 0);
  EXPECT_FALSE(plug->FindProperty("Hips").HasFlag(ZnxPropertyFlags::eStatic));
  EXPECT_STREQ(plug->GetClassNamePrefix(), "ControlSetPlug::");
  // Every link property name is a character node name, in index order.
  int32_t previous = -1;
  for (const ZnxProperty& property : plug->GetLinkProperties()) {
    int32_t index = -1;
    ASSERT_TRUE(GetCharacterNodeIndex(property.GetName(), index));
    EXPECT_EQ(static_cast<uint32_t>(1000 + index), property.GetUserTag());
    EXPECT_GT(index, previous);
    previous = index;
  }
}

TEST_F(ControlSetTest, EffectorsKeepGivenSwitchesAndResetToDefaults) {
  ZnxEffector effector;
  EXPECT_FALSE(mSet->GetEffector(0, &effector));
  // An empty slot still has a record: effector 0 starts with the hips' initial switches,
  // translation and rotation on.
  ExpectSwitches(*mSet->GetEffectorRecord(0), true, true, true, false, false);
  ZnxNode* hips = Node("hips");
  ZnxEffector given;
  given.mNode = hips;
  given.mShow = false;
  given.mRActive = true;
  ASSERT_TRUE(mSet->SetEffector(0, given));
  ASSERT_TRUE(mSet->GetEffector(0, &effector));
  EXPECT_EQ(effector.mNode, hips);
  // Switches are stored as given, not merged: mTActive comes back false although the initial hips
  // row has it on.
  ExpectSwitches(effector, false, false, true, false, false);
  EXPECT_EQ(Records(hips, eCharacterRoleEffector, 0), 1);

  // Without a node the slot goes back to the plain default, not the initial switches.
  ASSERT_TRUE(mSet->SetEffector(0, ZnxEffector()));
  EXPECT_FALSE(mSet->GetEffector(0, nullptr));
  EXPECT_EQ(Records(hips, eCharacterRoleEffector, 0), 0);
  given.mShow = true;
  given.mRActive = false;
  ASSERT_TRUE(mSet->SetEffector(1, given));

  // Reset brings back the initial switches of effectors 0 to 4.
  mSet->SetType(2);
  mSet->SetLockPick(true);
  mSet->SetUseAxis(false);
  mSet->Reset();
  EXPECT_EQ(mSet->GetType(), 0);
  EXPECT_FALSE(mSet->GetLockPick());
  // Reset leaves mUseAxis as it was, so the false set above stays.
  EXPECT_FALSE(mSet->GetUseAxis());
  EXPECT_EQ(Records(hips, eCharacterRoleEffector, 1), 0);
  const struct {
    int32_t mIndex;
    bool t, r, ct, cr;
  } initial[] = {{0, true, true, false, false}, {1, true, true, true, true},
                 {2, true, true, true, true},   {3, true, false, true, false},
                 {4, true, false, true, false}, {5, false, false, false, false}};
  // Effector 1, set with hips and default switches, reads back its initial row after Reset, and
  // row 5 shows that slots past the initial table get the plain defaults.
  for (const auto& row : initial) {
    SCOPED_TRACE(row.mIndex);
    const ZnxEffector* slot = mSet->GetEffectorRecord(row.mIndex);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->mNode, nullptr);
    ExpectSwitches(*slot, true, row.t, row.r, row.ct, row.cr);
  }
  EXPECT_EQ(mSet->GetEffectorRecord(44), nullptr);
}

TEST_F(ControlSetTest, SlotsRefuseOutOfRangeIndexesAndKeepRecordsExact) {
  ZnxNode* a = Node("a");
  ZnxControlSetLink link;
  link.mNode = a;
  // 241 and -1 both fail the unsigned range check; set 0 and set 15 fall outside 1 to 14.
  EXPECT_FALSE(mSet->SetLink(241, link));
  EXPECT_FALSE(mSet->SetLink(-1, link));
  EXPECT_FALSE(mSet->SetEffector(44, ZnxEffector()));
  EXPECT_FALSE(mSet->SetEffectorAux(0, a, 0));
  EXPECT_FALSE(mSet->SetEffectorAux(0, a, 15));
  EXPECT_FALSE(mSet->SetEffectorAux(-1, a, 1));
  EXPECT_EQ(a->GetCharacterLinkCount(), 0);
  EXPECT_EQ(ZnxControlSet::GetEffectorName(44), nullptr);
  EXPECT_STREQ(ZnxControlSet::GetEffectorName(15), "HeadEffector");
  EXPECT_EQ(ZnxControlSet::GetEffectorIndex("HeadEffector"), 15);
  EXPECT_EQ(ZnxControlSet::GetEffectorIndex("headeffector"), -1);
  EXPECT_EQ(ZnxControlSet::GetEffectorIndex("HeadEff"), -1);

  // Moving a node between indexes.
  ASSERT_TRUE(mSet->SetLink(3, link));
  // Emptying slot 3 removes its record, so after moving a to slot 5 it carries one record, not
  // two.
  ASSERT_TRUE(mSet->SetLink(3, ZnxControlSetLink()));
  ASSERT_TRUE(mSet->SetLink(5, link));
  EXPECT_EQ(a->GetCharacterLinkCount(), 1);
  EXPECT_EQ(Records(a, eCharacterRoleControlSetLink, 5), 1);
  ASSERT_TRUE(mSet->SetLink(6, link));
  // One node may fill several slots, with one record for each.
  EXPECT_EQ(a->GetCharacterLinkCount(), 2);

  // A name alone counts as set.
  ZnxControlSetLink named;
  named.mName = "rig";
  // No node, so no record is added, yet GetLink reports the slot as set.
  ASSERT_TRUE(mSet->SetLink(7, named));
  ZnxControlSetLink out;
  ASSERT_TRUE(mSet->GetLink(7, &out));
  EXPECT_EQ(out.mNode, nullptr);
  EXPECT_STREQ(out.mName.Buffer(), "rig");
  EXPECT_FALSE(mSet->GetLink(8, &out));

  ASSERT_TRUE(mSet->SetEffectorAux(2, a, 14));
  ZnxNode* aux = nullptr;
  ASSERT_TRUE(mSet->GetEffectorAux(2, &aux, 14));
  EXPECT_EQ(aux, a);
  // Set 14 is stored at column 13, and the record's sub-index is that column.
  EXPECT_EQ(Records(a, eCharacterRoleEffectorAux, 2, 13), 1);
  EXPECT_FALSE(mSet->GetEffectorAux(2, &aux, 13));
  EXPECT_FALSE(mSet->GetEffectorAux(2, &aux, 15));

  mSet->Reset();
  EXPECT_EQ(a->GetCharacterLinkCount(), 0);
  // Reset also empties names, so the name-only link at 7 is no longer set.
  EXPECT_FALSE(mSet->GetLink(7, nullptr));
}

TEST_F(ControlSetTest, PlugRoundTrip) {
  ZnxControlSetPlug* plug = ZnxControlSetPlug::Create(mManager, "plug");
  ZnxNode* effector = Node("effector");
  ZnxNode* aux1 = Node("aux1");
  ZnxNode* aux2 = Node("aux2");
  ZnxNode* hips = Node("hipsRig");
  ZnxProperty leftWrist = plug->FindProperty("LeftWristEffector");
  ASSERT_TRUE(leftWrist.ConnectSource(effector));
  ASSERT_TRUE(leftWrist.ConnectSource(aux1));
  // Source order decides the slot: the first becomes effector 3's main node, and the next two
  // become its auxiliary sets 1 and 2.
  ASSERT_TRUE(leftWrist.ConnectSource(aux2));
  ASSERT_TRUE(plug->FindProperty("Hips").ConnectSource(hips));
  const int32_t type = 2;
  plug->ControlSetType.Set(&type, 17, true);
  const bool useAxis = false;
  plug->UseAxis.Set(&useAxis, 9, true);
  mSet->SetLockTransform(true);

  mSet->FromPlug(plug);
  EXPECT_EQ(mSet->GetType(), 2);
  EXPECT_FALSE(mSet->GetUseAxis());
  EXPECT_FALSE(mSet->GetLockTransform());
  ZnxEffector read;
  ASSERT_TRUE(mSet->GetEffector(3, &read));
  EXPECT_EQ(read.mNode, effector);
  // Effector 3, the left wrist, reads back plain default switches rather than its initial row,
  // because FromPlug stores a fresh ZnxEffector.
  ExpectSwitches(read, true, false, false, false, false);
  ZnxNode* aux = nullptr;
  ASSERT_TRUE(mSet->GetEffectorAux(3, &aux, 1));
  EXPECT_EQ(aux, aux1);
  ASSERT_TRUE(mSet->GetEffectorAux(3, &aux, 2));
  EXPECT_EQ(aux, aux2);
  EXPECT_FALSE(mSet->GetEffectorAux(3, &aux, 3));
  ZnxControlSetLink link;
  ASSERT_TRUE(mSet->GetLink(0, &link));
  EXPECT_EQ(link.mNode, hips);
  EXPECT_FALSE(mSet->GetLink(1, nullptr));

  // A name-only link is set but connects nothing.
  ZnxControlSetLink named;
  named.mName = "only a name";
  mSet->SetLink(2, named);
  ZnxControlSetPlug* empty = ZnxControlSetPlug::Create(mManager, "empty");
  mSet->ToPlug(empty);
  EXPECT_EQ(empty->ControlSetType.Get<int32_t>(), 2);
  EXPECT_FALSE(empty->UseAxis.Get<bool>());
  ZnxProperty copied = empty->FindProperty("LeftWristEffector");
  // The main node comes first and the auxiliary ones follow in set order, matching the order they
  // were read in.
  ASSERT_EQ(copied.CountSources(), 3);
  EXPECT_EQ(copied.GetSource(0), effector);
  EXPECT_EQ(copied.GetSource(1), aux1);
  EXPECT_EQ(copied.GetSource(2), aux2);
  EXPECT_EQ(empty->FindProperty("Hips").GetSource(0), hips);
  EXPECT_EQ(empty->FindProperty("LeftUpLeg").CountSources(), 0);

  // Properties whose tags name no slot are passed over.
  ZnxNode* stray = Node("stray");
  ZnxProperty wild = plug->FindProperty("LeftUpLeg");
  wild.SetUserTag(0xffffffffu);
  wild.ConnectSource(stray);
  ZnxProperty far = plug->FindProperty("LeftLeg");
  far.SetUserTag(1000u + 300u);
  far.ConnectSource(stray);
  ZnxProperty low = plug->FindProperty("RightAnkleEffector");
  low.SetUserTag(7u);
  low.ConnectSource(stray);
  // Reading again resets first and rebuilds from the same plug; stray ends with no record, while
  // the Hips link is still read back.
  mSet->FromPlug(plug);
  EXPECT_EQ(stray->GetCharacterLinkCount(), 0);
  ASSERT_TRUE(mSet->GetLink(0, &link));
  EXPECT_EQ(link.mNode, hips);

  // Writing into a plug replaces what it held.
  mSet->SetEffector(3, ZnxEffector());
  mSet->ToPlug(empty);
  // Effector 3's main node was cleared, so only the two auxiliary nodes are written, and the three
  // earlier sources are replaced, not kept.
  EXPECT_EQ(empty->FindProperty("LeftWristEffector").CountSources(), 2);
}

// A node that goes clears every slot that held it.
TEST_F(ControlSetTest, DestroyedNodeLeavesItsSlots) {
  ZnxNode* a = Node("a");
  ZnxControlSetLink link;
  link.mNode = a;
  mSet->SetLink(9, link);
  ZnxEffector effector;
  effector.mNode = a;
  mSet->SetEffector(4, effector);
  mSet->SetEffectorAux(4, a, 3);
  // Each of a's three records names one slot, and all three are expected to be cleared once a is
  // destroyed.
  ZnxObject::Destroy(a);
  EXPECT_FALSE(mSet->GetLink(9, nullptr));
  EXPECT_FALSE(mSet->GetEffector(4, nullptr));
  EXPECT_FALSE(mSet->GetEffectorAux(4, nullptr, 3));
  mSet->Reset();
}
