/*
 * Builds the cache object's properties on top of the base object's: two file-name strings, empty
 * by default, and the format code, unknown by default. The two setters store into these
 * properties. A given status is cleared even when a store is refused, and a null name is stored as
 * an empty string.
 */
#include "sdk/shading/znx_cache.h"

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxCache)

void ZnxCache::ConstructProperties(bool force) {
  ZnxObject::ConstructProperties(force);
  const ZnxString empty;
  const int32_t noFormat = eUnknownFileFormat;
  CacheFileName = ZnxConstructProperty(this, ZnxWqStringDT, "CacheFileName", {&empty, 18}, force);
  CacheAbsoluteFileName =
      ZnxConstructProperty(this, ZnxWqStringDT, "CacheAbsoluteFileName", {&empty, 18}, force);
  CacheFileType =
      ZnxConstructProperty(this, ZnxEnumDT, "CacheFileType", ZnxDefaultEnum(noFormat), force);
}

bool ZnxCache::SetCacheFileFormat(EFileFormat format, ZnxStatus* status) {
  if (status) status->Clear();
  return CacheFileType.Set(int32_t(format));
}

void ZnxCache::SetCacheFileName(const char* relativeName, const char* absoluteName, ZnxStatus* status) {
  CacheFileName.Set(ZnxString(relativeName ? relativeName : ""));
  CacheAbsoluteFileName.Set(ZnxString(absoluteName ? absoluteName : ""));
  if (status) status->Clear();
}
