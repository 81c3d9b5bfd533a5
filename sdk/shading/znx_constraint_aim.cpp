/*
 * Builds the aim constraint's properties after the base ones, in an order the test checks: three
 * object references, the world-up type, four animatable vectors and three per-axis switches, all
 * on by default. Aim-at objects are this kind's sources: counting, indexing and adding all go
 * through the AimAtObject property, while each source's weight lives in the base's per-source
 * weight property.
 */
#include "sdk/shading/znx_constraint_aim.h"

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxConstraintAim)

void ZnxConstraintAim::ConstructProperties(bool force) {
  ZnxConstraint::ConstructProperties(force);
  ConstrainedObject = ConstructReference("Constrained Object", force);
  AimAtObject = ConstructReference("Aim At Object", force);
  WorldUpObject = ConstructReference("World Up Object", force);
  // Stored as the default enum value; nothing in this class reads it back.
  const int32_t worldUpType = 4;
  WorldUpType = ZnxConstructProperty(this, ZnxEnumDT, "WorldUpType", ZnxDefaultEnum(worldUpType),
                                     force);
  const ZnxVector3 zero(0.0, 0.0, 0.0);
  const ZnxVector3 up(0.0, 1.0, 0.0);
  const ZnxVector3 aim(1.0, 0.0, 0.0);
  const uint32_t animatable = ZnxPropertyFlags::eAnimatable;
  RotationOffset =
      ZnxConstructProperty(this, ZnxVectorDT, "RotationOffset", {&zero, 14}, force, animatable);
  WorldUpVector =
      ZnxConstructProperty(this, ZnxVectorDT, "WorldUpVector", {&up, 14}, force, animatable);
  UpVector = ZnxConstructProperty(this, ZnxVectorDT, "UpVector", {&up, 14}, force, animatable);
  AimVector = ZnxConstructProperty(this, ZnxVectorDT, "AimVector", {&aim, 14}, force, animatable);
  const bool on = true;
  AffectX = ZnxConstructProperty(this, ZnxBoolDT, "AffectX", ZnxDefaultBool(on), force);
  AffectY = ZnxConstructProperty(this, ZnxBoolDT, "AffectY", ZnxDefaultBool(on), force);
  AffectZ = ZnxConstructProperty(this, ZnxBoolDT, "AffectZ", ZnxDefaultBool(on), force);
}

int32_t ZnxConstraintAim::GetSourceCount() const {
  // An invalid property reads as zero sources, so callers can loop on this count without checking
  // the property.
  return AimAtObject.IsValid() ? AimAtObject.CountSources() : 0;
}

ZnxObject* ZnxConstraintAim::GetSource(int32_t index) const {
  return AimAtObject.IsValid() ? AimAtObject.GetSource(index) : nullptr;
}

void ZnxConstraintAim::AddSource(ZnxObject* source, double weight) {
  if (!source) return;
  // The weight is written whether or not the connection was made, so a weight property can exist
  // for an object that is not counted as a source.
  if (AimAtObject.IsValid()) AimAtObject.ConnectSource(source);
  SetSourceWeight(source, weight);
}
