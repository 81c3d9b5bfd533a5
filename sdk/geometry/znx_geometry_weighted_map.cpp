/*
 * Holds an owned copy of a weighted mapping between the control points of the object's first
 * source geometry and those of its first destination geometry. Construct and Destruct reset and
 * free that copy, Copy duplicates another map's mapping through SetValues, and the destructor
 * frees it as well.
 */
#include "sdk/geometry/znx_geometry_weighted_map.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_weighted_mapping.h"

ZNX_OBJECT_IMPLEMENT(ZnxGeometryWeightedMap)

ZnxGeometryWeightedMap::~ZnxGeometryWeightedMap() { FreeMapping(); }

void ZnxGeometryWeightedMap::FreeMapping() {
  if (mMapping) ZnxDelete(mMapping);
  mMapping = nullptr;
}

void ZnxGeometryWeightedMap::Construct(const ZnxObject* source) {
  ZnxObject::Construct(source);
  mMapping = nullptr;
}

void ZnxGeometryWeightedMap::Destruct(bool recursive) {
  FreeMapping();
  ZnxObject::Destruct(recursive);
}

ZnxObject& ZnxGeometryWeightedMap::Copy(const ZnxObject& source) {
  if (source.GetClassId() != GetClassId() || &source == this) return *this;
  ZnxObject::Copy(source);
  SetValues(static_cast<const ZnxGeometryWeightedMap&>(source).mMapping);
  return *this;
}

void ZnxGeometryWeightedMap::SetValues(const ZnxWeightedMapping* mapping) {
  // Passing in the mapping already held keeps it, because freeing first would delete the source
  // before it is copied. A null mapping only frees what is held.
  if (mapping == mMapping && mapping) return;
  FreeMapping();
  if (!mapping) return;
  mMapping = ZnxNew<ZnxWeightedMapping>(mapping->GetElementCount(ZnxWeightedMapping::eSource),
                                        mapping->GetElementCount(ZnxWeightedMapping::eDestination));
  mMapping->Assign(*mapping);
}

ZnxGeometry* ZnxGeometryWeightedMap::GetSourceGeometry() const {
  return GetSourceObject<ZnxGeometry>(0);
}

ZnxGeometry* ZnxGeometryWeightedMap::GetDestinationGeometry() const {
  return GetDestinationObject<ZnxGeometry>(0);
}
