#pragma once
// The point-cache channels of one wrapped Alembic object: each animated scalar or array
// property (more than one sample, not constant), with what a cache reader needs to size and read
// it. Array properties named "P", "N" and "U" are the positions, normals and UVs, counted at 0 s.

#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_string.h"
#include "sdk/formats/alembic/archive/abc_object.h"

class ZnxAlembicImporter;
struct ZnxAlembicObjectHandle;

enum ZnxAlembicChannelKind : int32_t {
  eZnxAlembicPositions = 0,
  eZnxAlembicNormals = 1,
  eZnxAlembicUVs = 2,
  eZnxAlembicOther = 5,
};

struct ZnxAlembicChannel {
  int32_t mPropertyIndex = -1;
  bool mIsArray = false;
  ZnxString mName;
  // Bytes of one element (the plain type's size times the extent; 0 for strings).
  int32_t mElementSize = 0;
  int32_t mExtent = 0;
  // Positions, normals or UVs at 0 s; 0 for the other kinds.
  int32_t mValueCount = 0;
  bool mIsFloat = false;
  ZnxAlembicChannelKind mKind = eZnxAlembicOther;
};

class ZnxAlembicChannelSet {
 public:
  explicit ZnxAlembicChannelSet(ZnxAlembicImporter* importer) : mImporter(importer) {}

  // Lists the channels of the handle's object.
  void Build(const ZnxAlembicObjectHandle* handle, const Abc::IObject& object);
  // The index of the channel of that name, or -1.
  int32_t FindChannel(const char* name) const;
  // Empty out of range.
  ZnxString GetChannelName(int32_t index) const;
  // The property's sample count; 0 out of range.
  int32_t GetSampleCount(int32_t index) const;
  int32_t GetChannelCount() const { return int32_t(mChannels.size()); }
  // Null out of range.
  const ZnxAlembicChannel* GetChannel(int32_t index) const;
  const ZnxAlembicObjectHandle* GetHandle() const { return mHandle; }

 private:
  ZnxAlembicImporter* mImporter;
  std::vector<ZnxAlembicChannel> mChannels;
  const ZnxAlembicObjectHandle* mHandle = nullptr;
};
