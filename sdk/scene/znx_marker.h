#pragma once
// A marker: a plain locator, an optical (motion-capture) marker, or an FK or IK effector of a
// character rig. The marker type decides the extra properties it carries: an optical marker
// has "Occlusion", an IK effector four IK weights. SetType creates and destroys them, so a
// marker does not carry the properties of a type it does not have.

#include <cstdint>

#include "sdk/foundation/znx_color.h"
#include "sdk/scene/znx_node_attribute.h"

class ZnxMarker : public ZnxNodeAttribute {
  ZNX_OBJECT_DECLARE(ZnxMarker);

 public:
  enum EType : int32_t { eStandard = 0, eOptical = 1, eEffectorFK = 2, eEffectorIK = 3 };
  enum ELook : int32_t {
    eCube = 0,
    eHardCross = 1,
    eLightCross = 2,
    eSphere = 3,
    eCapsule = 4,
    eBox = 5,
    eBone = 6,
    eCircle = 7,
    eSquare = 8,
    eStick = 9,
  };

  int32_t GetAttributeType() const override { return eMarker; }
  const char* GetKindName() const override;
  ZnxStringList GetKindFlags() const override;
  ZnxObject& Copy(const ZnxObject& source) override;
  void ConstructProperties(bool force) override;

  EType GetType() const { return mType; }
  void SetType(EType type);

  // Class defaults for every property, then red and a standard marker. The properties of the
  // former type stay.
  void Reset();

  ZnxColor GetColor() const;
  void SetColor(const ZnxColor& color);

  // Each pair acts only while the marker has the type that carries the property: the getter
  // gives 0.0 otherwise, the setter does nothing.
  double GetOcclusion() const;
  void SetOcclusion(double value);
  double GetIKReachTranslation() const;
  void SetIKReachTranslation(double value);
  double GetIKReachRotation() const;
  void SetIKReachRotation(double value);
  double GetIKPull() const;
  void SetIKPull(double value);
  double GetIKPullHips() const;
  void SetIKPullHips(double value);

  // The type properties by name whatever the type; invalid when missing.
  ZnxProperty GetOcclusionProperty() const;
  ZnxProperty GetIKReachTranslationProperty() const;
  ZnxProperty GetIKReachRotationProperty() const;
  ZnxProperty GetIKPullProperty() const;
  ZnxProperty GetIKPullHipsProperty() const;

  ZnxProperty Look;
  ZnxProperty DrawLink;
  ZnxProperty Size;
  ZnxProperty ShowLabel;
  ZnxProperty IKPivot;

 protected:
  ZnxMarker(ZnxManager* manager, const char* name) : ZnxNodeAttribute(manager, name) {}

 private:
  double GetTypeValue(EType type, const char* name) const;
  void SetTypeValue(EType type, const char* name, double value);

  EType mType = eStandard;
};
