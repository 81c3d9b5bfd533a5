/*
 * Builds the parent constraint: two object references and nine per-axis switches, then per-parent
 * translation and rotation offsets stored as properties named after the parent's current name.
 * AddSource must run for a parent before its offsets can be written, because it is the only place
 * the offset properties are created; SetOffset and GetOffset only look them up. Offsets go in and
 * out as four-component vectors, but only the first three components are stored.
 */
#include "sdk/shading/znx_constraint_parent.h"

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxConstraintParent)

namespace {

const char* const kParentOffsetTSuffix = ".Offset T";
const char* const kParentOffsetRSuffix = ".Offset R";

// Setter and getter share this name. Building the getter's name from the initial name minus
// the class prefix would lose the offsets of every renamed source.
ZnxString ParentOffsetName(const ZnxObject* source, const char* suffix) {
  ZnxString name = source->GetNameAsString();
  name += suffix;
  return name;
}

}  // namespace

void ZnxConstraintParent::ConstructProperties(bool force) {
  ZnxConstraint::ConstructProperties(force);
  ConstrainedObjectChild = ConstructReference("Constrained object (Child)", force);
  SourceParent = ConstructReference("Source (Parent)", force);
  const bool on = true;
  const bool off = false;
  // One row per switch: the handle to fill, the property name and its default.
  struct Affect {
    ZnxProperty* mHandle;
    const char* mName;
    const bool* mDefault;
  };
  // Translation and rotation are on and scaling is off by default; the row order is the order the
  // properties are created in.
  const Affect affects[] = {
      {&AffectTranslationX, "AffectTranslationX", &on}, {&AffectTranslationY, "AffectTranslationY", &on},
      {&AffectTranslationZ, "AffectTranslationZ", &on}, {&AffectRotationX, "AffectRotationX", &on},
      {&AffectRotationY, "AffectRotationY", &on},       {&AffectRotationZ, "AffectRotationZ", &on},
      {&AffectScalingX, "AffectScalingX", &off},        {&AffectScalingY, "AffectScalingY", &off},
      {&AffectScalingZ, "AffectScalingZ", &off},
  };
  for (const Affect& affect : affects) {
    *affect.mHandle =
        ZnxConstructProperty(this, ZnxBoolDT, affect.mName, ZnxDefaultBool(*affect.mDefault), force);
  }
}

int32_t ZnxConstraintParent::GetSourceCount() const {
  return SourceParent.IsValid() ? SourceParent.CountSources() : 0;
}

ZnxObject* ZnxConstraintParent::GetSource(int32_t index) const {
  return SourceParent.IsValid() ? SourceParent.GetSource(index) : nullptr;
}

void ZnxConstraintParent::AddSource(ZnxObject* source, double weight) {
  if (!source) return;
  if (SourceParent.IsValid()) SourceParent.ConnectSource(source);
  SetSourceWeight(source, weight);
  // Both offset properties are created with the duplicate check, so adding the same parent again
  // under the same name reuses them.
  for (const char* suffix : {kParentOffsetTSuffix, kParentOffsetRSuffix}) {
    ZnxProperty offset = ZnxProperty::Create(this, ZnxTranslationDT,
                                             ParentOffsetName(source, suffix).Buffer(), "", true);
    if (offset.IsValid()) offset.SetFlag(ZnxPropertyFlags::eAnimatable, true);
  }
  // Every add resets both offsets to zero, so re-adding a parent under an unchanged name discards
  // offsets already written for it.
  const ZnxVector4 zero(0.0, 0.0, 0.0, 1.0);
  SetTranslationOffset(source, zero);
  // A virtual call, so an override of SetRotationOffset also runs here during AddSource.
  SetRotationOffset(source, zero);
}

void ZnxConstraintParent::SetOffset(const ZnxObject* source, const char* suffix,
                                    const ZnxVector4& offset) {
  if (!source) return;
  // The property is only looked up, never created: writing an offset for a parent that was never
  // added does nothing.
  ZnxProperty property = FindProperty(ParentOffsetName(source, suffix).Buffer(), true);
  if (!property.IsValid()) return;
  // The fourth component is dropped; for example (1, 2, 3, 5) is stored as (1, 2, 3).
  const ZnxVector3 value(offset[0], offset[1], offset[2]);
  property.Set(&value, 14, true);
}

ZnxVector4 ZnxConstraintParent::GetOffset(const ZnxObject* source, const char* suffix) const {
  // A null source reads as the zero offset with a fourth component of 1.
  if (!source) return ZnxVector4(0.0, 0.0, 0.0, 1.0);
  const ZnxProperty property = FindProperty(ParentOffsetName(source, suffix).Buffer(), true);
  if (!property.IsValid()) return ZnxVector4(0.0, 0.0, 0.0, 1.0);
  ZnxVector3 value;
  property.Get(&value, 14);
  // The fourth component always reads back as 1, whatever was passed to the setter.
  return ZnxVector4(value[0], value[1], value[2], 1.0);
}

void ZnxConstraintParent::SetTranslationOffset(const ZnxObject* source, const ZnxVector4& offset) {
  SetOffset(source, kParentOffsetTSuffix, offset);
}

void ZnxConstraintParent::SetRotationOffset(const ZnxObject* source, const ZnxVector4& offset) {
  SetOffset(source, kParentOffsetRSuffix, offset);
}

ZnxVector4 ZnxConstraintParent::GetTranslationOffset(const ZnxObject* source) const {
  return GetOffset(source, kParentOffsetTSuffix);
}

ZnxVector4 ZnxConstraintParent::GetRotationOffset(const ZnxObject* source) const {
  return GetOffset(source, kParentOffsetRSuffix);
}
