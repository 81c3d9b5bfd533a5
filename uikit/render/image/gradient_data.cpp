/*
 * Keeps a gradient's stops in a block from the heap that holds the object, and derives a cache
 * hash, an equality test and morphed copies from them. Every change of the block goes through
 * SetRecordCount, which the constructor and MorphTo both call. The morph end is held counted
 * through SetMorphEnd, which the destructor calls with none to release it.
 */
#include "uikit/render/image/gradient_data.h"

#include "uikit/kernel/memory_heap.h"

#include <cstring>
#include <new>

namespace Calyxa::Render {

GradientData::GradientData(uint8_t kind, uint16_t recordCount, bool linearRgb) : linearRgb_(linearRgb), kind_(kind) {
  SetRecordCount(recordCount);
}

GradientData::~GradientData() {
  GlobalHeap->Free(records_);
  SetMorphEnd(nullptr);
}

bool GradientData::SetRecordCount(uint16_t count) {
  if (count == recordCount_) return true;
  GradientRecord* records = nullptr;
  if (count > 0) {
    void* block = GlobalHeap->AllocInHeapOf(this, sizeof(GradientRecord) * count);
    if (!block) return false;
    records = static_cast<GradientRecord*>(block);
    // Records are constructed before the old ones are copied in, so those past the old count start
    // at ratio 0, colour 0. Count 0 frees the block and leaves records_ null.
    for (uint16_t i = 0; i < count; ++i) new (&records[i]) GradientRecord;
    for (uint16_t i = 0; i < count && i < recordCount_; ++i) records[i] = records_[i];
  }
  GlobalHeap->Free(records_);
  records_ = records;
  recordCount_ = count;
  return true;
}

void GradientData::SetMorphEnd(GradientData* end) {
  // The new end is counted up before the old one is released, so setting the same gradient again
  // does not free it in between.
  if (end) end->AddRef();
  if (morphEnd_) morphEnd_->Release();
  morphEnd_ = end;
}

uint32_t GradientData::Hash(float morphRatio) const {
  uint32_t h = kind_;
  for (uint16_t i = 0; i < recordCount_; ++i) {
    const uint32_t c = records_[i].Color;
    h ^= (c >> 16) ^ records_[i].Ratio ^ c;
  }
  if (morphEnd_) {
    uint32_t bits;
    std::memcpy(&bits, &morphRatio, sizeof bits);
    h ^= (bits >> 16) ^ (bits & 0xFFFF);
  }
  return h;
}

bool GradientData::operator==(const GradientData& o) const {
  if (recordCount_ != o.recordCount_ || kind_ != o.kind_ || focalRatio_ != o.focalRatio_ || linearRgb_ != o.linearRgb_) return false;
  for (uint16_t i = 0; i < recordCount_; ++i) {
    if (records_[i].Ratio != o.records_[i].Ratio || records_[i].Color != o.records_[i].Color) return false;
  }
  return true;
}

uint32_t InterpolateColor(uint32_t a, uint32_t b, float t) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int32_t ca = int32_t((a >> shift) & 0xFF), cb = int32_t((b >> shift) & 0xFF);
    // For bytes 0x10 to 0x20 at t = 0.25: 16 * 0.25 + 16 = 20, and adding 0.5 then truncating
    // gives 20, which is 0x14.
    double v = double(float(cb - ca) * t + float(ca)) + 0.5;
    // A ratio outside 0..1 would leave the byte's range.
    v = v < 0 ? 0 : v > 255 ? 255 : v;
    result |= uint32_t(v) << shift;
  }
  return result;
}

bool GradientData::MorphTo(const GradientData& start, const GradientData& end, float x) {
  const uint16_t count = start.recordCount_ < end.recordCount_ ? start.recordCount_ : end.recordCount_;
  if (!SetRecordCount(count)) return false;
  kind_ = start.kind_;
  linearRgb_ = start.linearRgb_;
  for (uint16_t i = 0; i < count; ++i) {
    // Ratios subtract as ints so a falling pair works: 200 to 100 at x = 0.5 gives 150.
    const float ratio = float(int(end.records_[i].Ratio) - int(start.records_[i].Ratio)) * x + float(start.records_[i].Ratio);
    records_[i].Ratio = uint8_t(ratio < 0 ? 0 : ratio > 255 ? 255 : int(ratio));
    records_[i].Color = InterpolateColor(start.records_[i].Color, end.records_[i].Color, x);
  }
  focalRatio_ = (end.focalRatio_ - start.focalRatio_) * x + start.focalRatio_;
  return true;
}

}  // namespace Calyxa::Render
