/*
 * Builds the properties of the vertex cache deformer and keeps its link to a cache. The cache is a
 * source of the root property. SetCache drops any cache source already there before connecting the
 * new one at position 0, and Copy reuses that path so a copy shares the source's cache instead of
 * duplicating it. ChannelTypeForInterpretation maps a channel's interpretation text to a channel
 * type, and TakeChannelTypeFrom stores that type in "ChannelType".
 */
#include "sdk/scene/znx_vertex_cache_deformer.h"

#include <cctype>
#include <string>

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/shading/znx_cache.h"

ZNX_OBJECT_IMPLEMENT(ZnxVertexCacheDeformer)

namespace {

const char* const kChannelTypes[] = {"Positions", "Normals", "UVs", "UserDefined"};

}  // namespace

void ZnxVertexCacheDeformer::ConstructProperties(bool force) {
  // The base class builds its properties first; the four below are added on top of them.
  ZnxDeformer::ConstructProperties(force);
  const ZnxString empty;
  const ZnxString cacheSet("ZnxCacheExport");
  const bool active = true;
  const int32_t positions = ePositions;
  ChannelName = ZnxConstructProperty(this, ZnxWqStringDT, "ChannelName", {&empty, 18}, force);
  Active = ZnxConstructProperty(this, ZnxBoolDT, "Active", ZnxDefaultBool(active), force);
  CacheSet = ZnxConstructProperty(this, ZnxWqStringDT, "CacheSet", {&cacheSet, 18}, force);
  ChannelType =
      ZnxConstructProperty(this, ZnxEnumDT, "ChannelType", ZnxDefaultEnum(positions), force);
  // The four names give the enum values 0 to 3 the labels Positions, Normals, UVs and UserDefined.
  ZnxAddEnumTexts(ChannelType, kChannelTypes, 4);
}

ZnxStringList ZnxVertexCacheDeformer::GetKindFlags() const {
  ZnxStringList flags;
  flags.Add("Deformer");
  return flags;
}

void ZnxVertexCacheDeformer::SetCache(ZnxCache* cache) {
  if (!cache) return;
  ZnxObjectFilterRef caches = ZnxObjectFilter::OfClass(ZnxCache::ClassId);
  // Every ZnxCache source is disconnected first, so the root property keeps one cache however
  // often this is called.
  GetRootProperty().DisconnectAllSourcesMatching(caches.Get());
  GetRootProperty().ConnectSource(cache, 0);
}

ZnxCache* ZnxVertexCacheDeformer::GetCache() const { return GetSourceObject<ZnxCache>(0); }

ZnxObject& ZnxVertexCacheDeformer::Copy(const ZnxObject& source) {
  if (!HasSameClassAs(&source)) return *this;
  ZnxDeformer::Copy(source);
  // A source without a cache gives null, which SetCache ignores, so this copy keeps its own cache.
  SetCache(static_cast<const ZnxVertexCacheDeformer&>(source).GetCache());
  return *this;
}

int32_t ZnxVertexCacheDeformer::ChannelTypeForInterpretation(const char* interpretation, int32_t current) {
  if (!interpretation) return -1;
  std::string lower = interpretation;
  // Characters are cast to unsigned char before tolower so that bytes above 127 are valid
  // arguments.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool binormal = lower.find("binormal") != std::string::npos;
  const struct {
    const char* word;
    int32_t type;
    bool applies;
  } tests[] = {{"position", 0, true}, {"normal", 1, !binormal}, {"uv", 2, true}, {"tangent", 3, true},
               {"binormal", 4, true}};
  for (const auto& test : tests) {
    if (test.applies && lower.find(test.word) != std::string::npos && test.type != current) return test.type;
  }
  return -1;
}

bool ZnxVertexCacheDeformer::TakeChannelTypeFrom(const char* interpretation) {
  const int32_t type = ChannelTypeForInterpretation(interpretation, ChannelType.Get<int32_t>());
  // Set is called only for a type of 0 or more; -1 returns false without touching the property.
  return type >= 0 && ChannelType.Set(type);
}
