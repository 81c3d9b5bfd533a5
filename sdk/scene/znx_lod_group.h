#pragma once
// A level-of-detail group: a node whose children are alternative versions of one model, one of
// which is shown depending on the distance to the camera. The switching thresholds (one fewer
// than the levels, as distances or as percentages) and a display setting per level live as
// "Level0", "Level1" ... children of two compound properties, so that they travel with the
// object's properties through files and copies. A list never has holes: a level is created
// only at its end.

#include <cstdint>

#include "sdk/foundation/znx_distance.h"
#include "sdk/scene/znx_node_attribute.h"

class ZnxLODGroup : public ZnxNodeAttribute {
  ZNX_OBJECT_DECLARE(ZnxLODGroup);

 public:
  int32_t GetAttributeType() const override { return eLODGroup; }
  ZnxStringList GetKindFlags() const override;
  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;

  // Distances work only while "ThresholdsUsedAsPercentage" is false, percentages only while
  // it is true. A write at an index equal to the count appends a level; beyond it, nothing.
  int32_t GetNumThresholds() const;
  bool AddThreshold(const ZnxDistance& distance);
  bool AddThresholdPercentage(double percentage);
  bool SetThreshold(int32_t index, const ZnxDistance& distance);
  bool SetThresholdPercentage(int32_t index, double percentage);
  // An existing level fills the out value in either mode; the result tells whether the mode
  // matched. A missing level leaves it untouched.
  bool GetThreshold(int32_t index, ZnxDistance& distance) const;
  bool GetThresholdPercentage(int32_t index, double& percentage) const;

  int32_t GetNumDisplayLevels() const;
  bool AddDisplayLevel(int32_t value);
  bool SetDisplayLevel(int32_t index, int32_t value);
  bool GetDisplayLevel(int32_t index, int32_t& value) const;

  ZnxProperty ThresholdsUsedAsPercentage;
  ZnxProperty MinMaxDistance;
  ZnxProperty MinDistance;
  ZnxProperty MaxDistance;
  ZnxProperty WorldSpace;
  ZnxProperty Thresholds;
  ZnxProperty DisplayLevels;

 protected:
  ZnxLODGroup(ZnxManager* manager, const char* name) : ZnxNodeAttribute(manager, name) {}

 private:
  bool IsPercentageMode() const;
  bool WriteLevel(ZnxProperty& list, int32_t& count, int32_t index, const ZnxDataType& type,
                  const void* value, int32_t typeCode);
  ZnxProperty FindThreshold(int32_t index) const;

  // 0 until the children are counted; files may bring levels the counts have not seen.
  mutable int32_t mThresholdCount = 0;
  mutable int32_t mDisplayLevelCount = 0;
};
