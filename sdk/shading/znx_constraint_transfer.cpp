/*
 * Builds the property set shared by the position, rotation and scale constraints and answers
 * source queries through the Source reference property. Each subclass's ConstructProperties calls
 * ConstructTransferProperties with its own offset name; that call builds the base constraint's
 * properties, the two references, three axis flags that default to on and an animatable zero
 * offset vector. Source counts and lookups give 0 and null when Source is not valid.
 */
#include "sdk/shading/znx_constraint_transfer.h"

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxConstraintPosition)
ZNX_OBJECT_IMPLEMENT(ZnxConstraintRotation)
ZNX_OBJECT_IMPLEMENT(ZnxConstraintScale)

void ZnxConstraintTransfer::ConstructTransferProperties(bool force, const char* offsetName) {
  // The base properties come first; force is passed unchanged to every property built here.
  ZnxConstraint::ConstructProperties(force);
  ConstrainedObject = ConstructReference("Constrained Object", force);
  Source = ConstructReference("Source", force);
  const bool on = true;
  AffectX = ZnxConstructProperty(this, ZnxBoolDT, "AffectX", ZnxDefaultBool(on), force);
  AffectY = ZnxConstructProperty(this, ZnxBoolDT, "AffectY", ZnxDefaultBool(on), force);
  AffectZ = ZnxConstructProperty(this, ZnxBoolDT, "AffectZ", ZnxDefaultBool(on), force);
  const ZnxVector3 zero(0.0, 0.0, 0.0);
  Offset = ZnxConstructProperty(this, ZnxVectorDT, offsetName, {&zero, 14}, force,
                                ZnxPropertyFlags::eAnimatable);
}

int32_t ZnxConstraintTransfer::GetSourceCount() const {
  return Source.IsValid() ? Source.CountSources() : 0;
}

ZnxObject* ZnxConstraintTransfer::GetSource(int32_t index) const {
  return Source.IsValid() ? Source.GetSource(index) : nullptr;
}

void ZnxConstraintTransfer::AddSource(ZnxObject* source, double weight) {
  if (!source) return;
  if (Source.IsValid()) Source.ConnectSource(source);
  // The weight is set after the connection attempt, and also when Source is not valid.
  SetSourceWeight(source, weight);
}

void ZnxConstraintPosition::ConstructProperties(bool force) {
  ConstructTransferProperties(force, "Translation");
}

bool ZnxConstraintPosition::RemoveSource(ZnxObject* source) {
  if (!source) return false;
  if (Source.IsValid()) Source.DisconnectSource(source);
  return true;
}

void ZnxConstraintRotation::ConstructProperties(bool force) {
  ConstructTransferProperties(force, "Rotation");
}

void ZnxConstraintScale::ConstructProperties(bool force) {
  ConstructTransferProperties(force, "Scaling");
}
