#include "sdk/shading/znx_control_set_plug.h"

#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/shading/znx_character_nodes.h"
#include "sdk/shading/znx_control_set.h"

ZNX_OBJECT_IMPLEMENT(ZnxControlSetPlug)

namespace {

// Character nodes a rig does not drive: the hips translation, the five props, the twelve
// game-mode parents and the two hand floor contacts.
bool ControlSetPlugSkipsNode(int32_t nodeIndex) {
  return (nodeIndex >= 70 && nodeIndex <= 87) || nodeIndex == 96 || nodeIndex == 97;
}

ZnxProperty ControlSetPlugSlot(ZnxObject* plug, const char* name, int32_t index) {
  ZnxProperty property = ZnxProperty::Create(plug, ZnxObjectDT, name, "", true);
  if (property.IsValid()) property.SetUserTag(static_cast<uint32_t>(1000 + index));
  return property;
}

}  // namespace

void ZnxControlSetPlug::Construct(const ZnxObject* source) {
  ZnxObject::Construct(source);
  mLinkProperties.Clear();
  mEffectorProperties.Clear();
  // Every slot is looked up by name before it is made: the index keeps that a binary search
  // rather than a walk over all the slots made before it.
  ZnxProperty& root = GetRootProperty();
  root.BeginNameIndex();
  for (int32_t i = 0; i < kZnxCharacterNodeCount; ++i) {
    const char* name = nullptr;
    if (ControlSetPlugSkipsNode(i) || !GetCharacterNodeName(i, name)) continue;
    ZnxProperty property = ControlSetPlugSlot(this, name, i);
    if (property.IsValid()) mLinkProperties.Add(property);
  }
  for (int32_t j = 0; j < ZnxControlSet::kEffectorCount; ++j) {
    ZnxProperty property = ControlSetPlugSlot(this, ZnxControlSet::GetEffectorName(j), j);
    if (property.IsValid()) mEffectorProperties.Add(property);
  }
  root.EndNameIndex();
}

void ZnxControlSetPlug::ConstructProperties(bool force) {
  ZnxObject::ConstructProperties(force);
  const bool useAxis = true;
  const int32_t type = 0;
  UseAxis = ZnxConstructProperty(this, ZnxBoolDT, "UseAxis", ZnxDefaultBool(useAxis), force);
  bool existed = false;
  ControlSetType = ZnxProperty::Create(this, ZnxEnumDT, "ControlSetType", "", true, &existed);
  if (ControlSetType.IsValid()) {
    if (force || !existed) {
      ControlSetType.Set(&type, 17, false);
      const char* const types[] = {"Node", "FK IK", "IK Only"};
      ZnxAddEnumTexts(ControlSetType, types, 3);
    }
    ControlSetType.SetFlag(ZnxPropertyFlags::eStatic, true);
  }
  existed = false;
  Character = ZnxProperty::Create(this, ZnxObjectDT, "Character", "", true, &existed);
  if (Character.IsValid()) {
    if ((force || !existed) && Character.NotifySetRequest()) Character.DisconnectAllSources();
    Character.SetFlag(ZnxPropertyFlags::eStatic, true);
  }
}

ZnxStringList ZnxControlSetPlug::GetKindFlags() const {
  ZnxStringList flags;
  flags.Add("ControlSetPlug", 0);
  return flags;
}
