#pragma once
// The colour stops of a gradient fill: kind (0 linear, 1 radial, 2 radial with a focal point),
// records of a ratio 0..255 and an 0xAARRGGBB colour, the linear-RGB interpolation flag and the
// focal point. Shapes that use one share it, counted. Ramps and gradient images, hashing and
// morphing belong to the image layer.

#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa {

class MemoryHeap;

namespace Render {

struct GradientRecord {
  uint8_t Ratio = 0;
  uint32_t Color = 0;
};

class GradientData : public RefCountBase {
 public:
  enum Kind : uint8_t { Kind_Linear = 0, Kind_Radial = 1, Kind_Focal = 2 };

  // Records come from the heap that holds the object (check GetRecordCount: memory may be short).
  GradientData(uint8_t kind, uint16_t recordCount, bool linearRgb);

  // Keeps the first records that both sizes hold; false, unchanged, when memory is short.
  bool SetRecordCount(uint16_t count);
  uint16_t GetRecordCount() const { return recordCount_; }
  GradientRecord* GetRecords() { return records_; }
  const GradientRecord* GetRecords() const { return records_; }
  uint8_t GetKind() const { return kind_; }
  bool IsLinearRgb() const { return linearRgb_; }
  float GetFocalRatio() const { return focalRatio_; }
  void SetFocalRatio(float ratio) { focalRatio_ = ratio; }

 protected:
  ~GradientData() override;

 private:
  bool linearRgb_;
  uint8_t kind_;
  uint16_t recordCount_ = 0;
  GradientRecord* records_ = nullptr;
  float focalRatio_ = 0;
};

}  // namespace Render
}  // namespace Calyxa
