#pragma once
// A cached effect: attaches a point cache (precomputed data) to a node. The cache is not a
// member: it is the source of the root property whose class is ZnxCache.

#include <cstdint>

#include "sdk/scene/znx_node_attribute.h"

class ZnxCache;

class ZnxCachedEffect : public ZnxNodeAttribute {
  ZNX_OBJECT_DECLARE(ZnxCachedEffect);

 public:
  int32_t GetAttributeType() const override { return eCachedEffect; }
  // Older file versions know no cached effect: while the savable flag is off (the writers
  // clear it for them) it names itself a null.
  const char* GetKindName() const override;
  ZnxStringList GetKindFlags() const override;
  ZnxObject& Copy(const ZnxObject& source) override;
  void ConstructProperties(bool force) override;

  int32_t GetCategory() const;
  // Writes the category; a non-null cache then replaces the connected one. The result is
  // that of the write for a null cache, else that of the connection.
  bool SetCache(ZnxCache* cache, int32_t category);
  ZnxCache* GetCache() const;

  ZnxProperty Category;

 protected:
  ZnxCachedEffect(ZnxManager* manager, const char* name) : ZnxNodeAttribute(manager, name) {}
};
