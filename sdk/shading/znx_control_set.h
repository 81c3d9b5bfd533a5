#pragma once
// The record of the control rig that drives a character: the rig's type and switches, one
// rig node (with a name) per character node, one effector per effector slot with its
// visibility and activity switches, and up to fourteen auxiliary effector nodes per slot.
// The character owns it. Every node held in a slot carries a character-role record naming
// the character, so that the node knows it is in use and clears its slot when it goes.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/shading/znx_character_nodes.h"

class ZnxCharacter;
class ZnxControlSetPlug;
class ZnxNode;

// The kinds of the character-role records on nodes.
enum ZnxCharacterRole : int32_t {
  eCharacterRoleLink = 0,            // a character's own link; index = character node
  eCharacterRoleControlSetLink = 1,  // a control-set link; index = character node
  eCharacterRoleEffector = 2,        // index = effector
  eCharacterRoleEffectorAux = 3,     // index = effector, sub-index = auxiliary set - 1
};

struct ZnxControlSetLink {
  ZnxNode* mNode = nullptr;
  ZnxString mName;  // "NAME"
  // Set when it has a node or a name.
  bool IsSet() const { return mNode != nullptr || !mName.IsEmpty(); }
};

struct ZnxEffector {
  ZnxNode* mNode = nullptr;
  bool mShow = true;                // "SHOW"
  bool mTActive = false;            // "TACTIVE"
  bool mRActive = false;            // "RACTIVE"
  bool mCandidateTActive = false;   // "CANDIDATE_TACTIVE"
  bool mCandidateRActive = false;   // "CANDIDATE_RACTIVE"
};

class ZnxControlSet {
 public:
  static constexpr int32_t kEffectorCount = 44;
  static constexpr int32_t kAuxSetCount = 14;

  // No owner; the defaults with the initial effector switches.
  ZnxControlSet();
  ~ZnxControlSet();
  ZnxControlSet(const ZnxControlSet&) = delete;
  ZnxControlSet& operator=(const ZnxControlSet&) = delete;

  void SetOwner(ZnxCharacter* owner) { mOwner = owner; }
  ZnxCharacter* GetOwner() const { return mOwner; }

  // "TYPE", "LOCK_XFORM" and "LOCK_PICK" of the version-5 files; type takes the values of the
  // plug's "ControlSetType".
  void SetType(int32_t type) { mType = type; }
  int32_t GetType() const { return mType; }
  void SetUseAxis(bool useAxis) { mUseAxis = useAxis; }
  bool GetUseAxis() const { return mUseAxis; }
  void SetLockTransform(bool lock) { mLockTransform = lock; }
  bool GetLockTransform() const { return mLockTransform; }
  void SetLockPick(bool lock) { mLockPick = lock; }
  bool GetLockPick() const { return mLockPick; }

  // Type and locks off (useAxis stays), every slot empty, the initial effector switches on.
  void Reset();
  // Reset, then type, axis switch, links and effectors from the plug's properties.
  void FromPlug(const ZnxControlSetPlug* plug);
  // Type, axis switch, and each plug property's sources replaced by the nodes held here.
  void ToPlug(ZnxControlSetPlug* plug) const;

  // Indexes are compared unsigned: negative ones are out of range and give false.
  // A link without node and name empties the slot.
  bool SetLink(int32_t nodeIndex, const ZnxControlSetLink& link);
  // False when the slot is not set; the out record may be null.
  bool GetLink(int32_t nodeIndex, ZnxControlSetLink* link) const;
  // An effector without node resets the slot to the default switches.
  bool SetEffector(int32_t effectorIndex, const ZnxEffector& effector);
  // False when the slot has no node; the out record may be null.
  bool GetEffector(int32_t effectorIndex, ZnxEffector* effector) const;
  // Sets 1 to 14; a null node empties the slot.
  bool SetEffectorAux(int32_t effectorIndex, ZnxNode* node, int32_t set);
  bool GetEffectorAux(int32_t effectorIndex, ZnxNode** node, int32_t set) const;
  // The slot as held, set or not (the writers store the switches of every slot); null for an
  // index out of range.
  const ZnxEffector* GetEffectorRecord(int32_t effectorIndex) const;

  // Null for an index out of range.
  static const char* GetEffectorName(int32_t effectorIndex);
  // Exact, case-sensitive; -1 when no effector has the name.
  static int32_t GetEffectorIndex(const char* name);

  // A node that goes clears the slot its record names, leaving its records alone.
  void ForgetNode(int32_t role, int32_t index, int32_t subIndex);

 private:
  void AddRecord(ZnxNode* node, int32_t role, int32_t index, int32_t subIndex) const;
  void RemoveRecord(ZnxNode* node, int32_t role, int32_t index, int32_t subIndex) const;
  void ApplyInitialSwitches();

  ZnxCharacter* mOwner = nullptr;
  int32_t mType = 0;
  bool mUseAxis = true;
  bool mLockTransform = false;
  bool mLockPick = false;
  ZnxControlSetLink mLinks[kZnxCharacterNodeCount];
  ZnxEffector mEffectors[kEffectorCount];
  ZnxNode* mAuxEffectors[kEffectorCount][kAuxSetCount] = {};
};
