#pragma once
// The colour stops of a gradient fill: kind (0 linear, 1 radial, 2 radial with a focal point),
// records of a ratio 0..255 and an 0xAARRGGBB colour, the linear-light interpolation flag, the
// focal point and, for a morphing shape, the gradient it morphs to. Shapes that use one share
// it, counted. Gradient images cache by its hash and equality.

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
  // The gradient a morphing shape goes to (counted), or none.
  GradientData* GetMorphEnd() const { return morphEnd_; }
  void SetMorphEnd(GradientData* end);

  // The cache key of the gradient drawn at a morph ratio (the ratio counts only when morphing).
  uint32_t Hash(float morphRatio) const;
  // Kind, flag, focal ratio and records; the morph end is not compared.
  bool operator==(const GradientData& o) const;
  bool operator!=(const GradientData& o) const { return !(*this == o); }
  // This (a scratch gradient) becomes start morphed towards end at ratio x. Gradients from files
  // may differ in record count: the smaller count is used. False when memory is short.
  bool MorphTo(const GradientData& start, const GradientData& end, float x);

 protected:
  ~GradientData() override;

 private:
  bool linearRgb_;
  uint8_t kind_;
  uint16_t recordCount_ = 0;
  GradientRecord* records_ = nullptr;
  float focalRatio_ = 0;
  GradientData* morphEnd_ = nullptr;
};

// Per byte of two 0xAARRGGBB colours: trunc(float(b - a) * t + a + 0.5).
uint32_t InterpolateColor(uint32_t a, uint32_t b, float t);

}  // namespace Render
}  // namespace Calyxa
