/*
 * Stores a LOD group's switching thresholds and per-level display settings as children named
 * "Level0", "Level1" ... of the Thresholds and DisplayLevels compound properties. Every write goes
 * through WriteLevel, which overwrites an existing level or appends one only at the index equal to
 * the count. The counts are cached in mutable fields and filled on first use by walking the
 * children; Construct and Copy set them back to zero so the next query counts again. The
 * ThresholdsUsedAsPercentage property decides whether the distance setters or the percentage
 * setters may write.
 */
#include "sdk/scene/znx_lod_group.h"

#include <cstdio>

#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxLODGroup)

namespace {

struct LevelName {
  // Builds the child name for an index, e.g. 3 gives "Level3"; 24 chars hold the prefix, any int32
  // value with its sign, and the terminator.
  explicit LevelName(int32_t index) { std::snprintf(mText, sizeof(mText), "Level%d", index); }
  char mText[24];
};

int32_t CountChildren(const ZnxProperty& list) {
  int32_t count = 0;
  for (ZnxProperty child = list.GetChild(); child.IsValid(); child = child.GetNextSibling()) {
    ++count;
  }
  return count;
}

int32_t CachedCount(const ZnxProperty& list, int32_t& count) {
  // An empty list leaves the cache at 0, so it is walked again on every call until a level exists.
  if (count == 0) count = CountChildren(list);
  return count;
}

}  // namespace

void ZnxLODGroup::ConstructProperties(bool force) {
  ZnxNodeAttribute::ConstructProperties(force);
  const bool off = false;
  const double minDistance = -100.0;
  const double maxDistance = 100.0;
  ThresholdsUsedAsPercentage = ZnxConstructProperty(this, ZnxBoolDT, "ThresholdsUsedAsPercentage",
                                                    ZnxDefaultBool(off), force);
  MinMaxDistance =
      ZnxConstructProperty(this, ZnxBoolDT, "MinMaxDistance", ZnxDefaultBool(off), force);
  MinDistance =
      ZnxConstructProperty(this, ZnxNumberDT, "MinDistance", ZnxDefaultDouble(minDistance), force);
  MaxDistance =
      ZnxConstructProperty(this, ZnxNumberDT, "MaxDistance", ZnxDefaultDouble(maxDistance), force);
  WorldSpace = ZnxConstructProperty(this, ZnxBoolDT, "WorldSpace", ZnxDefaultBool(off), force);
  // Both lists start with no children and no default value; levels come from the setters or are
  // created directly under them.
  Thresholds = ZnxConstructProperty(this, ZnxCompoundDT, "Thresholds", {}, force);
  DisplayLevels = ZnxConstructProperty(this, ZnxCompoundDT, "DisplayLevels", {}, force);
}

void ZnxLODGroup::Construct(const ZnxObject* source) {
  ZnxNodeAttribute::Construct(source);
  // Zeroing the counts makes the next query count whatever children the lists hold after the base
  // construction.
  mThresholdCount = 0;
  mDisplayLevelCount = 0;
}

ZnxObject& ZnxLODGroup::Copy(const ZnxObject& source) {
  if (!HasSameClassAs(&source)) return *this;
  // The copy holds the source's levels and no more: levels of its own past the source's
  // count would otherwise survive with their old values.
  Thresholds.DestroyChildren();
  DisplayLevels.DestroyChildren();
  ZnxNodeAttribute::Copy(source);
  // Zeroed after the base copy so that the next query counts the source's levels: a copy that had
  // 3 thresholds and copies a group with 2 then reports 2.
  mThresholdCount = 0;
  mDisplayLevelCount = 0;
  return *this;
}

ZnxStringList ZnxLODGroup::GetKindFlags() const {
  ZnxStringList flags;
  flags.Add("LodGroup");
  return flags;
}

bool ZnxLODGroup::IsPercentageMode() const { return ThresholdsUsedAsPercentage.Get<bool>(); }

bool ZnxLODGroup::WriteLevel(ZnxProperty& list, int32_t& count, int32_t index,
                             const ZnxDataType& type, const void* value, int32_t typeCode) {
  // Counting first lets the append test below see levels that exist but were never counted.
  CachedCount(list, count);
  // An index above the count is refused, so a list never gains a hole: with 3 levels, index 3
  // appends and index 5 fails.
  if (!list.IsValid() || index < 0 || index > count) return false;
  const LevelName name(index);
  ZnxProperty level = list.Find(name.mText);
  // A missing level is created only at the end; a level missing inside the list, e.g. destroyed
  // elsewhere while the cached count still includes it, makes the write fail.
  if (!level.IsValid() && index == count) {
    level = ZnxProperty::CreateUnder(list, type, name.mText, "");
    // The count grows only when the child was actually created.
    if (level.IsValid()) ++count;
  }
  if (!level.IsValid()) return false;
  level.Set(value, typeCode, true);
  return true;
}

int32_t ZnxLODGroup::GetNumThresholds() const { return CachedCount(Thresholds, mThresholdCount); }

bool ZnxLODGroup::AddThreshold(const ZnxDistance& distance) {
  // Checked before the count is taken, so a refused append in percentage mode does no counting.
  if (IsPercentageMode()) return false;
  return SetThreshold(GetNumThresholds(), distance);
}

bool ZnxLODGroup::AddThresholdPercentage(double percentage) {
  return SetThresholdPercentage(GetNumThresholds(), percentage);
}

bool ZnxLODGroup::SetThreshold(int32_t index, const ZnxDistance& distance) {
  if (IsPercentageMode()) return false;
  return WriteLevel(Thresholds, mThresholdCount, index, ZnxDistanceDT, &distance, 22);
}

bool ZnxLODGroup::SetThresholdPercentage(int32_t index, double percentage) {
  if (!IsPercentageMode()) return false;
  // A percentage is a distance in the plain unit.
  const ZnxDistance distance(static_cast<float>(percentage), ZnxSystemUnit(1.0, 1.0));
  return WriteLevel(Thresholds, mThresholdCount, index, ZnxDistanceDT, &distance, 22);
}

ZnxProperty ZnxLODGroup::FindThreshold(int32_t index) const {
  // Valid indices run from 0 to count minus 1; anything else gives an invalid property, which the
  // getters turn into false with the out value untouched.
  if (!Thresholds.IsValid() || index < 0 || index >= GetNumThresholds()) return ZnxProperty();
  return Thresholds.Find(LevelName(index).mText);
}

bool ZnxLODGroup::GetThreshold(int32_t index, ZnxDistance& distance) const {
  ZnxProperty level = FindThreshold(index);
  if (!level.IsValid()) return false;
  distance = level.GetDistance();
  return !IsPercentageMode();
}

bool ZnxLODGroup::GetThresholdPercentage(int32_t index, double& percentage) const {
  ZnxProperty level = FindThreshold(index);
  if (!level.IsValid()) return false;
  // Only the stored number is read, not its unit: a 10 cm threshold read as a percentage gives
  // 10.0.
  percentage = level.GetDistance().Value();
  return IsPercentageMode();
}

int32_t ZnxLODGroup::GetNumDisplayLevels() const {
  return CachedCount(DisplayLevels, mDisplayLevelCount);
}

bool ZnxLODGroup::AddDisplayLevel(int32_t value) {
  return SetDisplayLevel(GetNumDisplayLevels(), value);
}

bool ZnxLODGroup::SetDisplayLevel(int32_t index, int32_t value) {
  return WriteLevel(DisplayLevels, mDisplayLevelCount, index, ZnxEnumDT, &value, 10);
}

bool ZnxLODGroup::GetDisplayLevel(int32_t index, int32_t& value) const {
  if (!DisplayLevels.IsValid() || index < 0 || index > GetNumDisplayLevels()) return false;
  ZnxProperty level = DisplayLevels.Find(LevelName(index).mText);
  // When the list has no child for the index, the result is false and the out value stays as it
  // was.
  if (!level.IsValid()) return false;
  value = level.Get<int32_t>();
  return true;
}

ZnxLODGroup* ZnxNode::GetLodGroupAttribute() const {
  // The result of the lookup is cast without a check.
  return static_cast<ZnxLODGroup*>(
      GetDefaultAttributeOfType(ZnxNodeAttribute::eLODGroup, ZnxLODGroup::ClassId));
}
