/*
 * Implements the marker attribute, whose extra properties depend on its type. TypeProperties maps
 * a type to a table of property names and data types: one entry for optical markers, four for IK
 * effectors, none otherwise. SetType uses the tables to destroy the properties of the current type
 * and create those of the new one, then records the type. The value accessors go through
 * GetTypeValue and SetTypeValue, which act only when the recorded type matches and the property is
 * found. Copy and Reset leave properties that are already present in place instead of recreating
 * them.
 */
#include "sdk/scene/znx_marker.h"

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxMarker)

namespace {

// Listed in ELook order, so a look's enum value is its index here.
const char* const kLooks[] = {"Cube", "Hard Cross", "Light Cross", "Sphere", "Capsule",
                              "Box",  "Bone",       "Circle",      "Square", "Stick"};

const char kOcclusion[] = "Occlusion";
const char kIKReachTranslation[] = "IK Reach Translation";
const char kIKReachRotation[] = "IK Reach Rotation";
const char kIKPull[] = "IK Pull";
const char kIKPullHips[] = "IK Pull Hips";

// Pairs the name of a type property with the data type it is created with.
struct TypeProperty {
  const char* mName;
  const ZnxDataType* mType;
};

const TypeProperty kOpticalProperties[] = {{kOcclusion, &ZnxOcclusionDT}};
const TypeProperty kIKProperties[] = {{kIKReachTranslation, &ZnxIKReachTranslationDT},
                                      {kIKReachRotation, &ZnxIKReachRotationDT},
                                      {kIKPull, &ZnxNumberDT},
                                      {kIKPullHips, &ZnxNumberDT}};

// The properties a marker type carries; none for standard markers and FK effectors.
int32_t TypeProperties(int32_t type, const TypeProperty** list) {
  // The returned count is the length of the table stored through list, which the callers loop
  // over.
  if (type == ZnxMarker::eOptical) {
    *list = kOpticalProperties;
    return 1;
  }
  if (type == ZnxMarker::eEffectorIK) {
    *list = kIKProperties;
    return 4;
  }
  *list = nullptr;
  return 0;
}

}  // namespace

void ZnxMarker::ConstructProperties(bool force) {
  ZnxNodeAttribute::ConstructProperties(force);
  const int32_t cube = eCube;
  const bool drawLink = true;
  const double size = 100.0;
  const bool showLabel = false;
  const ZnxVector3 pivot(0.0, 0.0, 0.0);
  Look = ZnxConstructProperty(this, ZnxEnumDT, "Look", ZnxDefaultEnum(cube), force);
  // The count comes from the array itself, 10 here, so it follows the table.
  ZnxAddEnumTexts(Look, kLooks, static_cast<int32_t>(sizeof(kLooks) / sizeof(kLooks[0])));
  DrawLink = ZnxConstructProperty(this, ZnxBoolDT, "DrawLink", ZnxDefaultBool(drawLink), force);
  Size = ZnxConstructProperty(this, ZnxNumberDT, "Size", ZnxDefaultDouble(size), force);
  ShowLabel =
      ZnxConstructProperty(this, ZnxBoolDT, "ShowLabel", ZnxDefaultBool(showLabel), force);
  IKPivot = ZnxConstructProperty(this, ZnxVectorDT, "IKPivot", {&pivot, 14}, force);
}

const char* ZnxMarker::GetKindName() const {
  switch (mType) {
    case eOptical: return "OpticalMarker";
    case eEffectorFK: return "FKEffector";
    case eEffectorIK: return "IKEffector";
    default: return "Marker";
  }
}

ZnxStringList ZnxMarker::GetKindFlags() const {
  ZnxStringList flags;
  flags.Add("Marker");
  return flags;
}

ZnxObject& ZnxMarker::Copy(const ZnxObject& source) {
  // An object of another class leaves the marker unchanged.
  if (!HasSameClassAs(&source)) return *this;
  ZnxNodeAttribute::Copy(source);
  // Through SetType, so that the properties of the copy's former type go; those of the new
  // type came with the values.
  SetType(static_cast<const ZnxMarker&>(source).mType);
  return *this;
}

void ZnxMarker::SetType(EType type) {
  // An unchanged type returns at once, so a destroyed property of that type is not re-created.
  if (type == mType) return;
  const TypeProperty* list = nullptr;
  // The current type's properties go first, looked up by name; any that are already missing are
  // skipped.
  for (int32_t i = 0, n = TypeProperties(mType, &list); i < n; ++i) {
    ZnxProperty property = FindProperty(list[i].mName);
    if (property.IsValid()) property.Destroy();
  }
  for (int32_t i = 0, n = TypeProperties(type, &list); i < n; ++i) {
    bool existed = false;
    // When a property of that name already exists, as after a copy or a reset, it keeps its value
    // and flags.
    ZnxProperty property = ZnxProperty::Create(this, *list[i].mType, list[i].mName, "", true,
                                               &existed);
    if (!property.IsValid() || existed) continue;
    // Only newly created properties are made animatable and set to 0.
    property.SetFlag(ZnxPropertyFlags::eAnimatable, true);
    const double zero = 0.0;
    property.Set(&zero, 12, false);
  }
  // The type is recorded last, so the destroying loop above still used the old one.
  mType = type;
}

void ZnxMarker::Reset() {
  // The colour default is overridden with red after the class defaults are restored.
  RestoreClassDefaults();
  const ZnxVector3 red(1.0, 0.0, 0.0);
  Color.Set(&red, 14, true);
  // Assigned directly instead of through SetType, so no type property is destroyed or created.
  mType = eStandard;
}

ZnxColor ZnxMarker::GetColor() const {
  ZnxVector3 rgb(0.0, 0.0, 0.0);
  Color.Get(&rgb, 14);
  // Alpha is not stored: the colour reads back with alpha 1.0, whatever alpha SetColor was given.
  return ZnxColor(rgb, 1.0);
}

void ZnxMarker::SetColor(const ZnxColor& color) {
  // Only the first three channels are kept.
  const ZnxVector3 rgb(color[0], color[1], color[2]);
  Color.Set(&rgb, 14, true);
}

double ZnxMarker::GetTypeValue(EType type, const char* name) const {
  double value = 0.0;
  if (mType != type) return value;
  ZnxProperty property = FindProperty(name);
  // A matching type with the property missing also gives 0.0.
  if (property.IsValid()) property.Get(&value, 12);
  return value;
}

void ZnxMarker::SetTypeValue(EType type, const char* name, double value) {
  if (mType != type) return;
  ZnxProperty property = FindProperty(name);
  // Without the property there is nothing to write to.
  if (property.IsValid()) property.Set(&value, 12, true);
}

double ZnxMarker::GetOcclusion() const { return GetTypeValue(eOptical, kOcclusion); }
void ZnxMarker::SetOcclusion(double value) { SetTypeValue(eOptical, kOcclusion, value); }
double ZnxMarker::GetIKReachTranslation() const {
  return GetTypeValue(eEffectorIK, kIKReachTranslation);
}
void ZnxMarker::SetIKReachTranslation(double value) {
  SetTypeValue(eEffectorIK, kIKReachTranslation, value);
}
double ZnxMarker::GetIKReachRotation() const {
  return GetTypeValue(eEffectorIK, kIKReachRotation);
}
void ZnxMarker::SetIKReachRotation(double value) {
  SetTypeValue(eEffectorIK, kIKReachRotation, value);
}
double ZnxMarker::GetIKPull() const { return GetTypeValue(eEffectorIK, kIKPull); }
void ZnxMarker::SetIKPull(double value) { SetTypeValue(eEffectorIK, kIKPull, value); }
double ZnxMarker::GetIKPullHips() const { return GetTypeValue(eEffectorIK, kIKPullHips); }
void ZnxMarker::SetIKPullHips(double value) { SetTypeValue(eEffectorIK, kIKPullHips, value); }

ZnxProperty ZnxMarker::GetOcclusionProperty() const { return FindProperty(kOcclusion); }
ZnxProperty ZnxMarker::GetIKReachTranslationProperty() const {
  return FindProperty(kIKReachTranslation);
}
ZnxProperty ZnxMarker::GetIKReachRotationProperty() const {
  return FindProperty(kIKReachRotation);
}
ZnxProperty ZnxMarker::GetIKPullProperty() const { return FindProperty(kIKPull); }
ZnxProperty ZnxMarker::GetIKPullHipsProperty() const { return FindProperty(kIKPullHips); }

ZnxMarker* ZnxNode::GetMarker() const {
  // The result of the lookup is cast without a check.
  return static_cast<ZnxMarker*>(
      GetDefaultAttributeOfType(ZnxNodeAttribute::eMarker, ZnxMarker::ClassId));
}
