#pragma once
// A deformer that plays per-vertex data (positions, normals, UVs or user data) back from a
// point cache instead of computing it. It names the cache channel it plays; the cache is the
// source of its root property whose class is ZnxCache.

#include <cstdint>

#include "sdk/shading/znx_deformer.h"

class ZnxCache;

class ZnxVertexCacheDeformer : public ZnxDeformer {
  ZNX_OBJECT_DECLARE(ZnxVertexCacheDeformer);

 public:
  enum EChannelType : int32_t { ePositions = 0, eNormals = 1, eUVs = 2, eUserDefined = 3 };

  ZnxObject& Copy(const ZnxObject& source) override;
  void ConstructProperties(bool force) override;
  ZnxStringList GetKindFlags() const override;
  int32_t GetDeformerType() const override { return eVertexCache; }

  // Replaces the connected cache; a null cache changes nothing.
  void SetCache(ZnxCache* cache);
  ZnxCache* GetCache() const;

  ZnxProperty Active;
  ZnxProperty ChannelName;
  ZnxProperty CacheSet;
  ZnxProperty ChannelType;

 protected:
  ZnxVertexCacheDeformer(ZnxManager* manager, const char* name) : ZnxDeformer(manager, name) {}
};
