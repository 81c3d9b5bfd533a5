#pragma once
// The user-data element: user-defined channels, each with a name and a data type. The direct
// array holds one entry per channel, an owned element array of the channel's type for bool,
// int32, float and double channels and null for every other type.

#include "sdk/foundation/znx_array.h"
#include "sdk/scene/znx_layer_element.h"

class ZnxLayerElementUserData : public ZnxLayerElementTemplate<ZnxLayerElementArray*> {
 public:
  static ZnxLayerElementUserData* Create(ZnxLayerContainer* owner, const char* name,
                                         int32_t id, const ZnxArray<ZnxDataType>& dataTypes,
                                         const ZnxArray<const char*>& dataNames);
  // A copy of the source's channels and values, owned by the container; the caller names it.
  static ZnxLayerElementUserData* Clone(ZnxLayerContainer* owner,
                                        const ZnxLayerElementUserData* source);

  ~ZnxLayerElementUserData() override;
  bool Clear() override;
  int64_t MemorySize() override;
  bool ContentWriteTo(ZnxObjectContentStream& stream) override;
  bool ContentReadFrom(ZnxObjectContentStream& stream) override;

  int32_t GetId() const { return mId; }
  int32_t GetChannelCount() const { return mDataTypes.GetCount(); }
  ZnxDataType GetChannelDataType(int32_t index) const;
  // Null outside the channels.
  const char* GetChannelName(int32_t index) const;
  // The channel's values; null for channels of other types and outside the channels.
  ZnxLayerElementArray* GetChannelArray(int32_t index);
  // Every channel's values resized to `count` (new values zero).
  void ResizeAllDirectArrays(int32_t count);

 protected:
  ZnxLayerElementUserData(int32_t id, const ZnxArray<ZnxDataType>& dataTypes,
                          const ZnxArray<const char*>& dataNames);
  void AllocateArrays() override;

 private:
  int32_t mId;
  ZnxArray<ZnxDataType> mDataTypes;
  ZnxArray<ZnxString*> mDataNames;
};
