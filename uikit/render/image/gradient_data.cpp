#include "uikit/render/image/gradient_data.h"

#include "uikit/kernel/memory_heap.h"

#include <new>

namespace Calyxa::Render {

GradientData::GradientData(uint8_t kind, uint16_t recordCount, bool linearRgb) : linearRgb_(linearRgb), kind_(kind) {
  SetRecordCount(recordCount);
}

GradientData::~GradientData() { GlobalHeap->Free(records_); }

bool GradientData::SetRecordCount(uint16_t count) {
  if (count == recordCount_) return true;
  GradientRecord* records = nullptr;
  if (count > 0) {
    void* block = GlobalHeap->AllocInHeapOf(this, sizeof(GradientRecord) * count);
    if (!block) return false;
    records = static_cast<GradientRecord*>(block);
    for (uint16_t i = 0; i < count; ++i) new (&records[i]) GradientRecord;
    for (uint16_t i = 0; i < count && i < recordCount_; ++i) records[i] = records_[i];
  }
  GlobalHeap->Free(records_);
  records_ = records;
  recordCount_ = count;
  return true;
}

}  // namespace Calyxa::Render
