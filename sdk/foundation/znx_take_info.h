#pragma once
// What a file says about one animation take, gathered before the scene exists: its names,
// description, time spans and layers. Copies own copies of every layer record.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time_span.h"

struct ZnxTakeLayer {
  ZnxString mName;
  int32_t mId = 0;
};

class ZnxTakeInfo {
 public:
  ZnxTakeInfo() = default;
  ZnxTakeInfo(const ZnxTakeInfo& other);
  ZnxTakeInfo& operator=(const ZnxTakeInfo& other);
  virtual ~ZnxTakeInfo();

  // Appends a layer record owned by the take; its index, or -1 when the array cannot grow.
  int32_t AddLayer(const char* name, int32_t id);
  int32_t GetLayerCount() const { return mLayers.GetCount(); }
  // Null for an index out of range.
  const ZnxTakeLayer* GetLayer(int32_t index) const { return mLayers.GetAt(index); }
  void ClearLayers();

  ZnxString mName;
  ZnxString mImportName;
  ZnxString mDescription;
  // The native writers skip takes that are not selected.
  bool mSelected = true;
  ZnxTimeSpan mLocalTimeSpan;
  ZnxTimeSpan mReferenceTimeSpan;
  // Kept and copied for the readers and the importer, which give them their meaning.
  int64_t mValue64 = 0;
  int32_t mValue32 = 1;
  ZnxArray<ZnxTakeLayer*> mLayers;
  // -1 while no layer is selected.
  int32_t mCurrentLayer = -1;
};
