/*
 * Implements a node attribute that stores one integer category property and links to a ZnxCache
 * through a source connection on its root property instead of a member pointer. SetCache writes
 * the category and then swaps any connected ZnxCache sources for the new one. GetCache reads
 * source 0 back, and Copy replays both through SetCache. ZnxNode::GetCachedEffect looks up such an
 * attribute on a node.
 */
#include "sdk/scene/znx_cached_effect.h"

#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/shading/znx_cache.h"

ZNX_OBJECT_IMPLEMENT(ZnxCachedEffect)

void ZnxCachedEffect::ConstructProperties(bool force) {
  ZnxNodeAttribute::ConstructProperties(force);
  // The category defaults to 3 when the property is constructed.
  const int32_t category = 3;
  Category = ZnxConstructProperty(this, ZnxEnumDT, "Category", ZnxDefaultEnum(category), force);
}

const char* ZnxCachedEffect::GetKindName() const {
  return GetObjectFlag(eSavable) ? "CachedEffect" : "Null";
}

ZnxStringList ZnxCachedEffect::GetKindFlags() const {
  ZnxStringList flags;
  flags.Add(GetObjectFlag(eSavable) ? "Cached_Effect" : "Null");
  return flags;
}

int32_t ZnxCachedEffect::GetCategory() const { return Category.Get<int32_t>(); }

bool ZnxCachedEffect::SetCache(ZnxCache* cache, int32_t category) {
  // The category is written before the null check, so it changes even when no cache is given.
  const bool written = Category.Set(&category, 10, true);
  if (!cache) return written;
  ZnxObjectFilterRef caches = ZnxObjectFilter::OfClass(ZnxCache::ClassId);
  ZnxProperty& root = GetRootProperty();
  // Only sources of class ZnxCache are removed. Other sources on the root property stay connected.
  if (root.CountSourcesMatching(caches.Get()) > 0) root.DisconnectAllSourcesMatching(caches.Get());
  return root.ConnectSource(cache, 0);
}

ZnxCache* ZnxCachedEffect::GetCache() const { return GetSourceObject<ZnxCache>(0); }

ZnxObject& ZnxCachedEffect::Copy(const ZnxObject& source) {
  // A source of another class is ignored and this object is returned unchanged.
  if (!HasSameClassAs(&source)) return *this;
  const ZnxCachedEffect& other = static_cast<const ZnxCachedEffect&>(source);
  ZnxNodeAttribute::Copy(source);
  SetCache(other.GetCache(), other.GetCategory());
  return *this;
}

ZnxCachedEffect* ZnxNode::GetCachedEffect() const {
  return static_cast<ZnxCachedEffect*>(
      GetDefaultAttributeOfType(ZnxNodeAttribute::eCachedEffect, ZnxCachedEffect::ClassId));
}
