/*
 * Keeps the control rig's slots for one character, and keeps every node held in a slot carrying a
 * matching character-role record. Each setter first removes the record of the node leaving a slot,
 * then stores the new node and adds its record. It does this through RemoveRecord and AddRecord,
 * which skip null nodes. Reset empties every slot the same way, then reapplies the initial
 * switches of the first five effectors. FromPlug rebuilds the set from a plug's connections
 * through the same setters, ToPlug writes the held nodes back as each property's sources, and
 * ForgetNode only nulls a slot without touching any record.
 */
#include "sdk/shading/znx_control_set.h"

#include <cstring>

#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_control_set_plug.h"

namespace {

// Indexed by effector index, so its order fixes what each index means for GetEffectorName,
// GetEffectorIndex and the names of the plug's effector properties; entry 15 is "HeadEffector", as
// the tests read back.
const char* const kControlSetEffectorNames[ZnxControlSet::kEffectorCount] = {
    "HipsEffector",           "LeftAnkleEffector",           "RightAnkleEffector",
    "LeftWristEffector",      "RightWristEffector",          "LeftKneeEffector",
    "RightKneeEffector",      "LeftElbowEffector",           "RightElbowEffector",
    "ChestOriginEffector",    "ChestEndEffector",            "LeftFootEffector",
    "RightFootEffector",      "LeftShoulderEffector",        "RightShoulderEffector",
    "HeadEffector",           "LeftHipEffector",             "RightHipEffector",
    "LeftHandEffector",       "RightHandEffector",           "LeftHandThumbEffector",
    "LeftHandIndexEffector",  "LeftHandMiddleEffector",      "LeftHandRingEffector",
    "LeftHandPinkyEffector",  "LeftHandExtraFingerEffector", "RightHandThumbEffector",
    "RightHandIndexEffector", "RightHandMiddleEffector",     "RightHandRingEffector",
    "RightHandPinkyEffector", "RightHandExtraFingerEffector", "LeftFootThumbEffector",
    "LeftFootIndexEffector",  "LeftFootMiddleEffector",      "LeftFootRingEffector",
    "LeftFootPinkyEffector",  "LeftFootExtraFingerEffector", "RightFootThumbEffector",
    "RightFootIndexEffector", "RightFootMiddleEffector",     "RightFootRingEffector",
    "RightFootPinkyEffector", "RightFootExtraFingerEffector",
};

// Which nodes of a fresh control set drive position and rotation by default: the hips, the
// ankles and the wrists.
struct ControlSetInitialSwitches {
  int32_t mEffector;
  bool mTActive;
  bool mRActive;
  bool mCandidateTActive;
  bool mCandidateRActive;
};
// Read by ApplyInitialSwitches. The hips get translation and rotation active without candidates,
// each ankle gets all four switches, and each wrist gets translation and candidate translation
// only; mShow is not listed, and effectors 5 onward keep the plain defaults.
const ControlSetInitialSwitches kControlSetInitialSwitches[] = {
    {0, true, true, false, false}, {1, true, true, true, true}, {2, true, true, true, true},
    {3, true, false, true, false}, {4, true, false, true, false},
};

// The casts let one unsigned compare reject negatives too: -1 becomes 4294967295, which is never
// below the node count.
bool ControlSetLinkInRange(int32_t index) {
  return static_cast<uint32_t>(index) < static_cast<uint32_t>(kZnxCharacterNodeCount);
}

bool ControlSetEffectorInRange(int32_t index) {
  return static_cast<uint32_t>(index) < static_cast<uint32_t>(ZnxControlSet::kEffectorCount);
}

// Auxiliary sets are numbered from 1, so set 1 to 14 is stored at column set - 1, that is 0 to 13;
// set 0 is refused.
bool ControlSetAuxInRange(int32_t set) { return set >= 1 && set <= ZnxControlSet::kAuxSetCount; }

}  // namespace

ZnxControlSet::ZnxControlSet() { ApplyInitialSwitches(); }

ZnxControlSet::~ZnxControlSet() {
  // Reset removes this set's record from every node still held, so no node keeps a record naming
  // the owner after the set is gone.
  Reset();
  for (ZnxControlSetLink& link : mLinks) link.mName = ZnxString();
}

void ZnxControlSet::AddRecord(ZnxNode* node, int32_t role, int32_t index, int32_t subIndex) const {
  if (node) node->AddCharacterLink(mOwner, role, index, subIndex);
}

void ZnxControlSet::RemoveRecord(ZnxNode* node, int32_t role, int32_t index,
                                 int32_t subIndex) const {
  if (node) node->RemoveCharacterLink(mOwner, role, index, subIndex);
}

void ZnxControlSet::ApplyInitialSwitches() {
  for (const ControlSetInitialSwitches& row : kControlSetInitialSwitches) {
    ZnxEffector& effector = mEffectors[row.mEffector];
    effector.mTActive = row.mTActive;
    effector.mRActive = row.mRActive;
    effector.mCandidateTActive = row.mCandidateTActive;
    effector.mCandidateRActive = row.mCandidateRActive;
  }
}

// Each slot's record is removed before its pointer is nulled, since afterwards the node could no
// longer be reached to drop it. mUseAxis is left as it is.
void ZnxControlSet::Reset() {
  mType = 0;
  mLockTransform = false;
  mLockPick = false;
  for (int32_t i = 0; i < kZnxCharacterNodeCount; ++i) {
    RemoveRecord(mLinks[i].mNode, eCharacterRoleControlSetLink, i, 0);
    mLinks[i].mNode = nullptr;
    mLinks[i].mName = "";
  }
  for (int32_t i = 0; i < kEffectorCount; ++i) {
    RemoveRecord(mEffectors[i].mNode, eCharacterRoleEffector, i, 0);
    mEffectors[i] = ZnxEffector();
    for (int32_t set = 1; set <= kAuxSetCount; ++set) {
      RemoveRecord(mAuxEffectors[i][set - 1], eCharacterRoleEffectorAux, i, set - 1);
      mAuxEffectors[i][set - 1] = nullptr;
    }
  }
  ApplyInitialSwitches();
}

bool ZnxControlSet::SetLink(int32_t nodeIndex, const ZnxControlSetLink& link) {
  if (!ControlSetLinkInRange(nodeIndex)) return false;
  ZnxControlSetLink& slot = mLinks[nodeIndex];
  // The old node's record goes first, even when the same node is set again, so the AddRecord below
  // leaves exactly one record for this index.
  RemoveRecord(slot.mNode, eCharacterRoleControlSetLink, nodeIndex, 0);
  // A name-only link is stored but adds no record, because AddRecord skips the null node.
  if (!link.IsSet()) {
    slot.mNode = nullptr;
    slot.mName = "";
    return true;
  }
  slot.mNode = link.mNode;
  slot.mName = link.mName;
  AddRecord(slot.mNode, eCharacterRoleControlSetLink, nodeIndex, 0);
  return true;
}

bool ZnxControlSet::GetLink(int32_t nodeIndex, ZnxControlSetLink* link) const {
  if (!ControlSetLinkInRange(nodeIndex) || !mLinks[nodeIndex].IsSet()) return false;
  if (link) {
    link->mNode = mLinks[nodeIndex].mNode;
    link->mName = mLinks[nodeIndex].mName;
  }
  return true;
}

bool ZnxControlSet::SetEffector(int32_t effectorIndex, const ZnxEffector& effector) {
  if (!ControlSetEffectorInRange(effectorIndex)) return false;
  ZnxEffector& slot = mEffectors[effectorIndex];
  RemoveRecord(slot.mNode, eCharacterRoleEffector, effectorIndex, 0);
  // Without a node the given switches are dropped too: the slot gets the plain default, not the
  // initial switches that Reset would give.
  if (!effector.mNode) {
    slot = ZnxEffector();
    return true;
  }
  slot = effector;
  AddRecord(slot.mNode, eCharacterRoleEffector, effectorIndex, 0);
  return true;
}

bool ZnxControlSet::GetEffector(int32_t effectorIndex, ZnxEffector* effector) const {
  if (!ControlSetEffectorInRange(effectorIndex) || !mEffectors[effectorIndex].mNode) return false;
  if (effector) *effector = mEffectors[effectorIndex];
  return true;
}

bool ZnxControlSet::SetEffectorAux(int32_t effectorIndex, ZnxNode* node, int32_t set) {
  if (!ControlSetEffectorInRange(effectorIndex) || !ControlSetAuxInRange(set)) return false;
  ZnxNode*& slot = mAuxEffectors[effectorIndex][set - 1];
  RemoveRecord(slot, eCharacterRoleEffectorAux, effectorIndex, set - 1);
  slot = node;
  AddRecord(slot, eCharacterRoleEffectorAux, effectorIndex, set - 1);
  return true;
}

bool ZnxControlSet::GetEffectorAux(int32_t effectorIndex, ZnxNode** node, int32_t set) const {
  if (!ControlSetEffectorInRange(effectorIndex) || !ControlSetAuxInRange(set)) return false;
  ZnxNode* slot = mAuxEffectors[effectorIndex][set - 1];
  if (!slot) return false;
  if (node) *node = slot;
  return true;
}

const ZnxEffector* ZnxControlSet::GetEffectorRecord(int32_t effectorIndex) const {
  return ControlSetEffectorInRange(effectorIndex) ? &mEffectors[effectorIndex] : nullptr;
}

const char* ZnxControlSet::GetEffectorName(int32_t effectorIndex) {
  return ControlSetEffectorInRange(effectorIndex) ? kControlSetEffectorNames[effectorIndex]
                                                  : nullptr;
}

int32_t ZnxControlSet::GetEffectorIndex(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < kEffectorCount; ++i) {
    if (std::strcmp(kControlSetEffectorNames[i], name) == 0) return i;
  }
  return -1;
}

// Only the node pointer is nulled: a link's name and an effector's switches stay, so a named link
// still counts as set afterwards. Records are left alone.
void ZnxControlSet::ForgetNode(int32_t role, int32_t index, int32_t subIndex) {
  switch (role) {
    case eCharacterRoleControlSetLink:
      if (ControlSetLinkInRange(index)) mLinks[index].mNode = nullptr;
      break;
    case eCharacterRoleEffector:
      if (ControlSetEffectorInRange(index)) mEffectors[index].mNode = nullptr;
      break;
    case eCharacterRoleEffectorAux:
      if (ControlSetEffectorInRange(index) && subIndex >= 0 && subIndex < kAuxSetCount) {
        mAuxEffectors[index][subIndex] = nullptr;
      }
      break;
    default:
      break;
  }
}

void ZnxControlSet::FromPlug(const ZnxControlSetPlug* plug) {
  // Reset drops every record and the lock switches before the plug is read.
  Reset();
  if (!plug) return;
  mType = plug->ControlSetType.Get<int32_t>();
  mUseAxis = plug->UseAxis.Get<bool>();
  ZnxObjectFilterRef nodes = ZnxObjectFilter::OfClass(ZnxNode::ClassId);
  for (const ZnxProperty& property : plug->GetLinkProperties()) {
    ZnxControlSetLink link;
    if (property.CountSources() > 0) {
      link.mNode = static_cast<ZnxNode*>(property.GetSourceMatching(nodes.Get(), 0));
    }
    const int32_t index = ZnxCharacterIndexFromUserTag(property.GetUserTag());
    if (index >= 0) SetLink(index, link);
  }
  for (const ZnxProperty& property : plug->GetEffectorProperties()) {
    const int32_t index = ZnxCharacterIndexFromUserTag(property.GetUserTag());
    const int32_t count = property.CountSources();
    // Source 0 becomes the main effector, and sources 1 to 14 become the auxiliary sets of the
    // same number; SetEffectorAux refuses any source past the fifteenth.
    for (int32_t j = 0; j < count; ++j) {
      ZnxNode* node = static_cast<ZnxNode*>(property.GetSourceMatching(nodes.Get(), j));
      if (index < 0) continue;
      if (j == 0) {
        // A fresh ZnxEffector carries the plain default switches, so an effector read from a plug
        // loses the initial switches Reset just applied.
        ZnxEffector effector;
        effector.mNode = node;
        SetEffector(index, effector);
      } else {
        SetEffectorAux(index, node, j);
      }
    }
  }
}

void ZnxControlSet::ToPlug(ZnxControlSetPlug* plug) const {
  if (!plug) return;
  const int32_t type = mType;
  const bool useAxis = mUseAxis;
  plug->ControlSetType.Set(&type, 17, true);
  plug->UseAxis.Set(&useAxis, 9, true);
  for (ZnxProperty property : plug->GetLinkProperties()) {
    // Every property is emptied first, so sources the plug already held are replaced rather than
    // added to, and an empty slot leaves its property with no source.
    property.DisconnectAllSources();
    const int32_t index = ZnxCharacterIndexFromUserTag(property.GetUserTag());
    if (ControlSetLinkInRange(index) && mLinks[index].mNode) {
      property.ConnectSource(mLinks[index].mNode);
    }
  }
  for (ZnxProperty property : plug->GetEffectorProperties()) {
    property.DisconnectAllSources();
    const int32_t index = ZnxCharacterIndexFromUserTag(property.GetUserTag());
    if (!ControlSetEffectorInRange(index)) continue;
    if (mEffectors[index].mNode) {
      property.ConnectSource(mEffectors[index].mNode);
    }
    // Auxiliary nodes follow the main one in set order and skip empty sets. With a main effector
    // and sets 1 and 2, the property gets three sources in that order, which FromPlug reads back
    // into the same slots.
    for (ZnxNode* aux : mAuxEffectors[index]) {
      if (aux) property.ConnectSource(aux);
    }
  }
}
