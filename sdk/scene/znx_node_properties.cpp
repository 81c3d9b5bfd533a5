// The node's properties: their construction in file order, and the accessors that wrap single
// properties or groups of three.

#include "sdk/foundation/znx_vector3.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_property_construction.h"

namespace {

enum class Kind { kBool, kInt, kEnum, kDouble, kVector, kObject };

struct PropertyRow {
  ZnxProperty ZnxNode::*mMember;
  const char* mName;
  const char* mDataType;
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
  {&ZnxNode::member, #member, "Enum", Kind::kEnum, {0, 0, 0}, 0, texts, sizeof(texts) / sizeof(texts[0])}

const PropertyRow kRows[] = {
    ZNX_ENUM_ROW(QuaternionInterpolate, kQuaternionModes),
    ZNX_ROW(RotationOffset, "Vector", kVector, 0, 0, 0),
    ZNX_ROW(RotationPivot, "Vector", kVector, 0, 0, 0),
    ZNX_ROW(ScalingOffset, "Vector", kVector, 0, 0, 0),
    ZNX_ROW(ScalingPivot, "Vector", kVector, 0, 0, 0),
    ZNX_ROW(TranslationActive, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(TranslationMin, "Vector", kVector, 0, 0, 0),
    ZNX_ROW(TranslationMax, "Vector", kVector, 0, 0, 0),
    ZNX_ROW(TranslationMinX, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(TranslationMinY, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(TranslationMinZ, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(TranslationMaxX, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(TranslationMaxY, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(TranslationMaxZ, "Bool", kBool, 0, 0, 0),
    ZNX_ENUM_ROW(RotationOrder, kRotationOrders),
    ZNX_ROW(RotationSpaceForLimitOnly, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(RotationStiffnessX, "Number", kDouble, 0, 0, 0),
    ZNX_ROW(RotationStiffnessY, "Number", kDouble, 0, 0, 0),
    ZNX_ROW(RotationStiffnessZ, "Number", kDouble, 0, 0, 0),
    ZNX_ROW(AxisLen, "Number", kDouble, 10.0, 0, 0),
    ZNX_ROW(PreRotation, "Vector", kVector, 0, 0, 0),
    ZNX_ROW(PostRotation, "Vector", kVector, 0, 0, 0),
    ZNX_ROW(RotationActive, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(RotationMin, "Vector", kVector, 0, 0, 0),
    ZNX_ROW(RotationMax, "Vector", kVector, 0, 0, 0),
    ZNX_ROW(RotationMinX, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(RotationMinY, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(RotationMinZ, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(RotationMaxX, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(RotationMaxY, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(RotationMaxZ, "Bool", kBool, 0, 0, 0),
    ZNX_ENUM_ROW(InheritType, kInheritTypes),
    ZNX_ROW(ScalingActive, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(ScalingMin, "Vector", kVector, 0, 0, 0),
    ZNX_ROW(ScalingMax, "Vector", kVector, 1, 1, 1),
    ZNX_ROW(ScalingMinX, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(ScalingMinY, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(ScalingMinZ, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(ScalingMaxX, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(ScalingMaxY, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(ScalingMaxZ, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(GeometricTranslation, "Vector", kVector, 0, 0, 0),
    ZNX_ROW(GeometricRotation, "Vector", kVector, 0, 0, 0),
    ZNX_ROW(GeometricScaling, "Vector", kVector, 1, 1, 1),
    ZNX_ROW(MinDampRangeX, "Number", kDouble, 0, 0, 0),
    ZNX_ROW(MinDampRangeY, "Number", kDouble, 0, 0, 0),
    ZNX_ROW(MinDampRangeZ, "Number", kDouble, 0, 0, 0),
    ZNX_ROW(MaxDampRangeX, "Number", kDouble, 0, 0, 0),
    ZNX_ROW(MaxDampRangeY, "Number", kDouble, 0, 0, 0),
    ZNX_ROW(MaxDampRangeZ, "Number", kDouble, 0, 0, 0),
    ZNX_ROW(MinDampStrengthX, "Number", kDouble, 0, 0, 0),
    ZNX_ROW(MinDampStrengthY, "Number", kDouble, 0, 0, 0),
    ZNX_ROW(MinDampStrengthZ, "Number", kDouble, 0, 0, 0),
    ZNX_ROW(MaxDampStrengthX, "Number", kDouble, 0, 0, 0),
    ZNX_ROW(MaxDampStrengthY, "Number", kDouble, 0, 0, 0),
    ZNX_ROW(MaxDampStrengthZ, "Number", kDouble, 0, 0, 0),
    ZNX_ROW(PreferedAngleX, "Number", kDouble, 0, 0, 0),
    ZNX_ROW(PreferedAngleY, "Number", kDouble, 0, 0, 0),
    ZNX_ROW(PreferedAngleZ, "Number", kDouble, 0, 0, 0),
    ZNX_ROW(LookAtProperty, "object", kObject, 0, 0, 0),
    ZNX_ROW(UpVectorProperty, "object", kObject, 0, 0, 0),
    ZNX_ROW(Show, "Bool", kBool, 1, 0, 0),
    ZNX_ROW(NegativePercentShapeSupport, "Bool", kBool, 1, 0, 0),
    ZNX_ROW(DefaultAttributeIndex, "Integer", kInt, -1, 0, 0),
    ZNX_ROW(Freeze, "Bool", kBool, 0, 0, 0),
    ZNX_ROW(LODBox, "Bool", kBool, 0, 0, 0),
    {&ZnxNode::LclTranslation, "Lcl Translation", "Lcl Translation", Kind::kVector, {0, 0, 0},
     kAnimatable, nullptr, 0},
    {&ZnxNode::LclRotation, "Lcl Rotation", "Lcl Rotation", Kind::kVector, {0, 0, 0},
     kAnimatable, nullptr, 0},
    {&ZnxNode::LclScaling, "Lcl Scaling", "Lcl Scaling", Kind::kVector, {1, 1, 1}, kAnimatable,
     nullptr, 0},
    {&ZnxNode::Visibility, "Visibility", "Visibility", Kind::kDouble, {1, 0, 0}, kAnimatable,
     nullptr, 0},
    {&ZnxNode::VisibilityInheritance, "Visibility Inheritance", "Visibility Inheritance",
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
    property = ZnxConstructProperty(this, row.mDataType, row.mName, value, force, row.mExtraFlags);
    if (row.mEnumTexts) ZnxAddEnumTexts(property, row.mEnumTexts, row.mEnumCount);
    if (row.mKind == Kind::kObject && property.NotifySetRequest()) {
      // A reference starts with no object connected.
      property.DisconnectAllSources();
    }
  }
}

// ---- accessors -----------------------------------------------------------------------------

void ZnxNode::SetTransformationInheritType(int32_t type) {
  mTransformData.SetInheritType(type);
  InheritType.Set(&type, 17, true);
}

int32_t ZnxNode::GetTransformationInheritType(int32_t& type) const {
  type = 0;
  InheritType.Get(&type, 17);
  return type;
}

void ZnxNode::SetRotationActive(bool active) {
  mTransformData.GetRotationLimits().SetActive(active);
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
