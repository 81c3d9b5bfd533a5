/*
 * Gives each take its own layer records. Assignment copies every field, drops the current layers
 * and rebuilds one fresh record per non-null source layer through AddLayer. As a result, no two
 * takes share a record.
 */
#include "sdk/foundation/znx_take_info.h"

#include "sdk/foundation/znx_alloc.h"

ZnxTakeInfo::ZnxTakeInfo(const ZnxTakeInfo& other) { *this = other; }

ZnxTakeInfo& ZnxTakeInfo::operator=(const ZnxTakeInfo& other) {
  // Without this check, ClearLayers would free the source's records before they are read.
  if (this == &other) return *this;
  mName = other.mName;
  mImportName = other.mImportName;
  mDescription = other.mDescription;
  mSelected = other.mSelected;
  mLocalTimeSpan = other.mLocalTimeSpan;
  mReferenceTimeSpan = other.mReferenceTimeSpan;
  mValue64 = other.mValue64;
  mValue32 = other.mValue32;
  ClearLayers();
  for (const ZnxTakeLayer* layer : other.mLayers) {
    if (layer) AddLayer(layer->mName.CStr(), layer->mId);
  }
  mCurrentLayer = other.mCurrentLayer;
  return *this;
}

ZnxTakeInfo::~ZnxTakeInfo() { ClearLayers(); }

int32_t ZnxTakeInfo::AddLayer(const char* name, int32_t id) {
  ZnxTakeLayer* layer = ZnxNew<ZnxTakeLayer>();
  layer->mName = name;
  layer->mId = id;
  int32_t index = mLayers.Add(layer);
  // If the array cannot take the pointer, the record is freed here, so a -1 result leaves no
  // record behind.
  if (index < 0) ZnxDelete(layer);
  return index;
}

void ZnxTakeInfo::ClearLayers() { mLayers.DeleteAndClear(); }
