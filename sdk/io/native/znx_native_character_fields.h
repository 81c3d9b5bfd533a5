#pragma once
// The character blocks that every native layout writes alike: the "LINK" fields of a group
// and the body of one character link (template name, offsets, rotation space).

#include <cstdint>
#include <functional>

#include "sdk/shading/znx_character_nodes.h"

class ZnxCharacterLink;
class ZnxFieldStream;

// The character's blocks, in reading order: a single link (its element) or a group.
struct ZnxNativeCharacterBlock {
  const char* field;
  bool link;
  int32_t index;
};
inline constexpr ZnxNativeCharacterBlock kZnxNativeCharacterBlocks[] = {
    {"REFERENCE", true, 67},      {"LEFT_FLOOR", true, 68},  {"RIGHT_FLOOR", true, 69},
    {"LEFT_HANDFLOOR", true, 96}, {"RIGHT_HANDFLOOR", true, 97},
    {"BASE", false, eCharacterGroupBase},         {"AUXILIARY", false, eCharacterGroupAuxiliary},
    {"SPINE", false, eCharacterGroupSpine},       {"NECK", false, eCharacterGroupNeck},
    {"ROLL", false, eCharacterGroupRoll},         {"SPECIAL", false, eCharacterGroupSpecial},
    {"LEFTHAND", false, eCharacterGroupLeftHand}, {"RIGHTHAND", false, eCharacterGroupRightHand},
    {"LEFTFOOT", false, eCharacterGroupLeftFoot}, {"RIGHTFOOT", false, eCharacterGroupRightFoot},
    {"PROPS", false, eCharacterGroupProps},
};

// The "LINK" fields of the current block as elements of the group: by their names when the
// first one is named (a match in a lower group narrows the search of the later links to the
// groups up to it; unknown names are skipped), else the i-th link is the group's i-th element
// (links past the group's count are skipped). readLink runs inside each link's entered block.
void ZnxNativeReadCharacterGroup(ZnxFieldStream* stream, int32_t group,
                                 const std::function<void(int32_t element)>& readLink);

// "NAME", the offsets and "ROTATIONSPACE" of an entered link block into the record, and into
// the character properties its handles mirror.
void ZnxNativeReadCharacterLinkFields(ZnxFieldStream* stream, ZnxCharacterLink* link);

// "ROTATIONSPACE" alone: absent, the link has none.
void ZnxNativeReadCharacterRotationSpace(ZnxFieldStream* stream, ZnxCharacterLink* link);
