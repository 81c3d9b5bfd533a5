#pragma once
// The object through which a control rig is attached to a character: one object property per
// character node (all but the translation, props, game-mode parents and hand floor contacts)
// and one per effector, to which the rig's nodes connect, plus the rig's type and axis switch.
// Each of those properties carries as user tag 1000 plus the index it stands for.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

class ZnxControlSetPlug : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxControlSetPlug);

 public:
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  ZnxStringList GetKindFlags() const override;

  // In creation order: by character node index, then by effector index.
  const ZnxArray<ZnxProperty>& GetLinkProperties() const { return mLinkProperties; }
  const ZnxArray<ZnxProperty>& GetEffectorProperties() const { return mEffectorProperties; }

  ZnxProperty UseAxis;
  ZnxProperty ControlSetType;  // "Node", "FK IK", "IK Only"
  ZnxProperty Character;

 protected:
  ZnxControlSetPlug(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

 private:
  ZnxArray<ZnxProperty> mLinkProperties;
  ZnxArray<ZnxProperty> mEffectorProperties;
};
