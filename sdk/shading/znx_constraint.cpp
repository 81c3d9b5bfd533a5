/*
 * Implements the constraint base: it registers the base and custom classes, builds the three
 * properties every kind starts with, and keeps per-source weights in properties created on the
 * constraint and named after each source's current name. Kinds call ConstructProperties here
 * before building their own properties, build their object links with ConstructReference, and read
 * and write them through SetReference and GetReference, which go through the property's notify
 * requests. No solving happens here; only data is stored.
 */
#include "sdk/shading/znx_constraint.h"

#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxConstraint)
ZNX_OBJECT_IMPLEMENT(ZnxConstraintCustom)

namespace {

// Default of the Weight property, and what GetSourceWeight returns when no per-source weight
// exists, so an unweighted source counts fully.
constexpr double kConstraintFullWeight = 100.0;

}  // namespace

void ZnxConstraint::Construct(const ZnxObject* source) { ZnxObject::Construct(source); }

void ZnxConstraint::ConstructProperties(bool force) {
  // Runs before any property of this class, so Active, Lock and Weight come first in property
  // order, as the test expects for every kind.
  ZnxObject::ConstructProperties(force);
  const bool active = true;
  const bool lock = false;
  const double weight = kConstraintFullWeight;
  Active = ZnxConstructProperty(this, ZnxBoolDT, "Active", ZnxDefaultBool(active), force);
  Lock = ZnxConstructProperty(this, ZnxBoolDT, "Lock", ZnxDefaultBool(lock), force);
  Weight = ZnxConstructProperty(this, ZnxWeightDT, "Weight", ZnxDefaultDouble(weight), force,
                                ZnxPropertyFlags::eAnimatable);
}

ZnxObject* ZnxConstraint::GetSource(int32_t index) const {
  (void)index;
  // The base has no source property, so the index is ignored; kinds with a source property
  // override this.
  return nullptr;
}

ZnxString ZnxConstraint::GetSourceWeightName(const ZnxObject* source) {
  // The name uses the source's name at call time, so after a rename the lookup misses the weight
  // stored under the old name.
  ZnxString name = source ? source->GetNameAsString() : ZnxString();
  name += ".Weight";
  return name;
}

double ZnxConstraint::GetSourceWeight(const ZnxObject* source) const {
  if (!source) return kConstraintFullWeight;
  const ZnxProperty property = FindProperty(GetSourceWeightName(source).Buffer(), true);
  // A source never added, or one renamed since, has no property under its current name and reads
  // the default 100.
  if (!property.IsValid()) return kConstraintFullWeight;
  return property.Get<double>();
}

void ZnxConstraint::SetSourceWeight(ZnxObject* source, double weight) {
  if (!source) return;
  // Repeated calls for one name reuse the existing property, which the test shows by an unchanged
  // property count, so a later weight overwrites the earlier one.
  ZnxProperty property =
      ZnxProperty::Create(this, ZnxNumberDT, GetSourceWeightName(source).Buffer(), "", true);
  if (!property.IsValid()) return;
  property.SetFlag(ZnxPropertyFlags::eAnimatable, true);
  property.Set(&weight, 12, true);
}

ZnxProperty ZnxConstraint::ConstructReference(const char* name, bool force) {
  bool existed = false;
  ZnxProperty property = ZnxProperty::Create(this, ZnxObjectDT, name, "", true, &existed);
  if (!property.IsValid()) return property;
  // Existing connections are kept unless the property is new or the call is forced; they are
  // dropped only when the owner accepts the set request.
  if (force || !existed) {
    if (property.NotifySetRequest()) property.DisconnectAllSources();
  }
  // Set on every call, whether the property was just created or already existed.
  property.SetFlag(ZnxPropertyFlags::eStatic, true);
  return property;
}

bool ZnxConstraint::SetReference(ZnxProperty& property, ZnxObject* object) {
  if (!property.IsValid() || !property.NotifySetRequest()) return false;
  // Sources are dropped before the null check, so a null object or a refused connection leaves the
  // reference empty and returns false.
  property.DisconnectAllSources();
  if (!object || !property.ConnectSource(object)) return false;
  property.SetValueOrigin(0);
  return property.NotifySetDone();
}

ZnxObject* ZnxConstraint::GetReference(const ZnxProperty& property) {
  // A vetoed get reads as null; only the first source is ever returned.
  if (!property.IsValid() || !property.NotifyGetRequest()) return nullptr;
  return property.GetSource(0);
}
