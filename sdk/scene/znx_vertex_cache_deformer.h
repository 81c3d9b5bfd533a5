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

  // The channel type a cache channel's interpretation names: lowered, its words are tested in
  // order ("position" 0, "normal" without "binormal" 1, "uv" 2, "tangent" 3, "binormal" 4) and
  // the first that matches with a type other than current gives it; -1 when none does.
  static int32_t ChannelTypeForInterpretation(const char* interpretation, int32_t current);
  // Sets "ChannelType" from the interpretation by that rule; true when it changed.
  bool TakeChannelTypeFrom(const char* interpretation);

  ZnxProperty Active;
  ZnxProperty ChannelName;
  ZnxProperty CacheSet;
  ZnxProperty ChannelType;

 protected:
  ZnxVertexCacheDeformer(ZnxManager* manager, const char* name) : ZnxDeformer(manager, name) {}
};
