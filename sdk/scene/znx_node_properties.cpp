// The node's properties: their construction in file order, and the accessors that wrap single
// properties or groups of three.

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_property_construction.h"

namespace {

enum class Kind { kBool, kInt, kEnum, kDouble, kVector, kObject };

struct PropertyRow {
  ZnxProperty ZnxNode::*mMember;
  const char* mName;
  const ZnxDataType* mDataType;
  Kind mKind;
  double mDefault[3];
  uint32_t mExtraFlags;
  const char* const* mEnumTexts;
  int32_t mEnumCount;
};

const char* const kQuaternionModes[] = {"OFF", "Classic", "Auto", "Slerp", "Squad"};
const char* const kRotationOrders[] = {"Euler XYZ", "Euler XZY", "Euler YZX", "Euler YXZ",
                                       "Euler ZXY", "Euler ZYX", "Spheric XYZ"};
const char* const kInheritTypes[] = {"RrSs", "RSrs", "Rrs"};

constexpr uint32_t kAnimatable = ZnxPropertyFlags::eAnimatable;

#define ZNX_ROW(member, dataType, kind, d0, d1, d2) \
  {&ZnxNode::member, #member, dataType, Kind::kind, {d0, d1, d2}, 0, nullptr, 0}
#define ZNX_ENUM_ROW(member, texts) \
  {&ZnxNode::member, #member, &ZnxEnumDT, Kind::kEnum, {0, 0, 0}, 0, texts, sizeof(texts) / sizeof(texts[0])}

const PropertyRow kRows[] = {
    ZNX_ENUM_ROW(QuaternionInterpolate, kQuaternionModes),
    ZNX_ROW(RotationOffset, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(RotationPivot, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(ScalingOffset, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(ScalingPivot, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(TranslationActive, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(TranslationMin, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(TranslationMax, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(TranslationMinX, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(TranslationMinY, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(TranslationMinZ, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(TranslationMaxX, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(TranslationMaxY, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(TranslationMaxZ, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ENUM_ROW(RotationOrder, kRotationOrders),
    ZNX_ROW(RotationSpaceForLimitOnly, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(RotationStiffnessX, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(RotationStiffnessY, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(RotationStiffnessZ, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(AxisLen, &ZnxNumberDT, kDouble, 10.0, 0, 0),
    ZNX_ROW(PreRotation, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(PostRotation, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(RotationActive, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(RotationMin, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(RotationMax, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(RotationMinX, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(RotationMinY, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(RotationMinZ, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(RotationMaxX, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(RotationMaxY, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(RotationMaxZ, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ENUM_ROW(InheritType, kInheritTypes),
    ZNX_ROW(ScalingActive, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(ScalingMin, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(ScalingMax, &ZnxVectorDT, kVector, 1, 1, 1),
    ZNX_ROW(ScalingMinX, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(ScalingMinY, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(ScalingMinZ, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(ScalingMaxX, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(ScalingMaxY, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(ScalingMaxZ, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(GeometricTranslation, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(GeometricRotation, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(GeometricScaling, &ZnxVectorDT, kVector, 1, 1, 1),
    ZNX_ROW(MinDampRangeX, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(MinDampRangeY, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(MinDampRangeZ, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(MaxDampRangeX, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(MaxDampRangeY, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(MaxDampRangeZ, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(MinDampStrengthX, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(MinDampStrengthY, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(MinDampStrengthZ, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(MaxDampStrengthX, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(MaxDampStrengthY, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(MaxDampStrengthZ, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(PreferedAngleX, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(PreferedAngleY, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(PreferedAngleZ, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(LookAtProperty, &ZnxObjectDT, kObject, 0, 0, 0),
    ZNX_ROW(UpVectorProperty, &ZnxObjectDT, kObject, 0, 0, 0),
    ZNX_ROW(Show, &ZnxBoolDT, kBool, 1, 0, 0),
    ZNX_ROW(NegativePercentShapeSupport, &ZnxBoolDT, kBool, 1, 0, 0),
    ZNX_ROW(DefaultAttributeIndex, &ZnxIntegerDT, kInt, -1, 0, 0),
    ZNX_ROW(Freeze, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(LODBox, &ZnxBoolDT, kBool, 0, 0, 0),
    {&ZnxNode::LclTranslation, "Lcl Translation", &ZnxLclTranslationDT, Kind::kVector, {0, 0, 0},
     kAnimatable, nullptr, 0},
    {&ZnxNode::LclRotation, "Lcl Rotation", &ZnxLclRotationDT, Kind::kVector, {0, 0, 0},
     kAnimatable, nullptr, 0},
    {&ZnxNode::LclScaling, "Lcl Scaling", &ZnxLclScalingDT, Kind::kVector, {1, 1, 1}, kAnimatable,
     nullptr, 0},
    {&ZnxNode::Visibility, "Visibility", &ZnxVisibilityDT, Kind::kDouble, {1, 0, 0}, kAnimatable,
     nullptr, 0},
    {&ZnxNode::VisibilityInheritance, "Visibility Inheritance", &ZnxVisibilityInheritanceDT,
     Kind::kBool, {1, 0, 0}, 0, nullptr, 0},
};

#undef ZNX_ROW
#undef ZNX_ENUM_ROW

static_assert(sizeof(kRows) / sizeof(kRows[0]) == 71, "a node has 71 properties");

}  // namespace

void ZnxNode::ConstructProperties(bool force) {
  ZnxObject::ConstructProperties(force);
  for (const PropertyRow& row : kRows) {
    const bool boolValue = row.mDefault[0] != 0.0;
    const int32_t intValue = static_cast<int32_t>(row.mDefault[0]);
    const double doubleValue = row.mDefault[0];
    const ZnxVector3 vectorValue(row.mDefault[0], row.mDefault[1], row.mDefault[2]);
    ZnxPropertyDefault value;
    switch (row.mKind) {
      case Kind::kBool: value = ZnxDefaultBool(boolValue); break;
      case Kind::kInt: value = ZnxDefaultInt(intValue); break;
      case Kind::kEnum: value = ZnxDefaultEnum(intValue); break;
      case Kind::kDouble: value = ZnxDefaultDouble(doubleValue); break;
      case Kind::kVector: value = {&vectorValue, 14}; break;
      case Kind::kObject: break;
    }
    ZnxProperty& property = this->*row.mMember;
    property = ZnxConstructProperty(this, *row.mDataType, row.mName, value, force, row.mExtraFlags);
    if (row.mEnumTexts) ZnxAddEnumTexts(property, row.mEnumTexts, row.mEnumCount);
    if (row.mKind == Kind::kObject && property.NotifySetRequest()) {
      // A reference starts with no object connected.
      property.DisconnectAllSources();
    }
  }
}

// ---- accessors -----------------------------------------------------------------------------

void ZnxNode::SetTransformationInheritType(int32_t type) {
  EditTransformData([type](ZnxTransformData& data) { data.SetInheritType(type); });
  InheritType.Set(&type, 17, true);
}

int32_t ZnxNode::GetTransformationInheritType(int32_t& type) const {
  type = 0;
  InheritType.Get(&type, 17);
  return type;
}

void ZnxNode::SetRotationActive(bool active) {
  EditTransformData([active](ZnxTransformData& data) { data.GetRotationLimits().SetActive(active); });
  SetRotationActiveProperty(active);
}

void ZnxNode::SetRotationActiveProperty(bool active) { RotationActive.Set(&active, 9, true); }

bool ZnxNode::GetRotationActive() const {
  bool active = false;
  RotationActive.Get(&active, 9);
  return active;
}

void ZnxNode::SetTriple(ZnxProperty& x, ZnxProperty& y, ZnxProperty& z, const ZnxVector4& value) {
  x.Set(&value[0], 12, true);
  y.Set(&value[1], 12, true);
  z.Set(&value[2], 12, true);
}

ZnxVector4 ZnxNode::GetTriple(const ZnxProperty& x, const ZnxProperty& y,
                              const ZnxProperty& z) const {
  ZnxVector4 value;
  x.Get(&value[0], 12);
  y.Get(&value[1], 12);
  z.Get(&value[2], 12);
  return value;
}

void ZnxNode::SetRotationStiffness(const ZnxVector4& stiffness) {
  SetTriple(RotationStiffnessX, RotationStiffnessY, RotationStiffnessZ, stiffness);
}
ZnxVector4 ZnxNode::GetRotationStiffness() const {
  return GetTriple(RotationStiffnessX, RotationStiffnessY, RotationStiffnessZ);
}
void ZnxNode::SetMinDampRange(const ZnxVector4& range) {
  SetTriple(MinDampRangeX, MinDampRangeY, MinDampRangeZ, range);
}
ZnxVector4 ZnxNode::GetMinDampRange() const {
  return GetTriple(MinDampRangeX, MinDampRangeY, MinDampRangeZ);
}
void ZnxNode::SetMaxDampRange(const ZnxVector4& range) {
  SetTriple(MaxDampRangeX, MaxDampRangeY, MaxDampRangeZ, range);
}
ZnxVector4 ZnxNode::GetMaxDampRange() const {
  return GetTriple(MaxDampRangeX, MaxDampRangeY, MaxDampRangeZ);
}
void ZnxNode::SetMinDampStrength(const ZnxVector4& strength) {
  SetTriple(MinDampStrengthX, MinDampStrengthY, MinDampStrengthZ, strength);
}
ZnxVector4 ZnxNode::GetMinDampStrength() const {
  return GetTriple(MinDampStrengthX, MinDampStrengthY, MinDampStrengthZ);
}
void ZnxNode::SetMaxDampStrength(const ZnxVector4& strength) {
  SetTriple(MaxDampStrengthX, MaxDampStrengthY, MaxDampStrengthZ, strength);
}
ZnxVector4 ZnxNode::GetMaxDampStrength() const {
  return GetTriple(MaxDampStrengthX, MaxDampStrengthY, MaxDampStrengthZ);
}
void ZnxNode::SetPreferedAngle(const ZnxVector4& angle) {
  SetTriple(PreferedAngleX, PreferedAngleY, PreferedAngleZ, angle);
}
ZnxVector4 ZnxNode::GetPreferedAngle() const {
  return GetTriple(PreferedAngleX, PreferedAngleY, PreferedAngleZ);
}
