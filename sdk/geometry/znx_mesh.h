#pragma once
// The polygon mesh: control points joined into polygons of any number of corners, built
// polygon by polygon, with the per-element data of its layers kept in step when polygons go,
// and an optional explicit edge list for the data mapped by edge.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_geometry.h"

class ZnxLayerElement;

class ZnxMesh : public ZnxGeometry {
  ZNX_OBJECT_DECLARE(ZnxMesh);

 public:
  struct PolygonRecord {
    int32_t mStart;
    int32_t mSize;
    int32_t mGroup;
  };

  ZnxObject& Copy(const ZnxObject& source) override;
  void Compact() override;
  void Construct(const ZnxObject* source) override;
  void Destruct(bool recursive) override;
  void ContentClear() override;
  int32_t GetAttributeType() const override { return eMesh; }

  // ---- polygon construction ----
  void BeginPolygon(int32_t material = -1, int32_t texture = -1, int32_t group = -1,
                    bool legacy = true);
  // Indices by texture type; entries 14..30 are read.
  void BeginPolygonWithTextures(int32_t material, const int32_t* textures);
  // Ignored while no polygon is open.
  void AddPolygon(int32_t index, int32_t uvIndex = -1);
  void EndPolygon() {}

  // ---- polygon reading ----
  int32_t GetPolygonCount() const { return mPolygons.GetCount(); }
  int32_t GetPolygonVertexCount() const { return mPolygonVertices.GetCount(); }
  int32_t GetPolygonSize(int32_t polygon) const;
  int32_t GetPolygonGroup(int32_t polygon) const;
  int32_t GetPolygonVertex(int32_t polygon, int32_t corner) const;
  int32_t GetPolygonVertexIndex(int32_t polygon) const;
  int32_t* GetPolygonVertices() const { return const_cast<int32_t*>(mPolygonVertices.GetData()); }
  bool HasOnlyTriangles() const;

  // ---- removal and checks ----
  int32_t RemovePolygon(int32_t polygon);
  bool HasBadPolygons() const;
  int32_t RemoveBadPolygons();

  // ---- subdivision settings ----
  int32_t GetSmoothness() const { return mSmoothness; }
  void SetSmoothness(int32_t value) { mSmoothness = value; }
  int32_t GetPreviewDivisionLevels() const { return mPreviewDivisionLevels; }
  void SetPreviewDivisionLevels(int32_t value) { mPreviewDivisionLevels = value < 0 ? 0 : value; }
  int32_t GetRenderDivisionLevels() const { return mRenderDivisionLevels; }
  void SetRenderDivisionLevels(int32_t value) { mRenderDivisionLevels = value < 0 ? 0 : value; }
  bool GetDisplaySubdivisions() const { return mDisplaySubdivisions; }
  void SetDisplaySubdivisions(bool value) { mDisplaySubdivisions = value; }
  int32_t GetBoundaryRule() const { return mBoundaryRule; }
  void SetBoundaryRule(int32_t value) { mBoundaryRule = value; }
  bool GetPreserveBorders() const { return mPreserveBorders; }
  void SetPreserveBorders(bool value) { mPreserveBorders = value; }
  bool GetPreserveHardEdges() const { return mPreserveHardEdges; }
  void SetPreserveHardEdges(bool value) { mPreserveHardEdges = value; }
  bool GetPropagateEdgeHardness() const { return mPropagateEdgeHardness; }
  void SetPropagateEdgeHardness(bool value) { mPropagateEdgeHardness = value; }

  void Reset();

  // ---- edges ----
  void BuildMeshEdges();
  int32_t GetMeshEdgeCount() const { return mEdges.GetCount(); }
  void SetMeshEdgeCount(int32_t count);
  // Edges 0..limit-1 (limit -1: all); -1 when none joins the two points.
  int32_t FindMeshEdge(int32_t start, int32_t end, bool& reversed, int32_t limit = -1) const;
  int32_t GetCornerEdge(int32_t polygon, int32_t corner) const;
  void GetMeshEdgeEnds(int32_t edge, int32_t& start, int32_t& end) const;
  int32_t AddMeshEdge(int32_t start, int32_t end, bool checkExistence);
  // -1 for bad arguments or no side joining the points, -2 when checked and existing.
  int32_t SetMeshEdge(int32_t edge, int32_t start, int32_t end, bool checkExistence,
                      int32_t limit = -1);
  int32_t AddCornerEdge(int32_t polygon, int32_t corner);
  bool SetCornerEdge(int32_t edge, int32_t polygon, int32_t corner);
  // The list is ascending.
  int32_t RemoveMeshEdges(const ZnxArray<int32_t>& edges);
  int32_t GetPolygonOfEdge(int32_t edge) const;
  int32_t GetMeshEdgeStart(int32_t edge) const { return mEdges.GetAt(edge); }
  void BeginEdgeEndCache();
  void EndEdgeEndCache();
  bool HasEdgeEndCache() const { return mEdgeEndCacheOn; }

  // ---- normals ----
  bool GenerateNormals(bool overwrite = false, bool byControlPoint = false,
                       bool clockwise = false);
  bool AreNormalsCounterClockwise() const;

 protected:
  ZnxMesh(ZnxManager* manager, const char* name) : ZnxGeometry(manager, name) {}
  ~ZnxMesh() override;

 private:
  // Records the per-polygon index of a material or texture element for the newest polygon.
  void RecordPolygonIndex(ZnxLayerElement* element, int32_t value);
  // Polygons that are bad, in order; with stopAtFirst the scan ends at the first polygon bad
  // by a repeated, missing or out-of-range corner.
  bool FindBadPolygons(ZnxArray<int32_t>& list, bool stopAtFirst) const;
  bool IsCornerOnEdge(int32_t pvIndex, int32_t a, int32_t b) const;
  int32_t NextCornerIndex(int32_t polygon, int32_t pvIndex) const;
  // Linear: the polygon whose corner range holds the polygon-vertex index, or -1.
  int32_t PolygonOfCorner(int32_t pvIndex) const;
  void FreeEdgeState();
  // The unordered pair of an edge's control points, in 64 bits: no overflow at any count.
  static uint64_t EdgeKey(int32_t a, int32_t b);
  // Corner vector of the side pair at a corner, (0, 0, 0, 1) for corners naming no point.
  ZnxVector4 CornerVector(int32_t polygon, int32_t corner, bool clockwise) const;

  ZnxArray<PolygonRecord> mPolygons;
  ZnxArray<int32_t> mPolygonVertices;
  ZnxArray<int32_t> mEdges;
  int32_t mSmoothness = 0;
  int32_t mPreviewDivisionLevels = 0;
  int32_t mRenderDivisionLevels = 0;
  bool mDisplaySubdivisions = false;
  int32_t mBoundaryRule = 0;
  bool mPreserveBorders = false;
  bool mPreserveHardEdges = false;
  bool mPropagateEdgeHardness = false;
  bool mEdgeEndCacheOn = false;
  ZnxArray<int32_t> mEdgeEndCache;
};
