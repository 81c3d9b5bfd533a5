/*
 * Checks the character node tables against one another: the group sizes and their total, and a
 * one-to-one map between group entries, indexes and names in both directions, with index 67
 * outside every group. It also checks how name lookups treat case, prefixes, null names and a
 * group limit, and which version each index reports. Several checks preset outputs to sentinels to
 * show that a failed lookup leaves them alone. The last test shows how ZnxCharacterLink copies,
 * assigns and resets its data while keeping its own slot's property handles.
 */
#include "sdk/shading/znx_character_nodes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_character_link.h"

// Every index but 67 sits in exactly one group, the names are unique over all 241 indexes
// and each name leads back to its index.
TEST(CharacterNodes, TablesCoverEveryIndexOnce) {
  // Expected size of each group in enum order. They add up to 240, one less than
  // kZnxCharacterNodeCount, because index 67 belongs to no group.
  const int32_t expectedCounts[kZnxCharacterGroupCount] = {15, 9, 9, 56, 1, 30, 30,
                                                           5,  12, 9, 30, 30, 4};
  int32_t total = 0;
  std::set<int32_t> seen;
  for (int32_t g = 0; g < kZnxCharacterGroupCount; ++g) {
    EXPECT_EQ(GetCharacterGroupCount(g), expectedCounts[g]) << g;
    total += GetCharacterGroupCount(g);
    for (int32_t p = 0; p < GetCharacterGroupCount(g); ++p) {
      // set::insert reports false in .second when the index was already seen, so an index listed
      // twice, in one group or across two, fails here.
      EXPECT_TRUE(seen.insert(GetCharacterGroupElementByIndex(g, p)).second);
    }
  }
  // With every insert above succeeding, a total of 240 means the groups cover 240 distinct
  // indexes.
  EXPECT_EQ(total, 240);
  std::set<std::string> names;
  for (int32_t i = 0; i < kZnxCharacterNodeCount; ++i) {
    SCOPED_TRACE(i);
    // Every index except 67 must have come out of the group walk exactly once.
    EXPECT_EQ(seen.count(i), i == 67 ? 0u : 1u);
    const char* name = nullptr;
    // ASSERT rather than EXPECT, because the name is used right after and a failed lookup leaves
    // it null.
    ASSERT_TRUE(GetCharacterNodeName(i, name));
    EXPECT_TRUE(names.insert(name).second) << name;
    int32_t back = -1;
    EXPECT_TRUE(GetCharacterNodeIndex(name, back));
    EXPECT_EQ(back, i);
    int32_t group = -1;
    int32_t position = -1;
    // FindCharacterNodeGroup must fail for 67 alone. For any other index, the group and position
    // it returns must lead back to that same index.
    EXPECT_EQ(FindCharacterNodeGroup(i, group, position), i != 67);
    if (i != 67) {
      EXPECT_EQ(GetCharacterGroupElementByIndex(group, position), i);
    }
  }
  int32_t group = -1;
  int32_t position = -1;
  // Both sides out of range: one past the last index, and a negative one.
  EXPECT_FALSE(FindCharacterNodeGroup(241, group, position));
  EXPECT_FALSE(FindCharacterNodeGroup(-1, group, position));
  const char* name = nullptr;
  EXPECT_FALSE(GetCharacterNodeName(241, name));
  EXPECT_FALSE(GetCharacterNodeName(-1, name));
}

TEST(CharacterNodes, LookupsByNameIndexAndGroup) {
  const char* name = nullptr;
  ASSERT_TRUE(GetCharacterNodeName(67, name));
  EXPECT_STREQ(name, "Reference");
  int32_t index = -1;
  EXPECT_TRUE(GetCharacterNodeIndex("Reference", index));
  EXPECT_EQ(index, 67);
  // Matching is exact and case-sensitive, so a lowercase name and a prefix of "Hips" both miss,
  // and a null name fails rather than matching anything.
  EXPECT_FALSE(GetCharacterNodeIndex("hips", index));
  EXPECT_FALSE(GetCharacterNodeIndex("Hip", index));
  EXPECT_FALSE(GetCharacterNodeIndex(nullptr, index));
  EXPECT_TRUE(GetCharacterNodeIndex("Hips", index));
  EXPECT_EQ(index, 0);

  // The roll group stores 93 before 92 and 95 before 94.
  EXPECT_EQ(GetCharacterGroupElementByIndex(eCharacterGroupRoll, 12), 93);
  EXPECT_EQ(GetCharacterGroupElementByIndex(eCharacterGroupRoll, 13), 92);
  EXPECT_EQ(GetCharacterGroupElementByIndex(eCharacterGroupRoll, 14), 95);
  EXPECT_STREQ(GetCharacterGroupNodeName(eCharacterGroupRoll, 15), "RightArmRollEx");

  int32_t group = eCharacterGroupSpine;
  int32_t position = -1;
  // With limitToGroup, the search covers groups 0 through 2 (Spine). Neck1 lies only in Neck (9),
  // so the search misses and both outputs keep their preset values.
  EXPECT_FALSE(FindCharacterNodeInGroups("Neck1", true, group, position));
  EXPECT_EQ(group, eCharacterGroupSpine);
  EXPECT_EQ(position, -1);
  group = eCharacterGroupNeck;
  // Raising the limit to Neck (9) brings Neck1 within reach, as the first entry of that group.
  EXPECT_TRUE(FindCharacterNodeInGroups("Neck1", true, group, position));
  EXPECT_EQ(group, eCharacterGroupNeck);
  EXPECT_EQ(position, 0);
  group = 0;
  // Without a limit, the search stops at the first group in order that holds the name: here
  // Auxiliary, at position 4.
  EXPECT_TRUE(FindCharacterNodeInGroups("Neck", false, group, position));
  EXPECT_EQ(group, eCharacterGroupAuxiliary);
  EXPECT_EQ(position, 4);
  // A group below 0 limits the search to nothing.
  group = -1;
  EXPECT_FALSE(FindCharacterNodeInGroups("Hips", true, group, position));
}

TEST(CharacterNodes, VersionsFollowTheGroups) {
  struct Case {
    int32_t mIndex;
    int32_t mVersion;
  };
  // Spot checks across the groups, each index paired with the version it must report, the
  // reference index 67 included.
  const Case cases[] = {{0, 4000},    {67, 4000},   {98, 4500},  {109, 4500}, {123, 4500},
                        {93, 4600},   {28, 4000},   {201, 2016500}, {240, 2016500},
                        {100, 4500},  {139, 4500},  {70, 4000},  {97, 4000}};
  for (const Case& c : cases) {
    int32_t version = -1;
    EXPECT_TRUE(GetCharacterNodeVersion(c.mIndex, version)) << c.mIndex;
    EXPECT_EQ(version, c.mVersion) << c.mIndex;
  }
  // A sentinel that must survive both failed lookups, showing the output is left untouched on
  // failure.
  int32_t version = -7;
  EXPECT_FALSE(GetCharacterNodeVersion(241, version));
  EXPECT_FALSE(GetCharacterNodeVersion(-3, version));
  EXPECT_EQ(version, -7);
  int32_t group = -1;
  int32_t position = -1;
  // The per-group version and name for 225 must agree with what the per-index lookups give for the
  // same node.
  ASSERT_TRUE(FindCharacterNodeGroup(225, group, position));
  EXPECT_EQ(GetCharacterGroupNodeVersion(group, position), 2016500);
  EXPECT_STREQ(GetCharacterGroupNodeName(group, position), "LeafLeftUpLegRoll4");
}

// The property handles of a link record belong to the slot that holds it.
TEST(CharacterLink, AssignmentAndResetKeepTheSlotHandles) {
  // Active and Lock give two distinct valid property handles to plant in link records, and the
  // node gives a non-null value for mNode.
  ZnxManager* manager = ZnxManager::Create();
  ZnxCharacter* character = ZnxCharacter::Create(manager, "c");
  ZnxNode* node = ZnxNode::Create(manager, "n");
  const ZnxProperty a = character->Active;
  const ZnxProperty b = character->Lock;

  ZnxCharacterLink fresh;
  EXPECT_EQ(fresh.mNode, nullptr);
  EXPECT_FALSE(fresh.IsSet());
  EXPECT_EQ(fresh.mOffsetS, ZnxVector4(1, 1, 1, 1));
  EXPECT_EQ(fresh.mOffsetT, ZnxVector4(0, 0, 0, 1));
  EXPECT_DOUBLE_EQ(fresh.mAxisLength, 1.0);
  EXPECT_FALSE(fresh.mPropertyLink.IsValid());

  ZnxCharacterLink source;
  source.mNode = node;
  source.mTemplateName = "tmpl";
  source.mOffsetR = ZnxVector4(10, 20, 30, 1);
  source.mRotationOrder = 3;
  source.mRLimits.SetMinXActive(true);
  source.mPropertyLink = a;
  source.mPropertyOffsetT = a;

  // The target starts with handles of its own (b), including one where the source has none, so the
  // test can show which side's handles survive assignment.
  ZnxCharacterLink target;
  target.mPropertyLink = b;
  target.mPropertyTemplateName = b;
  // Assignment copies node, template name, offsets, rotation order and limits, but every property
  // handle stays as the target had it. mPropertyLink and mPropertyTemplateName remain b, and
  // mPropertyOffsetT stays invalid although the source holds a.
  target = source;
  EXPECT_EQ(target.mNode, node);
  EXPECT_STREQ(target.mTemplateName.Buffer(), "tmpl");
  EXPECT_EQ(target.mOffsetR, ZnxVector4(10, 20, 30, 1));
  EXPECT_EQ(target.mRotationOrder, 3);
  EXPECT_TRUE(target.mRLimits.GetMinXActive());
  EXPECT_EQ(target.mPropertyLink, b);
  EXPECT_EQ(target.mPropertyTemplateName, b);
  EXPECT_FALSE(target.mPropertyOffsetT.IsValid());

  // The copy constructor takes the data but no handles, so the copy starts with an invalid
  // mPropertyLink.
  const ZnxCharacterLink copied(source);
  EXPECT_EQ(copied.mNode, node);
  EXPECT_FALSE(copied.mPropertyLink.IsValid());

  // Reset clears the data and mPropertyLink but leaves mPropertyTemplateName as b.
  target.Reset();
  EXPECT_EQ(target.mNode, nullptr);
  EXPECT_TRUE(target.mTemplateName.IsEmpty());
  EXPECT_FALSE(target.mRLimits.GetMinXActive());
  EXPECT_EQ(target.mRotationOrder, 0);
  EXPECT_FALSE(target.mPropertyLink.IsValid());
  EXPECT_EQ(target.mPropertyTemplateName, b);
  // Destroying the manager takes the character and the node along with it.
  manager->Destroy();
}
