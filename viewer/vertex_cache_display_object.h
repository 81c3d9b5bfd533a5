#pragma once
// A vertex-cache deformer's display object: each update, the cached values of one channel for
// the time replace one element (positions, normals, texture coordinates, tangents or
// binormals) of the mesh's deformable vertex copy.
#include <cstdint>

#include "viewer/display_object.h"
#include "viewer/vertex_format.h"

class MeshDisplayObject;
class VertexData;
class ZnxVertexCacheDeformer;

class VertexCacheDisplayObject : public SceneDisplayObject {
 public:
  VertexCacheDisplayObject(ZnxVertexCacheDeformer* deformer, ViewerCore* core);
  ~VertexCacheDisplayObject() override;

  bool Update(const ZnxTime& time) override;
  bool Draw() override { return true; }

  // The mesh display object hands over its deformable copy.
  void SetTarget(VertexData* target) { mTarget = target; }
  const VertexElement& GetTargetElement() const { return mElement; }
  int32_t GetChannelIndex() const { return mChannel; }
  bool IsByControlPoint() const { return mByControlPoint; }
  // For each triangle corner, the polygon vertex its value comes from (data not by control point).
  const int32_t* GetCornerTable() const { return mCorners; }
  int32_t GetCornerCount() const { return mCornerCount; }

 private:
  void BuildCornerTable();

  MeshDisplayObject* mMesh = nullptr;
  VertexData* mTarget = nullptr;
  VertexElement mElement{kSemanticPosition, 0, 3};
  int32_t* mCorners = nullptr;
  int32_t mCornerCount = 0;
  int32_t mCornerCapacity = 0;
  int32_t mChannel = -1;
  bool mByControlPoint = true;
};
