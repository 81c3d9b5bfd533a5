#pragma once
// A mesh's CPU side: its vertex block (positions, normals, texture coordinates and, when
// needed, tangents and blend data), a deformable copy when the mesh is deformed on the CPU,
// its material's display object and the adjacency list used for tessellation.
#include <cstdint>

#include "viewer/display_object.h"
#include "viewer/vertex_format.h"

class VertexCacheDisplayObject;
class ZnxCache;
class ZnxMesh;

class MeshDisplayObject : public SceneDisplayObject {
 public:
  // weldStatic: a block that is not deformed and has a vertex per polygon vertex is welded
  // as it is filled (viewer/vertex_weld.h), for a drawable that only uploads it; the block is
  // then indexed by the welded vertices.
  MeshDisplayObject(ZnxMesh* mesh, ViewerCore* core, bool weldStatic = false);
  ~MeshDisplayObject() override;

  bool Update(const ZnxTime& time) override;
  bool Draw() override;
  bool IsGeometry() const override { return true; }
  bool IsTransparent() const override;

  ZnxMesh* GetMesh() const;
  // The deformable copy when asked for, present and in use; else the vertex block.
  VertexData* GetVertexData(bool preferDeformed) const;
  bool NeedsDeformableCopy() const { return mNeedsDeformableCopy; }
  // Indexed by control point.
  bool IsIndexed() const { return mIndexed; }
  // Indexed by the welded vertices of a block filled per polygon vertex.
  bool IsWelded() const { return mWelded; }
  const int32_t* GetAdjacencyIndices() const { return mAdjacency; }
  int32_t GetAdjacencyCount() const { return mAdjacencyCount; }
  uint32_t GetAdjacencyBytes() const { return static_cast<uint32_t>(mAdjacencyCount) * 4u; }
  void ReleaseAdjacencyIndices();
  void ReleaseVertexData();
  // Nine indices per triangle: its corners, then each edge's pair as the neighbour sees it,
  // naming the block's vertices (the welded ones when welded). False beyond 100000 polygons.
  bool BuildAdjacencyIndices();

  bool HasElementSource(const VertexElement& element) const;
  bool IsElementByControlPoint(const VertexElement& element) const;

 protected:
  bool FillVertices(const VertexFormat& format);

 private:
  // Opens the deformers' caches and gets their display objects; false when one is invalid.
  bool SetUpVertexCaches(ZnxMesh* mesh);
  // Hands the deformable copy to the active caches; faceted shading unless one writes normals.
  bool TargetVertexCaches();

 private:
  SceneDisplayObject* mMaterial = nullptr;
  VertexData* mVertices = nullptr;
  VertexData* mDeformable = nullptr;
  bool mNeedsDeformableCopy = false;
  bool mIndexed = true;
  bool mWeldStatic = false;
  bool mWelded = false;
  int32_t* mAdjacency = nullptr;
  int32_t mAdjacencyCount = 0;
  SceneDisplayObject* mSkin = nullptr;
  // The display objects of the vertex-cache deformers whose caches opened, in index order.
  ZnxArray<VertexCacheDisplayObject*> mCaches;
  bool mHasVertexCaches = false;
};

// Opens the cache for reading at its stored names, else with the names moved into the working
// folder, else into the temporary folder (the names tried last stay set).
bool OpenVertexCacheForRead(ZnxCache* cache);

// One vertex block per control point (indexed) or per polygon vertex, from the mesh's
// polygon-vertex array; nothing for an empty format or mesh.
VertexData* CreateVertexDataFromMesh(const VertexFormat& format, ZnxMesh* mesh, bool indexed);

// Whether a < b with the 1e-5 fuzz of the adjacency list's position matching.
bool FuzzyPositionLess(const float* a, const float* b);
