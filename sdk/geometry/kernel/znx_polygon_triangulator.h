#pragma once
// Constrained Delaunay triangulation of planar polygons with holes and constraint segments.
// The points go one by one into a Delaunay triangulation that starts as one enclosing
// super-triangle; every loop edge is then forced in, the triangles on the outer side of each
// closed loop are deleted, and the triangles over input points are reported as index
// triples.
//
// Sets of 256 finite points or more go in in a spatial order that depends on the coordinates
// alone (see znx_spatial_order.h), so where Delaunay leaves a choice (four or more points on
// one circle) the same polygon gets the same triangles, in the same order, however its
// corners are numbered (only repeated points keep their index order among themselves).
// Smaller sets keep the order that follows the start index, which fixes their triangles and
// their order as they have always been.

#include <cstdint>

#include "sdk/geometry/kernel/znx_generic_array.h"
#include "sdk/geometry/kernel/znx_generic_tree.h"
#include "sdk/geometry/kernel/znx_geo_point.h"
#include "sdk/geometry/kernel/znx_half_edge_mesh.h"
#include "sdk/geometry/kernel/znx_point_location_grid.h"
#include "sdk/geometry/kernel/znx_pointer_index_map.h"

class ZnxPolygonTriangulator {
 public:
  using Vertex = ZnxHalfEdgeMesh::Vertex;
  using HalfEdge = ZnxHalfEdgeMesh::HalfEdge;
  using Face = ZnxHalfEdgeMesh::Face;

  ZnxPolygonTriangulator();
  ~ZnxPolygonTriangulator();
  ZnxPolygonTriangulator(const ZnxPolygonTriangulator&) = delete;
  ZnxPolygonTriangulator& operator=(const ZnxPolygonTriangulator&) = delete;

  // points: ZnxGeoPoint2 elements. loopIndices, loopLengths, output: int32 elements. A closed
  // loop repeats its first index as its last entry; a two-entry loop is a lone constraint
  // segment. orientation 1 builds and keeps counter-clockwise triangles (outer boundaries
  // counter-clockwise, holes clockwise); 0 the mirror image. Returns true with triangles, or
  // true with none for collinear points; false when the triangulation could not be built or
  // the loops do not fit the points.
  bool Triangulate(const ZnxGenericArray& points, int32_t startIndex, const ZnxGenericArray& loopIndices,
                   const ZnxGenericArray& loopLengths, uint8_t orientation, ZnxGenericArray& output);
  // The same for a planar polygon in 3D (ZnxGeoPoint3 elements), projected onto its plane.
  static bool TriangulatePlanarPolygon(const ZnxGenericArray& points3d, const ZnxGenericArray& loopIndices,
                                       const ZnxGenericArray& loopLengths, ZnxGenericArray& output);

  // 1 when p lies left of a->b, 2 right, 0 on the line; the same answer for both directions
  // of an edge.
  static int Orient2D(const Vertex* p, const Vertex* a, const Vertex* b);
  static bool ArePointsCollinear(const ZnxGenericArray& points);
  // 12: |det| below the tolerance; 11: det below it; else 1.
  static int IncircleClass(const ZnxGeoPoint2& a, const ZnxGeoPoint2& b, const ZnxGeoPoint2& c,
                           const ZnxGeoPoint2& d, double tolerance);

  // Helpers around the last triangulation.
  const ZnxHalfEdgeMesh* Mesh() const { return mMesh.Get(); }
  // The point index of a mesh vertex, -1 when it has none.
  int32_t IndexOf(const Vertex* v) const;
  bool IsLoopEdge(const HalfEdge* h, const ZnxGenericArray& loopIndices, const ZnxGenericArray& loopLengths) const;
  Vertex* SplitEdgeAndConnect(HalfEdge* edge, const ZnxGeoPoint2& point);
  static bool TriangulateFan(const ZnxGenericArray& indices, ZnxGenericArray& output);
  static int32_t TotalLoopLength(const ZnxGenericArray& loopLengths);
  // Position of the first key in [begin, end), else -1.
  static int32_t FindIndex(const ZnxGenericArray& ints, int32_t begin, int32_t end, int32_t key, bool* found);
  bool AllFacesAreTriangles() const;
  int32_t VertexValence(const Vertex* v) const;
  void CollectOutgoingHalfEdges(const Vertex* v, ZnxGenericArray& halfEdges) const;
  void FaceCorners(const Face* face, ZnxGenericArray& vertices) const;
  void FaceCornerArrays(const Face* face, ZnxGenericArray& halfEdges, ZnxGenericArray& points) const;
  bool IsMeshVertex(const Vertex* v) const;
  // Enters every face around the listed vertices that is not in the map yet, with flag 0.
  void RegisterFacesAround(const ZnxGenericArray& vertices, ZnxGenericTree& faceFlags) const;
  bool QuadDiagonalsCross(const HalfEdge* edge) const;

 private:
  static bool PointsCollinear(const ZnxGenericArray& points, ZnxGenericTree& set);
  // PointsCollinear for sets of finite points, without the tree: 1 or 0; -1 when a
  // coordinate is not finite.
  static int FinitePointsCollinear(const ZnxGenericArray& points);
  bool ValidateLoops(int32_t startIndex, const ZnxGenericArray& loopIndices, const ZnxGenericArray& loopLengths) const;
  // A fresh mesh, and the map and table emptied for the current point count.
  void ResetMesh();
  void MapVertex(Vertex* v, int32_t index);
  bool BuildSuperTriangle(const ZnxGenericArray& points);
  bool InsertPoints(const ZnxGenericArray& points, int32_t startIndex);
  bool InsertPointsInSpatialOrder(const ZnxGenericArray& points);
  // Legalises the edges facing a newly inserted vertex; false when a needed flip failed.
  bool LegalizeAround(Vertex* v);
  // The face a straight walk from start reaches that holds p, else null (a degenerate face,
  // the border, or a walk longer than the face count); strictlyInside tells whether p lies
  // off all three of its edges.
  Face* WalkToFace(const Vertex* p, Face* start, bool* strictlyInside) const;
  // The walk from start, else the first face in the mesh's order that holds p.
  Face* LocateFace(const Vertex* p, Face* start) const;
  bool FaceHolds(const Face* f, const Vertex* p) const;
  bool Outside(int orientation) const { return orientation == (mOrientation ? 2 : 1); }
  bool SwapNeeded(const HalfEdge* e) const;
  bool Legalize(HalfEdge* e, const Vertex* v);
  bool ForceConstraints(const ZnxGenericArray& loopIndices, const ZnxGenericArray& loopLengths);
  bool ForceEdge(Vertex* a, Vertex* b);
  bool SegmentsCross(const HalfEdge* edge, const Vertex* a, const Vertex* b) const;
  bool TriangulatePseudoPolygon(HalfEdge* h);
  double IncircleDeterminant(const Vertex* a, const Vertex* b, const Vertex* c, const Vertex* v) const;
  void RemoveOuterTriangles(const ZnxGenericArray& loopIndices, const ZnxGenericArray& loopLengths);
  // Sorts a list of faces by address and drops the repeats.
  static void SortUniqueFaces(ZnxGenericArray& faces);
  bool Report(ZnxGenericArray& output) const;
  Vertex* TableVertex(int32_t index) const { return static_cast<Vertex*>(mVertexTable.PointerAt(index)); }

  int32_t mPointCount;
  uint8_t mOrientation;
  ZnxHalfEdgeMeshHandle mMesh;
  // Vertex address -> point index; the super-triangle's corners are n, n + 1, n + 2.
  ZnxPointerIndexMap mVertexIndex;
  // Point index -> vertex, n + 3 entries.
  ZnxGenericArray mVertexTable;
  // Half-edges of the insertion and edge-forcing steps.
  ZnxGenericArray mScratch;
  // Work stacks of legalisation and pseudo-polygon triangulation, kept between calls.
  ZnxGenericArray mStack;
  // Insertion order of large point sets.
  ZnxGenericArray mOrder;
  // Half-edges already crossed while forcing one edge: a flat table, where a tree took a
  // node (and a cache miss per level) for each.
  ZnxPointerIndexMap mCrossed;
  // Distinct points of the collinearity check; the tree keeps its nodes between calls.
  ZnxGenericTree mPointSet;
  // Start vertices for the walks of large point sets that cannot go in the spatial order
  // (non-finite coordinates).
  ZnxPointLocationGrid mGrid;
};
