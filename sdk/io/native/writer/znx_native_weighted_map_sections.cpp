// The "GeometryWeightedMap" sections of both layouts: the source-to-destination relations of
// a map, with no property block.

#include "sdk/geometry/znx_geometry_weighted_map.h"
#include "sdk/geometry/znx_weighted_mapping.h"
#include "sdk/io/native/writer/znx_native_object_collector.h"
#include "sdk/io/native/writer/znx_native_writer_a.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Each source index with relations becomes one "IndexMapping": the index, the relation count, then
// one destination index and weight per relation. Example: source 2 mapped to 5 with 0.25 and to 7
// with 0.75 writes 2, 2, 5, 0.25, 7, 0.75. The result is false only for a null map or a failed
// header; stream errors are left to the caller's section check.
bool WeightedMapWrite(ZnxNativeWriteContext& c, ZnxGeometryWeightedMap* map) {
  const char* kind = map ? map->GetKindName() : nullptr;
  if (!map || !c.WriteObjectHeader(map, "GeometryWeightedMap", kind ? kind : "")) return false;
  ZnxFieldStream* s = c.mStream;
  const ZnxWeightedMapping* mapping = map->GetValues();
  // Without a mapping both counts are 0 and the loop never runs, so mapping is not dereferenced
  // when null.
  const int32_t sources = mapping ? mapping->GetElementCount(ZnxWeightedMapping::eSource) : 0;
  s->BeginBlock();
  s->WriteIntField("Version", 100);
  s->WriteIntField("SourceCount", sources);
  s->WriteIntField("DestinationCount", mapping ? mapping->GetElementCount(ZnxWeightedMapping::eDestination) : 0);
  for (int32_t i = 0; i < sources; ++i) {
    const int32_t count = mapping->GetRelationCount(ZnxWeightedMapping::eSource, i);
    // Sources without relations are left out, so a reader must take the index from the field
    // rather than from its position.
    if (count <= 0) continue;
    s->BeginField("IndexMapping");
    s->WriteInt(i);
    s->WriteInt(count);
    for (int32_t j = 0; j < count; ++j) {
      const ZnxWeightedMapping::Element* element = mapping->GetRelation(ZnxWeightedMapping::eSource, i, j);
      // A missing element still writes a pair, index 0 and weight 0, so the pairs always match the
      // count written above.
      s->WriteInt(element ? element->mIndex : 0);
      s->WriteDouble(element ? element->mWeight : 0.0);
    }
    s->EndField();
  }
  s->EndBlock();
  s->EndField();
  return true;
}

}  // namespace

bool ZnxNativeWriterA::WriteGeometryWeightedMap(ZnxGeometryWeightedMap* map) { return WeightedMapWrite(mContext, map); }

bool ZnxNativeWriterA::WriteGeometryWeightedMaps(ZnxDocument* document) {
  // With the "Model" option off no map is written and the call still reports success.
  if (!document || !mContext.Option("Model", true)) return true;
  for (int32_t i = 0, n = document->GetSourceObjectCount<ZnxGeometryWeightedMap>(); i < n; ++i)
    WriteGeometryWeightedMap(document->GetSourceObject<ZnxGeometryWeightedMap>(i));
  return true;
}

bool ZnxNativeWriterB::WriteGeometryWeightedMap(ZnxGeometryWeightedMap* map) { return WeightedMapWrite(*mCore, map); }

bool ZnxNativeWriterB::WriteGeometryWeightedMaps(ZnxDocument* document) {
  if (!document || !mCore->Option("Model", true)) return true;
  return WriteObjectsOfClass(document, ZnxGeometryWeightedMap::ClassId, [this](ZnxObject* object) {
    return WriteGeometryWeightedMap(static_cast<ZnxGeometryWeightedMap*>(object));
  });
}
