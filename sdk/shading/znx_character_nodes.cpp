/*
 * Holds the fixed catalogue of character nodes as per-group tables of index, name and version, and
 * answers lookups by group and position, by name and by node index. The group tables are gathered
 * in kCharacterGroups, whose order fixes the group numbers, while the order of rows within each
 * table fixes the positions. Name lookups scan the groups in order with an exact strcmp. Index
 * lookups go through a map built once on first use that gives each index its group and position.
 * The Reference node sits in no group, and the by-index and by-name functions answer it before
 * consulting any table.
 */
#include "sdk/shading/znx_character_nodes.h"

#include <array>
#include <cstring>

namespace {

// One catalogue row. mIndex is the node index the rest of the code uses, whatever the row's place.
// mName is the exact, case-sensitive name that name lookups compare. mVersion is returned
// unchanged by GetCharacterGroupNodeVersion and GetCharacterNodeVersion.
struct ZnxCharacterNodeEntry {
  int32_t mIndex;
  const char* mName;
  int32_t mVersion;
};

// Group 0. Indexes within a group need not be consecutive: 4, 8 and 10 are missing here because
// the auxiliary and spine groups list those nodes.
const ZnxCharacterNodeEntry kCharacterBaseNodes[] = {
    {0, "Hips", 4000}, {1, "LeftUpLeg", 4000}, {2, "LeftLeg", 4000}, {3, "LeftFoot", 4000},
    {5, "RightUpLeg", 4000}, {6, "RightLeg", 4000}, {7, "RightFoot", 4000}, {9, "Spine", 4000},
    {12, "LeftArm", 4000}, {13, "LeftForeArm", 4000}, {14, "LeftHand", 4000},
    {16, "RightArm", 4000}, {17, "RightForeArm", 4000}, {18, "RightHand", 4000},
    {20, "Head", 4000},
};
const ZnxCharacterNodeEntry kCharacterAuxiliaryNodes[] = {
    {4, "LeftToeBase", 4000}, {8, "RightToeBase", 4000}, {11, "LeftShoulder", 4000},
    {15, "RightShoulder", 4000}, {19, "Neck", 4000}, {98, "LeftFingerBase", 4500},
    {99, "RightFingerBase", 4500}, {199, "LeftShoulderExtra", 4500},
    {200, "RightShoulderExtra", 4500},
};
const ZnxCharacterNodeEntry kCharacterSpineNodes[] = {
    {10, "Spine1", 4000}, {29, "Spine2", 4000}, {30, "Spine3", 4000}, {31, "Spine4", 4000},
    {32, "Spine5", 4000}, {33, "Spine6", 4000}, {34, "Spine7", 4000}, {35, "Spine8", 4000},
    {36, "Spine9", 4000},
};
// Positions follow the listed order, not the index. Index 93 is stored at position 12, ahead of 92
// at position 13, so FindCharacterNodeGroup(92) yields group 3, position 13. Reordering rows
// changes the positions callers get back.
const ZnxCharacterNodeEntry kCharacterRollNodes[] = {
    {21, "LeftUpLegRoll", 4000}, {22, "LeftLegRoll", 4000}, {23, "RightUpLegRoll", 4000},
    {24, "RightLegRoll", 4000}, {25, "LeftArmRoll", 4000}, {26, "LeftForeArmRoll", 4000},
    {27, "RightArmRoll", 4000}, {28, "RightForeArmRoll", 4000}, {88, "LeftUpLegRollEx", 4600},
    {89, "LeftLegRollEx", 4600}, {90, "RightUpLegRollEx", 4600}, {91, "RightLegRollEx", 4600},
    {93, "LeftForeArmRollEx", 4600}, {92, "LeftArmRollEx", 4600},
    {95, "RightForeArmRollEx", 4600}, {94, "RightArmRollEx", 4600},
    {201, "LeafLeftUpLegRoll1", 2016500}, {202, "LeafLeftLegRoll1", 2016500},
    {203, "LeafRightUpLegRoll1", 2016500}, {204, "LeafRightLegRoll1", 2016500},
    {205, "LeafLeftArmRoll1", 2016500}, {206, "LeafLeftForeArmRoll1", 2016500},
    {207, "LeafRightArmRoll1", 2016500}, {208, "LeafRightForeArmRoll1", 2016500},
    {209, "LeafLeftUpLegRoll2", 2016500}, {210, "LeafLeftLegRoll2", 2016500},
    {211, "LeafRightUpLegRoll2", 2016500}, {212, "LeafRightLegRoll2", 2016500},
    {213, "LeafLeftArmRoll2", 2016500}, {214, "LeafLeftForeArmRoll2", 2016500},
    {215, "LeafRightArmRoll2", 2016500}, {216, "LeafRightForeArmRoll2", 2016500},
    {217, "LeafLeftUpLegRoll3", 2016500}, {218, "LeafLeftLegRoll3", 2016500},
    {219, "LeafRightUpLegRoll3", 2016500}, {220, "LeafRightLegRoll3", 2016500},
    {221, "LeafLeftArmRoll3", 2016500}, {222, "LeafLeftForeArmRoll3", 2016500},
    {223, "LeafRightArmRoll3", 2016500}, {224, "LeafRightForeArmRoll3", 2016500},
    {225, "LeafLeftUpLegRoll4", 2016500}, {226, "LeafLeftLegRoll4", 2016500},
    {227, "LeafRightUpLegRoll4", 2016500}, {228, "LeafRightLegRoll4", 2016500},
    {229, "LeafLeftArmRoll4", 2016500}, {230, "LeafLeftForeArmRoll4", 2016500},
    {231, "LeafRightArmRoll4", 2016500}, {232, "LeafRightForeArmRoll4", 2016500},
    {233, "LeafLeftUpLegRoll5", 2016500}, {234, "LeafLeftLegRoll5", 2016500},
    {235, "LeafRightUpLegRoll5", 2016500}, {236, "LeafRightLegRoll5", 2016500},
    {237, "LeafLeftArmRoll5", 2016500}, {238, "LeafLeftForeArmRoll5", 2016500},
    {239, "LeafRightArmRoll5", 2016500}, {240, "LeafRightForeArmRoll5", 2016500},
};
// A single-row group, so GetCharacterGroupCount(4) returns 1.
const ZnxCharacterNodeEntry kCharacterSpecialNodes[] = {
    {70, "HipsTranslation", 4000},
};
const ZnxCharacterNodeEntry kCharacterLeftHandNodes[] = {
    {37, "LeftHandThumb1", 4000}, {38, "LeftHandThumb2", 4000}, {39, "LeftHandThumb3", 4000},
    {40, "LeftHandIndex1", 4000}, {41, "LeftHandIndex2", 4000}, {42, "LeftHandIndex3", 4000},
    {43, "LeftHandMiddle1", 4000}, {44, "LeftHandMiddle2", 4000}, {45, "LeftHandMiddle3", 4000},
    {46, "LeftHandRing1", 4000}, {47, "LeftHandRing2", 4000}, {48, "LeftHandRing3", 4000},
    {49, "LeftHandPinky1", 4000}, {50, "LeftHandPinky2", 4000}, {51, "LeftHandPinky3", 4000},
    {109, "LeftInHandThumb", 4500}, {110, "LeftHandThumb4", 4500}, {111, "LeftInHandIndex", 4500},
    {112, "LeftHandIndex4", 4500}, {113, "LeftInHandMiddle", 4500},
    {114, "LeftHandMiddle4", 4500}, {115, "LeftInHandRing", 4500}, {116, "LeftHandRing4", 4500},
    {117, "LeftInHandPinky", 4500}, {118, "LeftHandPinky4", 4500},
    {119, "LeftInHandExtraFinger", 4500}, {120, "LeftHandExtraFinger1", 4500},
    {121, "LeftHandExtraFinger2", 4500}, {122, "LeftHandExtraFinger3", 4500},
    {123, "LeftHandExtraFinger4", 4500},
};
const ZnxCharacterNodeEntry kCharacterRightHandNodes[] = {
    {52, "RightHandThumb1", 4000}, {53, "RightHandThumb2", 4000}, {54, "RightHandThumb3", 4000},
    {55, "RightHandIndex1", 4000}, {56, "RightHandIndex2", 4000}, {57, "RightHandIndex3", 4000},
    {58, "RightHandMiddle1", 4000}, {59, "RightHandMiddle2", 4000},
    {60, "RightHandMiddle3", 4000}, {61, "RightHandRing1", 4000}, {62, "RightHandRing2", 4000},
    {63, "RightHandRing3", 4000}, {64, "RightHandPinky1", 4000}, {65, "RightHandPinky2", 4000},
    {66, "RightHandPinky3", 4000}, {124, "RightInHandThumb", 4500},
    {125, "RightHandThumb4", 4500}, {126, "RightInHandIndex", 4500},
    {127, "RightHandIndex4", 4500}, {128, "RightInHandMiddle", 4500},
    {129, "RightHandMiddle4", 4500}, {130, "RightInHandRing", 4500},
    {131, "RightHandRing4", 4500}, {132, "RightInHandPinky", 4500},
    {133, "RightHandPinky4", 4500}, {134, "RightInHandExtraFinger", 4500},
    {135, "RightHandExtraFinger1", 4500}, {136, "RightHandExtraFinger2", 4500},
    {137, "RightHandExtraFinger3", 4500}, {138, "RightHandExtraFinger4", 4500},
};
const ZnxCharacterNodeEntry kCharacterPropsNodes[] = {
    {71, "Props0", 4000}, {72, "Props1", 4000}, {73, "Props2", 4000}, {74, "Props3", 4000},
    {75, "Props4", 4000},
};
const ZnxCharacterNodeEntry kCharacterGameModeParentNodes[] = {
    {76, "GameModeParentLeftHipRoll", 4000}, {77, "GameModeParentLeftKnee", 4000},
    {78, "GameModeParentLeftKneeRoll", 4000}, {79, "GameModeParentRightHipRoll", 4000},
    {80, "GameModeParentRightKnee", 4000}, {81, "GameModeParentRightKneeRoll", 4000},
    {82, "GameModeParentLeftShoulderRoll", 4000}, {83, "GameModeParentLeftElbow", 4000},
    {84, "GameModeParentLeftElbowRoll", 4000}, {85, "GameModeParentRightShoulderRoll", 4000},
    {86, "GameModeParentRightElbow", 4000}, {87, "GameModeParentRightElbowRoll", 4000},
};
const ZnxCharacterNodeEntry kCharacterNeckNodes[] = {
    {100, "Neck1", 4500}, {101, "Neck2", 4500}, {102, "Neck3", 4500}, {103, "Neck4", 4500},
    {104, "Neck5", 4500}, {105, "Neck6", 4500}, {106, "Neck7", 4500}, {107, "Neck8", 4500},
    {108, "Neck9", 4500},
};
const ZnxCharacterNodeEntry kCharacterLeftFootNodes[] = {
    {139, "LeftInFootThumb", 4500}, {140, "LeftFootThumb1", 4500}, {141, "LeftFootThumb2", 4500},
    {142, "LeftFootThumb3", 4500}, {143, "LeftFootThumb4", 4500}, {144, "LeftInFootIndex", 4500},
    {145, "LeftFootIndex1", 4500}, {146, "LeftFootIndex2", 4500}, {147, "LeftFootIndex3", 4500},
    {148, "LeftFootIndex4", 4500}, {149, "LeftInFootMiddle", 4500},
    {150, "LeftFootMiddle1", 4500}, {151, "LeftFootMiddle2", 4500},
    {152, "LeftFootMiddle3", 4500}, {153, "LeftFootMiddle4", 4500}, {154, "LeftInFootRing", 4500},
    {155, "LeftFootRing1", 4500}, {156, "LeftFootRing2", 4500}, {157, "LeftFootRing3", 4500},
    {158, "LeftFootRing4", 4500}, {159, "LeftInFootPinky", 4500}, {160, "LeftFootPinky1", 4500},
    {161, "LeftFootPinky2", 4500}, {162, "LeftFootPinky3", 4500}, {163, "LeftFootPinky4", 4500},
    {164, "LeftInFootExtraFinger", 4500}, {165, "LeftFootExtraFinger1", 4500},
    {166, "LeftFootExtraFinger2", 4500}, {167, "LeftFootExtraFinger3", 4500},
    {168, "LeftFootExtraFinger4", 4500},
};
const ZnxCharacterNodeEntry kCharacterRightFootNodes[] = {
    {169, "RightInFootThumb", 4500}, {170, "RightFootThumb1", 4500},
    {171, "RightFootThumb2", 4500}, {172, "RightFootThumb3", 4500},
    {173, "RightFootThumb4", 4500}, {174, "RightInFootIndex", 4500},
    {175, "RightFootIndex1", 4500}, {176, "RightFootIndex2", 4500},
    {177, "RightFootIndex3", 4500}, {178, "RightFootIndex4", 4500},
    {179, "RightInFootMiddle", 4500}, {180, "RightFootMiddle1", 4500},
    {181, "RightFootMiddle2", 4500}, {182, "RightFootMiddle3", 4500},
    {183, "RightFootMiddle4", 4500}, {184, "RightInFootRing", 4500},
    {185, "RightFootRing1", 4500}, {186, "RightFootRing2", 4500}, {187, "RightFootRing3", 4500},
    {188, "RightFootRing4", 4500}, {189, "RightInFootPinky", 4500},
    {190, "RightFootPinky1", 4500}, {191, "RightFootPinky2", 4500},
    {192, "RightFootPinky3", 4500}, {193, "RightFootPinky4", 4500},
    {194, "RightInFootExtraFinger", 4500}, {195, "RightFootExtraFinger1", 4500},
    {196, "RightFootExtraFinger2", 4500}, {197, "RightFootExtraFinger3", 4500},
    {198, "RightFootExtraFinger4", 4500},
};
const ZnxCharacterNodeEntry kCharacterFloorContactNodes[] = {
    {68, "LeftFloorContact", 4000}, {69, "RightFloorContact", 4000},
    {96, "LeftHandFloorContact", 4000}, {97, "RightHandFloorContact", 4000},
};

// Pairs a group's first row with its row count, so groups of different lengths fit in one array.
struct ZnxCharacterGroupTable {
  const ZnxCharacterNodeEntry* mNodes;
  int32_t mCount;
};

// Takes the count from the array's own length, so adding or removing rows in a table needs no
// matching count edit.
template <int32_t N>
constexpr ZnxCharacterGroupTable CharacterGroupOf(const ZnxCharacterNodeEntry (&nodes)[N]) {
  return {nodes, N};
}

// In group order; the stored order of the nodes within a group is what positions index.
const ZnxCharacterGroupTable kCharacterGroups[kZnxCharacterGroupCount] = {
    CharacterGroupOf(kCharacterBaseNodes),      CharacterGroupOf(kCharacterAuxiliaryNodes),
    CharacterGroupOf(kCharacterSpineNodes),     CharacterGroupOf(kCharacterRollNodes),
    CharacterGroupOf(kCharacterSpecialNodes),   CharacterGroupOf(kCharacterLeftHandNodes),
    CharacterGroupOf(kCharacterRightHandNodes), CharacterGroupOf(kCharacterPropsNodes),
    CharacterGroupOf(kCharacterGameModeParentNodes), CharacterGroupOf(kCharacterNeckNodes),
    CharacterGroupOf(kCharacterLeftFootNodes),  CharacterGroupOf(kCharacterRightFootNodes),
    CharacterGroupOf(kCharacterFloorContactNodes),
};

// Reference is kept outside every group, so the group accessors never see it. Only the by-index
// and by-name lookups below test for it, and they do so first.
const char* const kCharacterReferenceName = "Reference";
constexpr int32_t kCharacterReferenceVersion = 4000;

// Maps a node index to its row through FindCharacterNodeGroup. The pointer refers into static
// storage and stays valid for the whole run. Returns null for any index that
// FindCharacterNodeGroup cannot place.
const ZnxCharacterNodeEntry* CharacterNodeEntry(int32_t nodeIndex) {
  int32_t group = 0;
  int32_t position = 0;
  if (!FindCharacterNodeGroup(nodeIndex, group, position)) return nullptr;
  return &kCharacterGroups[group].mNodes[position];
}

}  // namespace

// None of the four group accessors checks its arguments. group must be a valid index into
// kCharacterGroups, and position must be below GetCharacterGroupCount(group).
int32_t GetCharacterGroupCount(int32_t group) { return kCharacterGroups[group].mCount; }

// Turns a group position into a node index; for example, (3, 12) gives 93.
int32_t GetCharacterGroupElementByIndex(int32_t group, int32_t position) {
  return kCharacterGroups[group].mNodes[position].mIndex;
}

const char* GetCharacterGroupNodeName(int32_t group, int32_t position) {
  return kCharacterGroups[group].mNodes[position].mName;
}

int32_t GetCharacterGroupNodeVersion(int32_t group, int32_t position) {
  return kCharacterGroups[group].mNodes[position].mVersion;
}

// When limitToGroup is set, group is read as a bound. Both group and position are written only on
// a match; on failure they keep what the caller passed. The limit is inclusive and cumulative:
// group 2 searches groups 0, 1 and 2, so "Neck" in group 1 is found but "Neck1" in group 9 is not.
// A bound past the last group is clamped to it, and a negative one fails at once.
bool FindCharacterNodeInGroups(const char* name, bool limitToGroup, int32_t& group,
                               int32_t& position) {
  if (!name) return false;
  int32_t last = kZnxCharacterGroupCount - 1;
  if (limitToGroup) {
    if (group < 0) return false;
    if (group < last) last = group;
  }
  for (int32_t g = 0; g <= last; ++g) {
    const ZnxCharacterGroupTable& table = kCharacterGroups[g];
    for (int32_t p = 0; p < table.mCount; ++p) {
      // The comparison is exact and case-sensitive. The first match in group-then-position order
      // wins, so a name repeated in a later row would never be returned.
      if (std::strcmp(table.mNodes[p].mName, name) == 0) {
        group = g;
        position = p;
        return true;
      }
    }
  }
  return false;
}

bool FindCharacterNodeGroup(int32_t nodeIndex, int32_t& group, int32_t& position) {
  // Where each index stands, found once: a character looks up all 241 of its nodes when it is
  // made, and a walk of the groups for each made that quadratic in the nodes.
  struct Place {
    // A value of -1 marks an index that no row has claimed yet.
    int32_t group = -1;
    int32_t position = -1;
  };
  // A lambda builds this on the first call, inside a function-local static. C++ initialises such a
  // static once, even when threads race to the first call, so later calls only index the array.
  static const auto places = [] {
    std::array<Place, kZnxCharacterNodeCount> table{};
    for (int32_t g = 0; g < kZnxCharacterGroupCount; ++g) {
      for (int32_t p = 0; p < kCharacterGroups[g].mCount; ++p) {
        const int32_t index = kCharacterGroups[g].mNodes[p].mIndex;
        // Rows whose index falls outside [0, kZnxCharacterNodeCount) are skipped. When two rows
        // share an index, the one met first in group order keeps the slot.
        if (index >= 0 && index < kZnxCharacterNodeCount && table[index].group < 0) table[index] = {g, p};
      }
    }
    return table;
  }();
  // An index that is out of range or listed by no row, such as 67, returns false and leaves group
  // and position untouched.
  if (nodeIndex < 0 || nodeIndex >= kZnxCharacterNodeCount || places[nodeIndex].group < 0) return false;
  group = places[nodeIndex].group;
  position = places[nodeIndex].position;
  return true;
}

bool GetCharacterNodeVersion(int32_t nodeIndex, int32_t& version) {
  // The Reference node has no row, so it is answered from its constants ahead of the table lookup.
  if (nodeIndex == kZnxCharacterReferenceNode) {
    version = kCharacterReferenceVersion;
    return true;
  }
  const ZnxCharacterNodeEntry* entry = CharacterNodeEntry(nodeIndex);
  if (!entry) return false;
  version = entry->mVersion;
  return true;
}

// On success, name points at a static string literal that stays valid for the whole run. On
// failure, name is left as passed.
bool GetCharacterNodeName(int32_t nodeIndex, const char*& name) {
  if (nodeIndex == kZnxCharacterReferenceNode) {
    name = kCharacterReferenceName;
    return true;
  }
  const ZnxCharacterNodeEntry* entry = CharacterNodeEntry(nodeIndex);
  if (!entry) return false;
  name = entry->mName;
  return true;
}

// Inverse of GetCharacterNodeName. "Reference" maps to kZnxCharacterReferenceNode; any other name
// maps to the mIndex of its first match across all groups, so "LeftForeArmRollEx" gives 93. A null
// or unknown name returns false and leaves nodeIndex as passed.
bool GetCharacterNodeIndex(const char* name, int32_t& nodeIndex) {
  if (!name) return false;
  if (std::strcmp(name, kCharacterReferenceName) == 0) {
    nodeIndex = kZnxCharacterReferenceNode;
    return true;
  }
  int32_t group = 0;
  int32_t position = 0;
  if (!FindCharacterNodeInGroups(name, false, group, position)) return false;
  nodeIndex = kCharacterGroups[group].mNodes[position].mIndex;
  return true;
}
