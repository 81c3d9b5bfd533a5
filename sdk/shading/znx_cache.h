#pragma once
// A point cache: names one cache file on disk (PC2, VC cache or Alembic archive). Vertex-cache
// deformers and cached effects hold one as a source of their root property and find it by
// this class. Only the object and its file-name properties live here so far; reading and
// writing the cache files belongs to the point-cache library.

#include "sdk/object/znx_object.h"

class ZnxStatus;

class ZnxCache : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxCache);

 public:
  enum EFileFormat : int32_t { eUnknownFileFormat = 0, ePC2 = 1, eVC = 2, eAlembic = 3 };

  void ConstructProperties(bool force) override;

  // Stores the format code in "CacheFileType"; false when the property refuses it. A given
  // status is cleared.
  bool SetCacheFileFormat(EFileFormat format, ZnxStatus* status = nullptr);
  // Stores the cache file's name as the scene keeps it (usually relative to the scene file)
  // and its absolute name. A given status is cleared.
  void SetCacheFileName(const char* relativeName, const char* absoluteName, ZnxStatus* status = nullptr);

  ZnxProperty CacheFileName;
  ZnxProperty CacheAbsoluteFileName;
  ZnxProperty CacheFileType;

 protected:
  ZnxCache(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
