// The node's properties: their construction in file order, and the accessors that wrap single
// properties or groups of three.

#include <string_view>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_property_page.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_property_construction.h"

namespace {

// Picks which kind of default NodeConstructRow builds from mDefault. kObject gets no default, and
// its sources are disconnected after construction.
enum class Kind { kBool, kInt, kEnum, kDouble, kVector, kObject };

// One node property as NodeConstructRow needs it. The row's index in kRows is also its id offset
// from the first row when ZnxNode::RareProperty resolves by id.
struct PropertyRow {
  // Null for a property the node keeps no handle of (ZnxNode::ERareProperty).
  ZnxProperty ZnxNode::*mMember;
  // Spelled from the macro argument, so a member's field name and its property name always match,
  // except in the hand-written Lcl and Visibility rows.
  const char* mName;
  const ZnxDataType* mDataType;
  Kind mKind;
  // Only the first value is used for bool, int, enum and double rows. A bool is true when that
  // value is nonzero, and int and enum values are truncated to int32_t. Vector rows use all three.
  double mDefault[3];
  // Extra property flags. In these rows only the Lcl vectors and Visibility add kAnimatable.
  uint32_t mExtraFlags;
  // Labels added after construction, with mEnumCount entries; null for rows that are not enums.
  const char* const* mEnumTexts;
  int32_t mEnumCount;
};

// Enum labels in value order: the property's integer value is the index into its list.
const char* const kQuaternionModes[] = {"OFF", "Classic", "Auto", "Slerp", "Squad"};
const char* const kRotationOrders[] = {"Euler XYZ", "Euler XZY", "Euler YZX", "Euler YXZ",
                                       "Euler ZXY", "Euler ZYX", "Spheric XYZ"};
const char* const kInheritTypes[] = {"RrSs", "RSrs", "Rrs"};

constexpr uint32_t kAnimatable = ZnxPropertyFlags::eAnimatable;

// Handle rows have no extra flags and no enum texts. The rare macro stores a null member, which is
// what marks a row as rare.
#define ZNX_ROW(member, dataType, kind, d0, d1, d2) \
  {&ZnxNode::member, #member, dataType, Kind::kind, {d0, d1, d2}, 0, nullptr, 0}
#define ZNX_RARE_ROW(name, dataType, kind, d0, d1, d2) \
  {nullptr, #name, dataType, Kind::kind, {d0, d1, d2}, 0, nullptr, 0}
// The count comes from sizeof, so texts must be a real array here; a pointer would give a wrong
// count.
#define ZNX_ENUM_ROW(member, texts) \
  {&ZnxNode::member, #member, &ZnxEnumDT, Kind::kEnum, {0, 0, 0}, 0, texts, sizeof(texts) / sizeof(texts[0])}

// Row order is the property order of every node. The first row is the base for id arithmetic, and
// each ERareProperty value must equal its row's index. Inserting or moving a row shifts every
// later id, and the static_asserts below catch only some such changes.
constexpr PropertyRow kRows[] = {
    ZNX_ENUM_ROW(QuaternionInterpolate, kQuaternionModes),
    ZNX_ROW(RotationOffset, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(RotationPivot, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(ScalingOffset, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(ScalingPivot, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(TranslationActive, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(TranslationMin, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(TranslationMax, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_RARE_ROW(TranslationMinX, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_RARE_ROW(TranslationMinY, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_RARE_ROW(TranslationMinZ, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_RARE_ROW(TranslationMaxX, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_RARE_ROW(TranslationMaxY, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_RARE_ROW(TranslationMaxZ, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ENUM_ROW(RotationOrder, kRotationOrders),
    ZNX_RARE_ROW(RotationSpaceForLimitOnly, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_RARE_ROW(RotationStiffnessX, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_RARE_ROW(RotationStiffnessY, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_RARE_ROW(RotationStiffnessZ, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(AxisLen, &ZnxNumberDT, kDouble, 10.0, 0, 0),
    ZNX_ROW(PreRotation, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(PostRotation, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(RotationActive, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(RotationMin, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(RotationMax, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_RARE_ROW(RotationMinX, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_RARE_ROW(RotationMinY, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_RARE_ROW(RotationMinZ, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_RARE_ROW(RotationMaxX, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_RARE_ROW(RotationMaxY, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_RARE_ROW(RotationMaxZ, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ENUM_ROW(InheritType, kInheritTypes),
    ZNX_ROW(ScalingActive, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(ScalingMin, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(ScalingMax, &ZnxVectorDT, kVector, 1, 1, 1),
    ZNX_RARE_ROW(ScalingMinX, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_RARE_ROW(ScalingMinY, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_RARE_ROW(ScalingMinZ, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_RARE_ROW(ScalingMaxX, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_RARE_ROW(ScalingMaxY, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_RARE_ROW(ScalingMaxZ, &ZnxBoolDT, kBool, 0, 0, 0),
    ZNX_ROW(GeometricTranslation, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(GeometricRotation, &ZnxVectorDT, kVector, 0, 0, 0),
    ZNX_ROW(GeometricScaling, &ZnxVectorDT, kVector, 1, 1, 1),
    ZNX_RARE_ROW(MinDampRangeX, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_RARE_ROW(MinDampRangeY, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_RARE_ROW(MinDampRangeZ, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_RARE_ROW(MaxDampRangeX, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_RARE_ROW(MaxDampRangeY, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_RARE_ROW(MaxDampRangeZ, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_RARE_ROW(MinDampStrengthX, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_RARE_ROW(MinDampStrengthY, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_RARE_ROW(MinDampStrengthZ, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_RARE_ROW(MaxDampStrengthX, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_RARE_ROW(MaxDampStrengthY, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_RARE_ROW(MaxDampStrengthZ, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_RARE_ROW(PreferedAngleX, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_RARE_ROW(PreferedAngleY, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_RARE_ROW(PreferedAngleZ, &ZnxNumberDT, kDouble, 0, 0, 0),
    ZNX_ROW(LookAtProperty, &ZnxObjectDT, kObject, 0, 0, 0),
    ZNX_ROW(UpVectorProperty, &ZnxObjectDT, kObject, 0, 0, 0),
    ZNX_ROW(Show, &ZnxBoolDT, kBool, 1, 0, 0),
    ZNX_RARE_ROW(NegativePercentShapeSupport, &ZnxBoolDT, kBool, 1, 0, 0),
    ZNX_RARE_ROW(DefaultAttributeIndex, &ZnxIntegerDT, kInt, -1, 0, 0),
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
#undef ZNX_RARE_ROW
#undef ZNX_ENUM_ROW

// Checked against 71 so that adding or removing a row cannot pass unnoticed.
constexpr int32_t kNodeRowCount = static_cast<int32_t>(sizeof(kRows) / sizeof(kRows[0]));
static_assert(kNodeRowCount == 71, "a node has 71 properties");

// True when the row is a property without a handle and has the name.
constexpr bool NodeRowIsRare(ZnxNode::ERareProperty row, std::string_view name) {
  // Runs at compile time for the static_assert below. A row with a member, or a name mismatch,
  // means the enumerator points at the wrong row.
  return kRows[row].mMember == nullptr && name == kRows[row].mName;
}

constexpr int32_t NodeRareRowCount() {
  int32_t count = 0;
  for (const PropertyRow& row : kRows) count += row.mMember == nullptr ? 1 : 0;
  return count;
}

// The count of null-member rows must match the ERareProperty enumerators. Together with the spot
// checks, this ties each rare enumerator to its row.
static_assert(NodeRareRowCount() == 39, "every property without a handle has an enumerator");
static_assert(NodeRowIsRare(ZnxNode::eTranslationMinX, "TranslationMinX") &&
                  NodeRowIsRare(ZnxNode::eTranslationMaxZ, "TranslationMaxZ") &&
                  NodeRowIsRare(ZnxNode::eRotationSpaceForLimitOnly, "RotationSpaceForLimitOnly") &&
                  NodeRowIsRare(ZnxNode::eRotationStiffnessX, "RotationStiffnessX") &&
                  NodeRowIsRare(ZnxNode::eRotationStiffnessZ, "RotationStiffnessZ") &&
                  NodeRowIsRare(ZnxNode::eRotationMinX, "RotationMinX") &&
                  NodeRowIsRare(ZnxNode::eRotationMaxZ, "RotationMaxZ") &&
                  NodeRowIsRare(ZnxNode::eScalingMinX, "ScalingMinX") &&
                  NodeRowIsRare(ZnxNode::eScalingMaxZ, "ScalingMaxZ") &&
                  NodeRowIsRare(ZnxNode::eMinDampRangeX, "MinDampRangeX") &&
                  NodeRowIsRare(ZnxNode::eMaxDampRangeX, "MaxDampRangeX") &&
                  NodeRowIsRare(ZnxNode::eMinDampStrengthX, "MinDampStrengthX") &&
                  NodeRowIsRare(ZnxNode::eMaxDampStrengthX, "MaxDampStrengthX") &&
                  NodeRowIsRare(ZnxNode::ePreferedAngleZ, "PreferedAngleZ") &&
                  NodeRowIsRare(ZnxNode::eNegativePercentShapeSupport,
                                "NegativePercentShapeSupport") &&
                  NodeRowIsRare(ZnxNode::eDefaultAttributeIndex, "DefaultAttributeIndex"),
              "the rare rows sit where ZnxNode::ERareProperty says");

// Builds the default from the row's kind and constructs the property on the node, with force
// passed through, then adds enum texts and clears object references.
ZnxProperty NodeConstructRow(ZnxObject* node, const PropertyRow& row, bool force) {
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
    // The default points at the local vectorValue, so it is valid only during this call.
    case Kind::kVector: value = {&vectorValue, 14}; break;
    case Kind::kObject: break;
  }
  ZnxProperty property =
      ZnxConstructProperty(node, *row.mDataType, row.mName, value, force, row.mExtraFlags);
  if (row.mEnumTexts) ZnxAddEnumTexts(property, row.mEnumTexts, row.mEnumCount);
  // Only when NotifySetRequest agrees is the reference cleared, so the object property starts with
  // no source connected.
  if (row.mKind == Kind::kObject && property.NotifySetRequest()) {
    // A reference starts with no object connected.
    property.DisconnectAllSources();
  }
  return property;
}

// True when the property's definition comes from a page above the object's own (its class
// template or the page it was cloned from).
bool NodeRowIsInherited(const ZnxProperty& property) {
  // Needs a page, a positive id, and a definition found in a page other than the property's own. A
  // property unknown to its page's family counts as not inherited.
  const ZnxPropertyPage* page = property.GetPage();
  const ZnxPropertyPage* where = nullptr;
  return page && property.GetId() > 0 && page->FindInfo(property.GetId(), &where) &&
         where != page;
}

// True when the rows sit at consecutive ids from the first row's, as looking each up by name
// finds them, and constructing this node left its page without anything of its own: then every
// later node of an unchanged template gets the same handles and the same (empty) page.
bool NodeRowsLaidOutFrom(const ZnxObject& node, int32_t first) {
  // Fails for a missing page, a page with local entries, or a non-positive first id. Otherwise
  // every row, rare ones included, must be found by name at first + i. For example, with a first
  // id of 100, TranslationMinX at row 8 must be id 108.
  const ZnxProperty root = node.GetRootProperty();
  const ZnxPropertyPage* page = root.GetPage();
  if (!page || page->GetLocalCount() != 0 || first <= 0) return false;
  for (int32_t i = 0; i < kNodeRowCount; ++i) {
    if (root.ZnxPropertyHandle::Find(kRows[i].mName, true).GetId() != first + i) return false;
  }
  return true;
}

}  // namespace

// Row 0 is always constructed. Its result decides whether this node inherits the rows and whether
// its class template was already found laid out in order. If so, every later handle is made by id
// arithmetic with no lookups, and RareProperty resolves by id. Otherwise rows are constructed,
// skipping rare rows when inherited. Their ids are then checked to be consecutive; success may
// mark the template checked for later nodes, and failure builds the skipped rare rows by name.
void ZnxNode::ConstructProperties(bool force) {
  ZnxObject::ConstructProperties(force);
  ZnxPropertyPage* const page = GetRootProperty().GetPage();
  ZnxPropertyPage* const classPage = page ? page->GetTemplate() : nullptr;
  // A fresh page of a class template that an earlier node checked, and that has not changed
  // since: the rows are where that node found them, and looking them up would change nothing.
  const bool fresh = !force && page && page->GetLocalCount() == 0 && classPage &&
                     !classPage->GetTemplate();
  const bool checked = fresh && classPage->IsLayoutChecked();
  // A node whose page inherits the rows (every node but the one that builds its class
  // template) only needs handles of the properties it keeps: the others are there already, and
  // its construction would only look them up by name.
  bool inherited = false;
  bool byId = false;
  int32_t ids[kNodeRowCount];
  for (int32_t i = 0; i < kNodeRowCount; ++i) {
    const PropertyRow& row = kRows[i];
    ids[i] = -1;
    // Set only once row 0 has passed every test, so ids[0] is positive. Example: ids[0] = 100
    // gives RotationOffset, row 1, the handle (page, 101).
    if (byId) {
      ids[i] = ids[0] + i;
      if (row.mMember) this->*row.mMember = ZnxPropertyHandle(page, ids[i]);
      continue;
    }
    // Rare rows of an inheriting node are skipped and keep id -1. The consecutive check below
    // therefore looks only at rows with members.
    if (!row.mMember && inherited) continue;
    const ZnxProperty property = NodeConstructRow(this, row, force);
    if (property.IsValid()) ids[i] = property.GetId();
    if (row.mMember) this->*row.mMember = property;
    // Row 0 alone decides the mode for all later rows, which is why byId is tested before
    // constructing anything.
    if (i == 0) {
      inherited = !force && NodeRowIsInherited(property);
      byId = inherited && checked && ids[0] > 0;
    }
  }
  if (byId) {
    mRareRowsById = true;
    return;
  }
  // Ids are handed out one by one as a page family first meets a name, so consecutive ids for
  // every row checked here mean the builder of the template gave each skipped row the id
  // between its neighbours too.
  bool consecutive = ids[0] > 0;
  for (int32_t i = 1; i < kNodeRowCount && consecutive; ++i) {
    // The template builder (not inherited) must have every row consecutive. An inheriting node
    // checks only the rows it constructed.
    if (kRows[i].mMember || !inherited) consecutive = ids[i] == ids[0] + i;
  }
  // When false, RareProperty falls back to looking each rare row up by name.
  mRareRowsById = consecutive;
  // The template is marked only from a fresh page whose full layout, rare rows included, was
  // verified by name. Later nodes then take the byId path.
  if (consecutive && inherited && fresh && NodeRowsLaidOutFrom(*this, ids[0])) {
    classPage->SetLayoutChecked();
  }
  // An inheriting node whose ids were not consecutive still has to run the rare rows' construction
  // by name.
  if (consecutive || !inherited) return;
  // An unusual template: what the skipped rows would have done, found by name from now on.
  for (const PropertyRow& row : kRows) {
    if (!row.mMember) NodeConstructRow(this, row, force);
  }
}

ZnxProperty ZnxNode::RareProperty(ERareProperty row) const {
  if (mRareRowsById) {
    // Works because each enumerator equals its row index and row 0 is QuaternionInterpolate. For
    // example, eTranslationMinX is row 8, so it resolves to QuaternionInterpolate's id + 8.
    return ZnxPropertyHandle(QuaternionInterpolate.GetPage(), QuaternionInterpolate.GetId() + row);
  }
  return FindProperty(kRows[row].mName);
}

// ---- accessors -----------------------------------------------------------------------------

void ZnxNode::SetTransformationInheritType(int32_t type) {
  // The transform data is updated first, then the property, so both hold the same inherit type.
  EditTransformData([type](ZnxTransformData& data) { data.SetInheritType(type); });
  InheritType.Set(&type, 17, true);
}

int32_t ZnxNode::GetTransformationInheritType(int32_t& type) const {
  // Starts at 0, so if Get writes nothing, 0 is what the caller sees.
  type = 0;
  InheritType.Get(&type, 17);
  return type;
}

void ZnxNode::SetRotationActive(bool active) {
  EditTransformData([active](ZnxTransformData& data) { data.GetRotationLimits().SetActive(active); });
  // Unlike SetRotationActiveProperty, this also updates the limits in the transform data.
  SetRotationActiveProperty(active);
}

void ZnxNode::SetRotationActiveProperty(bool active) { RotationActive.Set(&active, 9, true); }

bool ZnxNode::GetRotationActive() const {
  bool active = false;
  RotationActive.Get(&active, 9);
  return active;
}

void ZnxNode::SetTriple(ERareProperty x, const ZnxVector4& value) {
  // Writes x, y and z to three rare properties from x onward; w is not stored. This relies on each
  // X, Y, Z triple sitting in consecutive rows of kRows.
  for (int32_t axis = 0; axis < 3; ++axis) {
    RareProperty(static_cast<ERareProperty>(x + axis)).Set(&value[axis], 12, true);
  }
}

ZnxVector4 ZnxNode::GetTriple(ERareProperty x) const {
  ZnxVector4 value;
  for (int32_t axis = 0; axis < 3; ++axis) {
    // Reads the same three consecutive rows; w is not read from any property.
    RareProperty(static_cast<ERareProperty>(x + axis)).Get(&value[axis], 12);
  }
  return value;
}

void ZnxNode::SetRotationStiffness(const ZnxVector4& stiffness) {
  SetTriple(eRotationStiffnessX, stiffness);
}
ZnxVector4 ZnxNode::GetRotationStiffness() const { return GetTriple(eRotationStiffnessX); }
void ZnxNode::SetMinDampRange(const ZnxVector4& range) { SetTriple(eMinDampRangeX, range); }
ZnxVector4 ZnxNode::GetMinDampRange() const { return GetTriple(eMinDampRangeX); }
void ZnxNode::SetMaxDampRange(const ZnxVector4& range) { SetTriple(eMaxDampRangeX, range); }
ZnxVector4 ZnxNode::GetMaxDampRange() const { return GetTriple(eMaxDampRangeX); }
void ZnxNode::SetMinDampStrength(const ZnxVector4& strength) {
  SetTriple(eMinDampStrengthX, strength);
}
ZnxVector4 ZnxNode::GetMinDampStrength() const { return GetTriple(eMinDampStrengthX); }
void ZnxNode::SetMaxDampStrength(const ZnxVector4& strength) {
  SetTriple(eMaxDampStrengthX, strength);
}
ZnxVector4 ZnxNode::GetMaxDampStrength() const { return GetTriple(eMaxDampStrengthX); }
void ZnxNode::SetPreferedAngle(const ZnxVector4& angle) { SetTriple(ePreferedAngleX, angle); }
ZnxVector4 ZnxNode::GetPreferedAngle() const { return GetTriple(ePreferedAngleX); }
