/*
 * Implements the character constraint's life cycle, its input wiring, its node links, and copying
 * and cloning. Construct makes the owned control set and one object property per named character
 * node. Destruct and the destructor release both. Every link that gains or loses a node also adds
 * or removes a character-role record on that node, so the node side and mLinks stay in step. Links
 * change through SetLink or through connections to the link properties; ConnectNotify turns those
 * connections into MoveLinkNode calls unless mSyncingLinkProperty shows that the character itself
 * is re-pointing them. Copy carries settings across without nodes, while Clone also remaps the
 * rig's nodes through the clone table.
 */
#include "sdk/shading/znx_character.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_clone_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_control_set.h"
#include "sdk/shading/znx_control_set_plug.h"

ZNX_OBJECT_IMPLEMENT(ZnxCharacter)

namespace {

// The unsigned cast folds the negative case into the upper-bound test, so one comparison rejects
// both ends. For example, index -1 becomes 4294967295, which is never below the node count.
bool CharacterLinkInRange(int32_t index) {
  return static_cast<uint32_t>(index) < static_cast<uint32_t>(kZnxCharacterNodeCount);
}

// The same as the constraints' reference setter, without an answer.
void CharacterSetReference(ZnxProperty& property, ZnxObject* object) {
  // Stops when the property is missing or its owner refuses the change. Otherwise every existing
  // source is dropped first, so the property ends with object as its only source.
  if (!property.IsValid() || !property.NotifySetRequest()) return;
  property.DisconnectAllSources();
  // If the connection fails, the property is left with no source and no done notice is sent.
  if (!property.ConnectSource(object)) return;
  property.SetValueOrigin(0);
  property.NotifySetDone();
}

// The node a clone of the character's rig uses for one of the original's nodes.
ZnxNode* CharacterCloneNode(ZnxNode* node, ZnxObject* container, ZnxCloneTable* table) {
  if (!node) return nullptr;
  // Without a table there is no record to reuse, and the node is cloned through the clone manager
  // into container.
  if (!table) {
    return ZnxObjectCast<ZnxNode>(ZnxCloneManager::Clone(node, nullptr, container));
  }
  auto* entry = table->Find(node);
  // A node with no entry in the table maps to null, so the clone's rig holds no node for that
  // slot.
  if (!entry) return nullptr;
  // A node already cloned earlier, for example one shared by a link and an effector, returns the
  // recorded clone, so both places point at the same copy.
  if (ZnxNode* known = ZnxObjectCast<ZnxNode>(entry->GetValue().mClone)) return known;
  const int32_t cloneType = entry->GetValue().mCloneType;
  // Otherwise the node is cloned with the clone type its entry names, and the result is written
  // back so later lookups reuse it.
  ZnxNode* clone = ZnxObjectCast<ZnxNode>(node->Clone(cloneType, container, table));
  // The clone may have added entries; find the node's entry again.
  if (auto* again = table->Find(node)) again->GetValue().mClone = clone;
  return clone;
}

}  // namespace

// Destruct normally frees the control set first and leaves null here.
ZnxCharacter::~ZnxCharacter() {
  ZnxDelete(mControlSet);
  mControlSet = nullptr;
}

void ZnxCharacter::Construct(const ZnxObject* source) {
  ZnxConstraint::Construct(source);
  mCharacterVersion = kCurrentVersion;
  for (ZnxCharacterLink& link : mLinks) link.Reset();
  mControlSet = ZnxNew<ZnxControlSet>();
  mControlSet->SetOwner(this);
  // Each link is looked up by name before it is made (a copy may already have them): with the index
  // that is a binary search, not a walk over every property made so far, which made building a
  // character quadratic in its links.
  ZnxProperty& root = GetRootProperty();
  root.BeginNameIndex();
  for (int32_t i = 0; i < kZnxCharacterNodeCount; ++i) {
    // Each slot first loses any handle it carried, so an index without a node name ends with an
    // invalid property link.
    mLinks[i].mPropertyLink = ZnxProperty();
    const char* nodeName = nullptr;
    if (!GetCharacterNodeName(i, nodeName)) continue;
    ZnxString name(nodeName);
    name += "Link";
    ZnxProperty property = ZnxProperty::Create(this, ZnxObjectDT, name.Buffer(), "", true);
    if (!property.IsValid()) continue;
    // The tag is 1000 plus the node index, so node 12 gets tag 1012. ConnectNotify reads the tag
    // back to pick the slot a connection targets.
    property.SetUserTag(static_cast<uint32_t>(1000 + i));
    mLinks[i].mPropertyLink = property;
  }
  // Ends the name index only after the last link property exists, pairing with BeginNameIndex
  // above.
  root.EndNameIndex();
}

void ZnxCharacter::Destruct(bool recursive) {
  SetInitialName("");
  for (int32_t i = 0; i < kZnxCharacterNodeCount; ++i) {
    // Each bound node loses its role record before the slot is reset, so no node keeps a record
    // naming a character that is going away.
    if (mLinks[i].mNode) mLinks[i].mNode->RemoveCharacterLink(this, eCharacterRoleLink, i, 0);
    mLinks[i].Reset();
  }
  // The control set is reset before it is freed, and the pointer is nulled so the destructor does
  // not free it a second time.
  if (mControlSet) {
    mControlSet->Reset();
    ZnxDelete(mControlSet);
    mControlSet = nullptr;
  }
  ZnxConstraint::Destruct(recursive);
}

ZnxStringList ZnxCharacter::GetKindFlags() const {
  ZnxStringList flags;
  flags.Add("Character", 0);
  return flags;
}

// ---- input ---------------------------------------------------------------------------------

void ZnxCharacter::SetInput(int32_t inputType, ZnxObject* object) {
  // The checks run in order. A null object, type 1 without a character, type 2 without a plug, and
  // any other type all return before any property is touched. For example, type 2 with a character
  // stops at the plug check.
  if (!object) return;
  if (inputType == eInputCharacter && !ZnxObjectCast<ZnxCharacter>(object)) return;
  if (inputType == eInputControlSetPlug && !ZnxObjectCast<ZnxControlSetPlug>(object)) return;
  if (inputType != eInputCharacter && inputType != eInputControlSetPlug) return;
  // SourceObject always receives the input, and the matching typed property, Character or
  // ControlSet, receives it too.
  CharacterSetReference(SourceObject, object);
  CharacterSetReference(inputType == eInputCharacter ? Character : ControlSet, object);
}

ZnxObject* ZnxCharacter::GetInputObject() const {
  // Gives null when SourceObject is missing or the read is refused; otherwise its first source.
  if (!SourceObject.IsValid() || !SourceObject.NotifyGetRequest()) return nullptr;
  return SourceObject.GetSource(0);
}

int32_t ZnxCharacter::GetInputType() const {
  ZnxObject* input = GetInputObject();
  // The type is derived from the input object's class rather than stored, so it always agrees with
  // GetInputObject. No input, or an input of another class, gives eInputNone.
  if (ZnxObjectCast<ZnxCharacter>(input)) return eInputCharacter;
  if (ZnxObjectCast<ZnxControlSetPlug>(input)) return eInputControlSetPlug;
  return eInputNone;
}

// ---- links ---------------------------------------------------------------------------------

bool ZnxCharacter::SetLink(int32_t nodeIndex, const ZnxCharacterLink& link,
                           bool updatePropertyLink) {
  if (!CharacterLinkInRange(nodeIndex)) return false;
  ZnxCharacterLink& slot = mLinks[nodeIndex];
  // The old node's record is removed before the slot is overwritten, and the new node gets one
  // afterwards, so no node keeps a record for a slot it no longer fills.
  if (slot.mNode) slot.mNode->RemoveCharacterLink(this, eCharacterRoleLink, nodeIndex, 0);
  slot = link;
  if (slot.mNode) slot.mNode->AddCharacterLink(this, eCharacterRoleLink, nodeIndex, 0);
  if (updatePropertyLink && slot.mPropertyLink.IsValid()) {
    // The flag makes ConnectNotify ignore the disconnect and connect below. Without it, they would
    // call MoveLinkNode and undo or duplicate the node assignment made just above.
    mSyncingLinkProperty = true;
    slot.mPropertyLink.DisconnectAllSources();
    if (slot.mNode) slot.mPropertyLink.ConnectSource(slot.mNode);
    mSyncingLinkProperty = false;
  }
  return true;
}

bool ZnxCharacter::GetLink(int32_t nodeIndex, ZnxCharacterLink* link) const {
  // An in-range slot with nothing set also gives false and leaves the output untouched. A null
  // output only tests the slot.
  if (!CharacterLinkInRange(nodeIndex) || !mLinks[nodeIndex].IsSet()) return false;
  if (link) *link = mLinks[nodeIndex];
  return true;
}

ZnxCharacterLink* ZnxCharacter::GetLinkRecord(int32_t nodeIndex) {
  return CharacterLinkInRange(nodeIndex) ? &mLinks[nodeIndex] : nullptr;
}

void ZnxCharacter::MoveLinkNode(int32_t nodeIndex, ZnxNode* node) {
  // No range check is made here, so callers must pass an in-range index, as ConnectNotify does
  // after its own check.
  ZnxCharacterLink& slot = mLinks[nodeIndex];
  if (slot.mNode) slot.mNode->RemoveCharacterLink(this, eCharacterRoleLink, nodeIndex, 0);
  slot.mNode = node;
  if (node) node->AddCharacterLink(this, eCharacterRoleLink, nodeIndex, 0);
}

void ZnxCharacter::ForgetNode(int32_t role, int32_t index, int32_t subIndex) {
  if (role == eCharacterRoleLink) {
    // Only the pointer is cleared, with no RemoveCharacterLink call, because the node that owns
    // the record is the one leaving.
    if (CharacterLinkInRange(index)) mLinks[index].mNode = nullptr;
    return;
  }
  if (mControlSet) mControlSet->ForgetNode(role, index, subIndex);
}

bool ZnxCharacter::ConnectNotify(const ZnxConnectEvent& event) {
  const ZnxProperty* destination = event.mDestination;
  const ZnxProperty* source = event.mSource;
  ZnxObject* sourceObject = source ? source->GetOwner() : nullptr;
  // Only objects connected with their root property take part.
  const bool objectConnection = sourceObject && *source == sourceObject->GetRootProperty();
  // Connections from anything other than an object's root property, or to another object's
  // property, are left to the base class.
  if (!objectConnection || !destination || destination->GetOwner() != this) {
    return ZnxConstraint::ConnectNotify(event);
  }
  if (*destination == GetRootProperty()) {
    // A request to connect an object that is already a source of the root is refused, so the same
    // object is never connected twice.
    if (event.mKind == ZnxConnectEvent::eConnectRequest &&
        GetRootProperty().IsConnectedSource(sourceObject)) {
      return false;
    }
    if (event.mKind == ZnxConnectEvent::eConnected) {
      // A plug first fills the control set and then becomes the input; a character only becomes
      // the input.
      if (ZnxControlSetPlug* plug = ZnxObjectCast<ZnxControlSetPlug>(sourceObject)) {
        if (mControlSet) mControlSet->FromPlug(plug);
        SetInput(eInputControlSetPlug, plug);
      } else if (ZnxObjectCast<ZnxCharacter>(sourceObject)) {
        SetInput(eInputCharacter, sourceObject);
      }
    }
    return ZnxConstraint::ConnectNotify(event);
  }
  ZnxNode* node = ZnxObjectCast<ZnxNode>(sourceObject);
  // Any other destination on this character is treated as a link property. Its user tag selects
  // the slot, connecting a node moves it into that slot, and disconnecting empties the slot. A tag
  // that gives an out-of-range index changes nothing.
  if (node && !mSyncingLinkProperty) {
    const int32_t index = ZnxCharacterIndexFromUserTag(destination->GetUserTag());
    if (CharacterLinkInRange(index)) {
      if (event.mKind == ZnxConnectEvent::eConnected) MoveLinkNode(index, node);
      if (event.mKind == ZnxConnectEvent::eDisconnecting) MoveLinkNode(index, nullptr);
    }
  }
  return ZnxConstraint::ConnectNotify(event);
}

// ---- copy and clone ------------------------------------------------------------------------

ZnxObject& ZnxCharacter::Copy(const ZnxObject& source) {
  const ZnxCharacter* other = ZnxObjectCast<ZnxCharacter>(&source);
  // Copying from a non-character, or from itself, does nothing.
  if (!other || other == this) return *this;
  ZnxConstraint::Copy(source);
  for (int32_t i = 0; i < kZnxCharacterNodeCount; ++i) {
    // Only slots set on the source replace this character's slots; unset source slots leave the
    // existing slot as it is.
    if (!other->mLinks[i].IsSet()) continue;
    ZnxCharacterLink& slot = mLinks[i];
    if (slot.mNode) slot.mNode->RemoveCharacterLink(this, eCharacterRoleLink, i, 0);
    slot = other->mLinks[i];
    // The copy takes the link's other data but no node, and its link property is cleared under the
    // sync flag so ConnectNotify does not react.
    slot.mNode = nullptr;
    if (slot.mPropertyLink.IsValid()) {
      mSyncingLinkProperty = true;
      slot.mPropertyLink.DisconnectAllSources();
      mSyncingLinkProperty = false;
    }
  }
  const ZnxControlSet* from = other->mControlSet;
  // Control-set links arrive without nodes, and each effector set on the source becomes a default
  // effector here. Only Clone carries rig nodes across.
  if (from && mControlSet) {
    mControlSet->SetType(from->GetType());
    mControlSet->SetUseAxis(from->GetUseAxis());
    mControlSet->SetLockTransform(from->GetLockTransform());
    mControlSet->SetLockPick(from->GetLockPick());
    for (int32_t i = 0; i < kZnxCharacterNodeCount; ++i) {
      ZnxControlSetLink link;
      if (!from->GetLink(i, &link)) continue;
      link.mNode = nullptr;
      mControlSet->SetLink(i, link);
    }
    for (int32_t e = 0; e < ZnxControlSet::kEffectorCount; ++e) {
      if (from->GetEffector(e, nullptr)) mControlSet->SetEffector(e, ZnxEffector());
    }
  }
  return *this;
}

ZnxObject* ZnxCharacter::Clone(int32_t cloneType, ZnxObject* container, void* cloneTable) const {
  // Only clone type 0 gets the rig remapping; every other type uses the constraint's clone.
  if (cloneType != 0) return ZnxConstraint::Clone(cloneType, container, cloneTable);
  // A character already cloned through this table returns the earlier clone.
  if (ZnxObject* known = ZnxFindRecordedClone(cloneTable, this, ZnxCharacter::ClassId)) {
    return known;
  }
  ZnxCharacter* copy = static_cast<ZnxCharacter*>(ZnxCloneByCopy(this, container, cloneTable));
  if (!copy) return nullptr;
  auto* table = static_cast<ZnxCloneTable*>(cloneTable);
  ZnxControlSet* rig = copy->mControlSet;
  // Without a control set on either side, the plain copy is returned.
  if (!rig || !mControlSet) return copy;
  for (int32_t i = 0; i < kZnxCharacterNodeCount; ++i) {
    ZnxControlSetLink link;
    if (!mControlSet->GetLink(i, &link)) continue;
    // Each rig node goes through CharacterCloneNode. With a table, a node shared between links,
    // effectors and aux sets therefore maps to a single clone.
    link.mNode = CharacterCloneNode(link.mNode, container, table);
    rig->SetLink(i, link);
  }
  for (int32_t e = 0; e < ZnxControlSet::kEffectorCount; ++e) {
    ZnxEffector effector;
    if (mControlSet->GetEffector(e, &effector)) {
      effector.mNode = CharacterCloneNode(effector.mNode, container, table);
      rig->SetEffector(e, effector);
    }
    // Aux sets are numbered from 1 up to and including kAuxSetCount, and unset ones are skipped.
    for (int32_t set = 1; set <= ZnxControlSet::kAuxSetCount; ++set) {
      ZnxNode* aux = nullptr;
      if (!mControlSet->GetEffectorAux(e, &aux, set)) continue;
      rig->SetEffectorAux(e, CharacterCloneNode(aux, container, table), set);
    }
  }
  return copy;
}
