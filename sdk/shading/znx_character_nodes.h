#pragma once
// The fixed vocabulary of a character: 241 named body positions (character nodes), indexed 0
// to 240, and the 13 groups in which the native readers and writers walk them. Index 67,
// "Reference", belongs to no group. Every node carries the version number stored with it.

#include <cstdint>

enum ZnxCharacterGroup : int32_t {
  eCharacterGroupBase = 0,
  eCharacterGroupAuxiliary = 1,
  eCharacterGroupSpine = 2,
  eCharacterGroupRoll = 3,
  eCharacterGroupSpecial = 4,
  eCharacterGroupLeftHand = 5,
  eCharacterGroupRightHand = 6,
  eCharacterGroupProps = 7,
  eCharacterGroupGameModeParent = 8,
  eCharacterGroupNeck = 9,
  eCharacterGroupLeftFoot = 10,
  eCharacterGroupRightFoot = 11,
  eCharacterGroupFloorContact = 12,
};

constexpr int32_t kZnxCharacterGroupCount = 13;
constexpr int32_t kZnxCharacterNodeCount = 241;
constexpr int32_t kZnxCharacterReferenceNode = 67;

// Properties that stand for a character node or an effector carry 1000 + the index as user
// tag. The index of a tag; -1 for tags below 1000 and for those beyond any index.
inline int32_t ZnxCharacterIndexFromUserTag(uint32_t tag) {
  return tag < 1000u || tag - 1000u > 0x7fffffffu ? -1 : static_cast<int32_t>(tag - 1000u);
}

// The four below trust the caller: group within 0 to 12, position within the group's count.
int32_t GetCharacterGroupCount(int32_t group);
int32_t GetCharacterGroupElementByIndex(int32_t group, int32_t position);
const char* GetCharacterGroupNodeName(int32_t group, int32_t position);
int32_t GetCharacterGroupNodeVersion(int32_t group, int32_t position);

// Exact, case-sensitive name match over the groups in order: all of them, or with
// limitToGroup the groups 0 up to and including the one passed in. The outputs change only
// on a match.
bool FindCharacterNodeInGroups(const char* name, bool limitToGroup, int32_t& group,
                               int32_t& position);
// False for an index in no group (67 included).
bool FindCharacterNodeGroup(int32_t nodeIndex, int32_t& group, int32_t& position);
// Index 67 answers 4000 and "Reference"; other indexes outside the groups give false.
bool GetCharacterNodeVersion(int32_t nodeIndex, int32_t& version);
bool GetCharacterNodeName(int32_t nodeIndex, const char*& name);
bool GetCharacterNodeIndex(const char* name, int32_t& nodeIndex);
