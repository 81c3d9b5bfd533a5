/*
 * Builds the single-chain IK constraint's properties after the base ones: four object references,
 * three enums defaulting to 0, and an animatable pole vector (+Y) and twist (0). Pole-vector
 * objects are connected to PoleVectorObject and weighted through the base's per-source weight
 * properties. Because GetSourceCount and GetConstrainedObject are not overridden, the joints and
 * pole-vector objects are never reported as this constraint's sources or constrained object.
 */
#include "sdk/shading/znx_constraint_single_chain_ik.h"

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxConstraintSingleChainIK)

void ZnxConstraintSingleChainIK::ConstructProperties(bool force) {
  ZnxConstraint::ConstructProperties(force);
  FirstJoint = ConstructReference("First Joint", force);
  EndJoint = ConstructReference("End Joint", force);
  Effector = ConstructReference("Effector", force);
  PoleVectorObject = ConstructReference("Pole Vector Object", force);
  const int32_t zero = 0;
  // Stored as given and not interpreted here; the same holds for the two enums that follow.
  SolverType = ZnxConstructProperty(this, ZnxEnumDT, "SolverType", ZnxDefaultEnum(zero), force);
  PoleVectorType =
      ZnxConstructProperty(this, ZnxEnumDT, "PoleVectorType", ZnxDefaultEnum(zero), force);
  EvaluateTSAnim =
      ZnxConstructProperty(this, ZnxEnumDT, "EvaluateTSAnim", ZnxDefaultEnum(zero), force);
  const ZnxVector3 up(0.0, 1.0, 0.0);
  const double twist = 0.0;
  PoleVector = ZnxConstructProperty(this, ZnxVectorDT, "PoleVector", {&up, 14}, force,
                                    ZnxPropertyFlags::eAnimatable);
  Twist = ZnxConstructProperty(this, ZnxNumberDT, "Twist", ZnxDefaultDouble(twist), force,
                               ZnxPropertyFlags::eAnimatable);
}

void ZnxConstraintSingleChainIK::AddPoleVectorObject(ZnxObject* object, double weight) {
  // Same steps as AddSource on the other kinds: a null object is ignored, and the weight is
  // written even when the property is invalid or the connection is refused.
  if (!object) return;
  if (PoleVectorObject.IsValid()) PoleVectorObject.ConnectSource(object);
  SetSourceWeight(object, weight);
}

int32_t ZnxConstraintSingleChainIK::GetPoleVectorObjectCount() const {
  // An invalid property counts as no pole-vector objects.
  return PoleVectorObject.IsValid() ? PoleVectorObject.CountSources() : 0;
}

ZnxObject* ZnxConstraintSingleChainIK::GetPoleVectorObject(int32_t index) const {
  return PoleVectorObject.IsValid() ? PoleVectorObject.GetSource(index) : nullptr;
}
