#pragma once
// The polygon mesh: control points joined into polygons of any number of corners, built
// polygon by polygon, with the per-element data of its layers kept in step when polygons go,
// and an optional explicit edge list for the data mapped by edge.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_pair_key_map.h"

class ZnxLayerElement;
class ZnxLayerElementSmoothing;
class ZnxPointPairIndex;
class ZnxLayerElementTexture;
class ZnxLayerElementUV;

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
  // Adds `polygons` polygons with `corners` corners in all in one step, for a reader that knows
  // its counts: hands out the new records and corners to be filled (contents unset). The mesh
  // is left as the same polygons begun one by one with BeginPolygon would leave it (a first
  // layer, -1 in its polygon-mapped material and diffuse-texture indices). False, with nothing
  // changed, when the arrays cannot grow that far.
  bool AppendPolygons(int32_t polygons, int32_t corners, PolygonRecord** records, int32_t** vertices);

  // ---- polygon reading ----
  int32_t GetPolygonCount() const { return mPolygons.GetCount(); }
  int32_t GetPolygonVertexCount() const { return mPolygonVertices.GetCount(); }
  int32_t GetPolygonSize(int32_t polygon) const;
  int32_t GetPolygonGroup(int32_t polygon) const;
  // Nothing for a polygon outside the mesh.
  void SetPolygonGroup(int32_t polygon, int32_t group);
  int32_t GetPolygonVertex(int32_t polygon, int32_t corner) const;
  int32_t GetPolygonVertexIndex(int32_t polygon) const;
  int32_t* GetPolygonVertices() const { return const_cast<int32_t*>(mPolygonVertices.GetData()); }
  bool HasOnlyTriangles() const;

  // ---- source topology: what a triangulated mesh was made from (empty otherwise) ----
  void SetSourceTopology(const ZnxArray<PolygonRecord>& polygons, const ZnxArray<int32_t>& polygonVertices,
                         int32_t controlPointCount);
  // This mesh's own polygon table, as a triangulation records it on its result.
  const ZnxArray<PolygonRecord>& GetPolygonRecords() const { return mPolygons; }
  const ZnxArray<PolygonRecord>& GetSourcePolygons() const { return mSourcePolygons; }
  const ZnxArray<int32_t>& GetSourcePolygonVertices() const { return mSourcePolygonVertices; }
  int32_t GetSourceControlPointCount() const { return mSourceControlPointCount; }
  // Empties the polygon table and the polygon-vertex array, freeing their storage; the
  // layer elements are left as they are.
  void ClearPolygonArrays();

  // ---- removal and checks ----
  int32_t RemovePolygon(int32_t polygon);
  // Removes the listed polygons (ascending; repeats and bad entries skipped) in one pass,
  // with their corners, the values of every element mapped to them and the edges that have
  // no other side.
  void RemovePolygons(const ZnxArray<int32_t>& ascending);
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
  // The whole edge list, one starting polygon-vertex position per edge, taken as given.
  const ZnxArray<int32_t>& GetMeshEdgeStarts() const { return mEdges; }
  void SetMeshEdgeStarts(const ZnxArray<int32_t>& starts) { mEdges = starts; }
  void BeginEdgeEndCache();
  void EndEdgeEndCache();
  bool HasEdgeEndCache() const { return mEdgeEndCacheOn; }

  // Edge lookup tables: between begin and end a corner's edge costs the corners of one
  // control point instead of a scan of the edges. The polygons must not change meanwhile.
  void BeginCornerEdgeLookup();
  void EndCornerEdgeLookup();
  bool HasCornerEdgeLookup() const { return mLookupOn; }
  // Values and offsets: edge e's polygons are values[offsets[e] .. offsets[e + 1]).
  struct AdjacencyTable {
    ZnxArray<int32_t> mValues;
    ZnxArray<int32_t> mOffsets;
  };
  void ComputeEdgeAdjacency(AdjacencyTable& edgeToPolygons, AdjacencyTable& polygonToEdges);

  // ---- per-element set-up and single-value access (layer 0 unless said) ----
  // The direct-array position of a corner's value in the element; false for corners outside
  // the polygons, mappings that are not per point, corner or polygon, and indices outside
  // the index array.
  bool GetCornerElementIndex(const ZnxLayerElement* element, int32_t polygon, int32_t corner,
                             int32_t& index) const;
  void InitMaterialIndices(int32_t mapping);
  void InitTextureIndices(int32_t mapping, int32_t textureType);
  void InitTextureIndices(ZnxLayerElementTexture* element, int32_t mapping);
  void InitTextureUV(int32_t count, int32_t textureType = 14);
  void InitTextureUVIndices(int32_t mapping, int32_t textureType = 14);
  void AddTextureUV(const ZnxVector2& uv, int32_t textureType = 14);
  int32_t GetTextureUVCount(int32_t textureType = 14) const;
  int32_t GetUVLayerCount() const;
  ZnxArray<int32_t> GetUVTextureTypes(int32_t layerIndex) const;
  bool GetTextureUV(ZnxLayerElementArrayTemplate<ZnxVector2>** uvs, int32_t textureType = 14) const;
  bool GetMaterialIndices(ZnxLayerElementArrayTemplate<int32_t>** indices) const;
  bool GetTextureIndices(ZnxLayerElementArrayTemplate<int32_t>** indices,
                         int32_t textureType) const;
  int32_t GetTextureUVIndex(int32_t polygon, int32_t corner, int32_t textureType = 14) const;
  void SetTextureUVIndex(int32_t polygon, int32_t corner, int32_t uvIndex,
                         int32_t textureType = 14);

  // Per corner, from the first element of the kind (normals) or of that name (UVs).
  bool GetCornerNormal(int32_t polygon, int32_t corner, ZnxVector4& normal) const;
  bool GetCornerNormals(ZnxArray<ZnxVector4>& normals) const;
  bool GetCornerUV(int32_t polygon, int32_t corner, const char* uvSetName, ZnxVector2& uv,
                   bool& unmapped) const;
  // Unmapped corners read (0, 0) and have their polygon-vertex index listed.
  bool GetCornerUVs(const char* uvSetName, ZnxArray<ZnxVector2>& uvs,
                    ZnxArray<int32_t>* unmapped = nullptr) const;

  // Creases and holes, on the first layer that holds the kind; direct values only.
  double GetEdgeCrease(int32_t edge) const;
  double GetVertexCrease(int32_t point) const;
  bool GetPolygonHole(int32_t polygon) const;
  bool GetEdgeCreaseArray(ZnxLayerElementArrayTemplate<double>** values) const;
  bool GetVertexCreaseArray(ZnxLayerElementArrayTemplate<double>** values) const;
  bool GetHoleArray(ZnxLayerElementArrayTemplate<bool>** values) const;
  bool SetEdgeCrease(int32_t edge, double value);
  bool SetVertexCrease(int32_t point, double value);
  bool SetPolygonHole(int32_t polygon, bool value);
  // The caller gives at least as many values as the element holds.
  bool SetEdgeCreaseArray(const double* values);
  bool SetVertexCreaseArray(const double* values);
  bool SetHoleArray(const bool* values);

  // ---- normals ----
  bool GenerateNormals(bool overwrite = false, bool byControlPoint = false,
                       bool clockwise = false);
  bool AreNormalsCounterClockwise() const;
  // Averages the normals of corners whose normals agree in the reference mesh of the same
  // topology.
  bool AverageSharedNormals(const ZnxMesh* reference);

  // ---- tangents and binormals, one per corner ----
  bool GenerateTangents(ZnxLayerElementUV* uvs, int32_t layerIndex, bool overwrite = false);
  bool GenerateTangents(const char* uvSetName, bool overwrite = false);
  bool GenerateTangents(int32_t layerIndex = 0, bool overwrite = false);
  bool GenerateTangentsForAllUVSets(bool overwrite = false);

  // ---- splitting and welding control points ----
  bool SplitPoints(int32_t textureType = 14);
  bool FindDuplicatePoints(ZnxArray<int32_t>& duplicates) const;
  void MergePoints(const ZnxArray<int32_t>& duplicates);
  static ZnxMesh* CreateTestMesh(ZnxManager* manager);
  int32_t GetSmoothingIndexCount() const;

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
  // Indexes every edge (with a starting point) under its two points, the first edge of a pair
  // winning.
  void IndexEdgesByPoints(ZnxPointPairIndex& edgeOfPair) const;
  // Sets marked[j] for every corner j that a smooth edge of the element (mapped by edge) makes
  // take its control point's average normal.
  void MarkEdgeSmoothCorners(ZnxLayerElementSmoothing* smoothing,
                             const ZnxPointPairIndex& edgeOfPair, ZnxArray<uint8_t>& marked) const;

  ZnxArray<PolygonRecord> mPolygons;
  ZnxArray<int32_t> mPolygonVertices;
  ZnxArray<int32_t> mEdges;
  ZnxArray<PolygonRecord> mSourcePolygons;
  ZnxArray<int32_t> mSourcePolygonVertices;
  int32_t mSourceControlPointCount = 0;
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

  // Edge lookup state.
  struct Incidence {
    int32_t mPolygon;
    int32_t mCorner;
  };
  bool mLookupOn = false;
  ZnxArray<int32_t> mIncidenceCounts;
  ZnxArray<int32_t> mIncidenceOffsets;
  ZnxArray<Incidence> mIncidence;
  // The ordered (start, end) pairs of the edges, in place of one end-point set per point.
  ZnxPairKeyMap mEdgeEnds;
  ZnxArray<int32_t> mCornerEdges;

  // The new-edge walk: a new edge's starting corner goes to `edges`, or its running number to
  // its corner in `cornerEdges`.
  void RunEdgeWalk(ZnxArray<int32_t>* edges, ZnxArray<int32_t>* cornerEdges) const;
  void FreeLookupState();
  static uint64_t OrderedKey(int32_t a, int32_t b) {
    return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
  }
};
