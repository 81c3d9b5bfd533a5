#pragma once
// What the cache object's files share: its open state and the status helpers.

#include <cstdint>
#include <string>

#include "sdk/shading/znx_cache.h"

class ZnxStatus;

struct ZnxCache::OpenState {
  int32_t mode = 0;  // EOpenFlag
  float* frame = nullptr;
  int32_t frameLength = 0;
  bool beginWrite = false;
  VcCacheFile* vc = nullptr;
  Pc2CacheFile* pc2 = nullptr;
  ZnxCacheAlembicSource* alembic = nullptr;
};

// Code 1 with the message.
void ZnxCacheReport(ZnxStatus* status, const char* message);
void ZnxCacheClear(ZnxStatus* status);
// The text with backslashes turned to slashes.
std::string ZnxCacheSlashes(const ZnxString& text);
