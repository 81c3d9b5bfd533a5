#pragma once
// An aim constraint: turns the constrained object towards the objects it aims at, with an
// up direction given by a vector or an object. The values of "WorldUpType" are stored, not
// interpreted.

#include "sdk/shading/znx_constraint.h"

class ZnxConstraintAim : public ZnxConstraint {
  ZNX_OBJECT_DECLARE(ZnxConstraintAim);

 public:
  void ConstructProperties(bool force) override;
  int32_t GetConstraintKind() const override { return eAim; }
  ZnxObject* GetConstrainedObject() const override { return GetReference(ConstrainedObject); }
  int32_t GetSourceCount() const override;
  ZnxObject* GetSource(int32_t index) const override;

  // Nothing for a null source.
  void AddSource(ZnxObject* source, double weight = 100.0);
  bool SetConstrainedObject(ZnxObject* object) { return SetReference(ConstrainedObject, object); }
  bool SetWorldUpObject(ZnxObject* object) { return SetReference(WorldUpObject, object); }
  ZnxObject* GetWorldUpObject() const { return GetReference(WorldUpObject); }

  ZnxProperty RotationOffset;
  ZnxProperty AimAtObject;
  ZnxProperty ConstrainedObject;
  ZnxProperty WorldUpType;
  ZnxProperty WorldUpObject;
  ZnxProperty WorldUpVector;
  ZnxProperty UpVector;
  ZnxProperty AimVector;
  ZnxProperty AffectX;
  ZnxProperty AffectY;
  ZnxProperty AffectZ;

 protected:
  ZnxConstraintAim(ZnxManager* manager, const char* name) : ZnxConstraint(manager, name) {}
};
