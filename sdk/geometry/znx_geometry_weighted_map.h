#pragma once
// Relates the control points of a source geometry (its first geometry source) to those of a
// destination geometry (its first geometry destination) with weights; made when a surface is
// tessellated into a mesh.

#include "sdk/object/znx_object.h"

class ZnxGeometry;
class ZnxWeightedMapping;

class ZnxGeometryWeightedMap : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxGeometryWeightedMap);

 public:
  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void Destruct(bool recursive) override;

  // Keeps a copy of the mapping (null: none); the caller keeps what it passed.
  void SetValues(const ZnxWeightedMapping* mapping);
  ZnxWeightedMapping* GetValues() const { return mMapping; }
  ZnxGeometry* GetSourceGeometry() const;
  ZnxGeometry* GetDestinationGeometry() const;

 protected:
  ZnxGeometryWeightedMap(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
  ~ZnxGeometryWeightedMap() override;

 private:
  void FreeMapping();

  ZnxWeightedMapping* mMapping = nullptr;
};
