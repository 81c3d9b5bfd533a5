#pragma once
// Changes the form of geometry inside a loaded scene. Objects it makes are created through
// its manager; it keeps no state between calls and owns nothing.

#include <cstdint>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"

class ZnxAnimLayer;
class ZnxBlendShapeChannel;
class ZnxCluster;
class ZnxGeometry;
class ZnxGeometryBase;
class ZnxLayerElement;
class ZnxManager;
class ZnxMesh;
class ZnxNode;
class ZnxNodeAttribute;
class ZnxNurbs;
class ZnxObject;
class ZnxNurbsCurve;
class ZnxNurbsSurface;
class ZnxPatch;
class ZnxScene;
class ZnxShape;
class ZnxSurfaceEvaluator;
class ZnxWeightedMapping;

class ZnxGeometryConverter {
 public:
  explicit ZnxGeometryConverter(ZnxManager* manager) : mManager(manager) {}
  ZnxGeometryConverter(const ZnxGeometryConverter&) = delete;
  ZnxGeometryConverter& operator=(const ZnxGeometryConverter&) = delete;

  ZnxManager* GetManager() const { return mManager; }

  // ---- triangulation -------------------------------------------------------------------------
  // Every node attribute of the scene, in order; false when one of them could not be
  // converted (the others are converted all the same, and nothing is rolled back). With
  // replace, attributes left unconverted that lost their last extra user are destroyed.
  bool TriangulateScene(ZnxScene* scene, bool replace, bool legacy);
  // The triangulated replacement of one attribute, added last and made default on every node
  // that uses it (replace: the old one leaves the nodes and is destroyed). The attribute itself
  // when there was nothing to convert; null on failure (a bad polygon, no control points).
  ZnxNodeAttribute* TriangulateNodeRecursive(ZnxNodeAttribute* attribute, bool replace, bool legacy);
  // A new, unconnected mesh holding the source's triangles: polygons projected onto their best
  // facing plane and triangulated there, so concave outlines come out right.
  ZnxMesh* TriangulateMesh(ZnxMesh* source);
  // The same with one fixed zig-zag pattern per polygon, keeping the edge list in step.
  ZnxMesh* TriangulateMeshLegacy(ZnxMesh* source);
  // The zig-zag pattern of an n-corner polygon: 3·(n − 2) corner positions (3 for n <= 3,
  // then 0 1 2). The array must hold that many; returns the count written.
  static int32_t FillStripTriangleIndices(int32_t* indices, int32_t n);

  // ---- smoothing -----------------------------------------------------------------------------
  // Smoothing by edge (one soft flag per edge) into groups by polygon (a 32-bit mask each) and
  // back, on the i-th layer that holds smoothing; false when the element is missing, has the
  // wrong mapping or is not direct, or when the 32 group bits run out.
  bool ConvertEdgeSmoothingToGroups(ZnxMesh* mesh, int32_t layerIndex);
  bool ConvertGroupSmoothingToEdges(ZnxMesh* mesh, int32_t layerIndex);
  // Soft edges where the normals agree on both sides, from the first layer's normals.
  bool ComputeEdgeSmoothingFromNormals(ZnxMesh* mesh);

  // ---- scene clean-up ------------------------------------------------------------------------
  // Polygons with fewer than three distinct valid corners leave every mesh of the node tree;
  // meshes left empty are destroyed. The list, when given, gets the nodes whose mesh changed.
  void RemoveBadPolygonsFromMeshes(ZnxScene* scene, ZnxArray<ZnxNode*>* nodes = nullptr);
  // When the visible content's centre lies at least the threshold from the origin, a new node
  // "Re-center Root Node" takes the root's children and moves them back to the origin.
  bool RecenterScene(ZnxScene* scene, double threshold);

  // ---- splitting per material ----------------------------------------------------------------
  bool SplitMeshesPerMaterial(ZnxScene* scene, bool replace);
  // One mesh per used material ("<node>_Material<m>"), attached to the mesh's nodes, with its
  // own control points in first-use order, its corner values, skin and blend shapes.
  bool SplitMeshPerMaterial(ZnxMesh* mesh, bool replace);
  static bool CopyLayerElementSetup(ZnxMesh* part, ZnxMesh* source);
  static bool CopyPolygonElementValues(ZnxMesh* part, ZnxMesh* source, int32_t polygon, int32_t corner,
                                       int32_t position, bool reused, bool byPolygon);

  // ---- steps of triangulation: carrying layer elements onto triangles -------------------------
  // Corner lists are local (positions inside the source polygon, three per triangle) or by
  // control point (the control points the triangle corners were given). Offsets are the new
  // mesh's polygon-vertex and polygon positions of the polygon's first triangle.
  static void ResizeLayerElementsForTriangles(ZnxMesh* mesh, int32_t polygonVertexCount, int32_t polygonCount,
                                              bool clear);
  static void ResizeElementForTriangles(ZnxLayerElement* element, int32_t polygonVertexCount,
                                        int32_t polygonCount, bool clear);
  static void TriangulateLayerElements(ZnxMesh* mesh, ZnxMesh* source, int32_t polygon, const int32_t* corners,
                                       int32_t& polygonVertexOffset, int32_t& polygonOffset);
  static void TriangulateLayerElementsByControlPoint(ZnxMesh* mesh, ZnxMesh* source, int32_t polygon,
                                                     const int32_t* corners, int32_t polygonVertexOffset,
                                                     int32_t polygonOffset, int32_t triangles);
  static void RemapElementToTriangles(ZnxLayerElement* destination, ZnxLayerElement* source, int32_t size,
                                      int32_t start, int32_t polygon, const int32_t* corners,
                                      int32_t polygonVertexOffset, int32_t polygonOffset);
  static void RemapElementToTrianglesByControlPoint(ZnxLayerElement* destination, ZnxLayerElement* source,
                                                    int32_t size, int32_t start, int32_t polygon,
                                                    const int32_t* corners, const int32_t* polygonVertices,
                                                    int32_t polygonVertexOffset, int32_t polygonOffset,
                                                    int32_t triangles);
  // The first position in [start, end) holding the control point; -1 when none or start < 0.
  static int32_t FindPolygonVertexOfControlPoint(int32_t controlPoint, int32_t start,
                                                 const int32_t* polygonVertices, int32_t end);
  // A direct material element temporarily indexed by itself, so one index per polygon can be
  // read; false when no material element is direct.
  static bool AddIdentityMaterialIndices(ZnxMesh* source);
  static void RemoveIdentityMaterialIndices(ZnxMesh* source);
  // Per polygon-vertex normals of the mesh's target shapes, carried through direct stand-ins.
  static void CreateTemporaryShapeNormals(ZnxMesh* mesh, ZnxArray<ZnxLayerElement*>& shapeElements,
                                          ZnxArray<ZnxLayerElement*>& temporaryElements,
                                          int32_t polygonVertexCount);
  static void CommitTemporaryShapeNormals(ZnxArray<ZnxLayerElement*>& shapeElements,
                                          ZnxArray<ZnxLayerElement*>& temporaryElements);

  // ---- carrying skins and blend shapes -------------------------------------------------------
  // A weight mapping's source side has one list per source control point, its destination
  // side one per destination control point.
  static void SetControlPointsWeight(ZnxGeometryBase* geometry);
  static void SetNormalsWeight(ZnxGeometryBase* geometry);
  void TransferSkin(ZnxGeometry* source, ZnxGeometry* destination, ZnxWeightedMapping& weights);
  void RemapClusters(const ZnxArray<ZnxCluster*>& clusters, int32_t sourceCount, ZnxArray<ZnxCluster*>& result,
                     int32_t destinationCount, ZnxWeightedMapping& weights);
  static void FillClusterMatrix(const ZnxArray<ZnxCluster*>& clusters, ZnxWeightedMapping& clusterMatrix);
  static void ComputeClusterWeights(int32_t cluster, const ZnxWeightedMapping& clusterMatrix,
                                    const ZnxWeightedMapping& weights, ZnxCluster* result);
  void TransferBlendShapesByEvaluator(ZnxGeometry* source, ZnxMesh* destination, ZnxSurfaceEvaluator& evaluator,
                                      int32_t uCount, int32_t vCount);
  void TransferBlendShapesByMatrix(ZnxGeometry* source, ZnxGeometry* destination, const ZnxWeightedMapping& weights);
  // Every blend shape goes, with its channels and their curve nodes; with cleanUp the curves
  // that nothing else uses go too. Target shapes stay in the manager.
  static void RemoveBlendShapes(ZnxGeometry* geometry, bool cleanUp);
  // points[i] = old points[indices[i]]; indices outside the old points give (0, 0, 0, 1).
  static void GatherControlPoints(ZnxArray<ZnxVector4>& points, const ZnxArray<int32_t>& indices);

  // When the node's geometry is a NURBS surface, a NURBS object made from it takes its place
  // on every node that used it (the surface is destroyed); false when there was nothing to
  // convert or the conversion failed.
  bool ReplaceNurbsSurfaceByNurbs(ZnxNode* node);
  // The scene passes' name for the same conversion.
  bool ConvertNurbsSurfaceToNurbs(ZnxNode* node) { return ReplaceNurbsSurfaceByNurbs(node); }

  // A new NURBS object named like the surface with U and V exchanged (unless the surface
  // flips its normals), the skin and target shapes following the transposed grid, and every
  // weight 1. Null for a null surface.
  ZnxNurbs* MakeNurbsFromNurbsSurface(ZnxNurbsSurface* surface);

  // Carries the blend-shape channel animation of the node's geometry over to the new one and
  // makes the new one the attribute of every node that used the old one, which is destroyed.
  bool ReplaceGeometryWithAnimation(ZnxNode* node, ZnxGeometry* geometry);
  void ReplaceNodeAttribute(ZnxNode* node, ZnxNodeAttribute* attribute);
  static void CopyShapeChannelAnimation(ZnxScene* scene, ZnxGeometry* source, ZnxGeometry* destination);

  // Makes the object a copy of the surface: orders, forms (other than periodic or closed
  // become open), points, knots, steps, flags, then deformers, layers and pivot.
  static void CopyNurbsSurfaceToNurbs(ZnxNurbs* nurbs, ZnxNurbsSurface* surface);
  // The first a·b points seen as a rows of b become b rows of a; nothing happens when the
  // geometry holds fewer points or a count is not positive.
  static void TransposeControlPoints(ZnxGeometryBase* geometry, int32_t a, int32_t b);

  // ---- shared steps of surface conversions ---------------------------------------------------
  // Bezier, B-spline and linear patch directions only (null otherwise): order 4, 4 or 2, a
  // closed direction open, periodic or closed, every weight 1. A Bezier direction whose point
  // count is not 3k + 1 keeps the same knot pattern, cut to the vector's length.
  ZnxNurbs* ConvertPatchToNurbs(ZnxPatch* patch);
  ZnxNurbsSurface* ConvertPatchToNurbsSurface(ZnxPatch* patch);
  static void CopyNurbsToNurbsSurface(ZnxNurbsSurface* surface, ZnxNurbs* nurbs);
  // Deformer clones connected to the target, then the layers and the pivot of the source.
  static void CopyDeformersLayersAndPivot(ZnxGeometry* to, ZnxGeometry* from);
  // A new mesh named "" carrying the geometry's layers and pivot.
  ZnxMesh* CreateMeshLikeGeometry(ZnxGeometry* geometry);
  // Two triangles per cell of an evaluated uCount x vCount grid (row by row), with UVs on the
  // diffuse UV set; closed directions of the evaluator add the cells that join the ends.
  static void BuildGridTriangles(ZnxMesh* mesh, ZnxSurfaceEvaluator& evaluator, int32_t uCount, int32_t vCount,
                                 int32_t winding);
  // Weights of 0 or less become 1 on the control points and normals of every target shape.
  static void FixShapeWeights(ZnxGeometry* geometry);
  // Exchanges x and y of a planar curve's points; always false.
  static bool SwapPlanarCurveXY(ZnxNurbsCurve* curve);
  // B-spline basis: the span holding x (guess + order searched downward), the order
  // functions that may be non-zero there (highest index first), and their products over a
  // surface (position j * uOrder + i: U function of firstU + i times V function of firstV + j).
  // The knot vectors are read with their counts; a span outside them is clamped.
  static int32_t FindKnotSpan(double x, const double* knots, int32_t knotCount, int32_t guess, int32_t order);
  static void ComputeBasisFunctions(double x, int32_t span, const double* knots, int32_t knotCount,
                                    int32_t order, double* basis);
  static void ComputeSurfaceBasis(double u, double v, int32_t uGuess, int32_t vGuess, int32_t uOrder,
                                  int32_t vOrder, const double* uKnots, int32_t uKnotCount, const double* vKnots,
                                  int32_t vKnotCount, double* uBasis, double* vBasis, double* products,
                                  int32_t& firstU, int32_t& firstV);

  // ---- surface conversions and tessellation --------------------------------------------------
  ZnxNurbsSurface* MakeNurbsSurfaceFromNurbs(ZnxNurbs* nurbs);
  ZnxNurbs* MakeFlippedNurbs(ZnxNurbs* nurbs, bool flipUV, bool flipLinks);
  ZnxNurbsSurface* MakeFlippedNurbsSurface(ZnxNurbsSurface* surface, bool flipUV, bool flipLinks);
  // A new mesh of triangles over the evaluated grid, with the source's skin and blend shapes.
  ZnxMesh* TessellateNurbs(ZnxNurbs* nurbs);
  ZnxMesh* TessellatePatch(ZnxPatch* patch);
  // A mesh at k times the surface's steps beside the node's NURBS object or patch, linked to
  // it by a weighted map that carries the deformers.
  bool AddTessellatedMesh(ZnxNode* node, int32_t stepMultiplier);
  // The mesh of a NURBS object, patch or NURBS surface (made through a NURBS object); null for
  // other geometry or a surface that cannot be evaluated.
  ZnxMesh* TessellateSurface(ZnxGeometry* surface);

  // ---- control-point maps between geometries -------------------------------------------------
  // Each fills the caller's matrix (source points x destination points) and is true when it
  // has one line per destination point. With toKnotRange, UVs in 0..1 are spread over the
  // surface's knot range.
  bool FillControlPointWeightMap(ZnxGeometry* source, ZnxGeometry* destination, ZnxWeightedMapping& matrix,
                                 bool toKnotRange);
  bool FillNurbsSurfaceWeightMap(ZnxNurbsSurface* surface, ZnxMesh* mesh, ZnxWeightedMapping& matrix,
                                 bool toKnotRange, bool swapUV);
  bool FillPatchWeightMap(ZnxPatch* patch, ZnxMesh* mesh, ZnxWeightedMapping& matrix, bool toKnotRange);
  // Adds B to the node beside A; with a matrix, links them by a weighted map (and carries the
  // deformers through it with transfer).
  bool AttachGeometryWithWeightMap(ZnxNode* node, ZnxGeometry* a, ZnxGeometry* b, const ZnxWeightedMapping* matrix,
                                   bool transfer);
  bool TransferDeformersByWeightMap(ZnxNode* node, ZnxGeometry* a, ZnxGeometry* b);
  // Every polygon vertex gets its own control point; checked whole before anything changes.
  bool ExpandControlPointsPerPolygonVertex(ZnxMesh* mesh);

  // ---- merging meshes ------------------------------------------------------------------------
  // One new node (no parent) with one mesh in world space joining the nodes' meshes in order:
  // points, polygons, edges, skins joined per link node, the nodes' materials, and each kind
  // of layer element whose sources agree on its mapping. Null for no nodes or a node without
  // a mesh (the new node and mesh then stay in the container).
  ZnxNode* MergeMeshes(const ZnxArray<ZnxNode*>& nodes, const char* name, ZnxObject* container);
  // The node's global transform (infinite time, pivot set 0) times its geometric transform.
  static ZnxAffineMatrix ComputeNodeTransform(ZnxNode* node);
  static void AppendTransformedControlPoints(ZnxNode* node, ZnxMesh* merged, int32_t offset);
  static void AppendPolygons(ZnxMesh* mesh, ZnxMesh* merged, int32_t offset);
  static int32_t AppendEdges(ZnxMesh* mesh, ZnxMesh* merged, int32_t offset);
  static void MergeSkin(ZnxMesh* mesh, ZnxMesh* merged, int32_t offset, ZnxObject* container);
  static void MergeMaterials(const ZnxArray<ZnxNode*>& nodes, ZnxNode* merged);
  static void MergeNormals(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged);
  static void MergeSmoothing(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged);
  static void MergeUVSets(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged);
  static void MergeVertexColors(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged);
  static void MergeTangents(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged);
  static void MergeBinormals(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged);
  static void MergePolygonGroups(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged);
  static void MergeEdgeCrease(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged);
  static void MergeHoles(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged);
  static void MergeVisibility(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged);

  // ---- projection weights --------------------------------------------------------------------
  // Each receiving point follows the giving triangle its normal line crosses first (in polygon
  // order), by barycentric weights; points that cross none borrow from their neighbours.
  bool ComputeProjectionWeights(ZnxMesh* giving, ZnxMesh* receiving, ZnxWeightedMapping& matrix);
  static int32_t IntersectLineTriangle(const ZnxVector4& p, const ZnxVector4& n, const ZnxVector4& a,
                                       const ZnxVector4& b, const ZnxVector4& c, double& t, double& u, double& v);
  static bool GetTriangleWeights(const ZnxVector4& p, const ZnxVector4& n, const ZnxVector4& a, const ZnxVector4& b,
                                 const ZnxVector4& c, double& wa, double& wb, double& wc);

 private:
  // A grid of a x b points (U count a) transposed: cluster index c becomes c / a + b·(c mod a)
  // on the first skin; every target shape transposed as a rows of b.
  static void RemapTransposedSkin(ZnxGeometry* geometry, int32_t a, int32_t b);
  static void TransposeTargetShapes(ZnxGeometry* geometry, int32_t a, int32_t b);
  // The mesh of a NURBS object or patch at the given step factor; the matrix, when given,
  // receives the weight of every control point in every mesh point.
  ZnxMesh* Tessellate(ZnxGeometry* source, int32_t stepMultiplier, bool carryDeformers,
                      ZnxWeightedMapping& matrix);

  // Blend shape b and channel c of the destination, made like the source's when missing.
  ZnxBlendShapeChannel* DestinationChannel(ZnxGeometry* source, ZnxGeometry* destination, int32_t b, int32_t c);

  ZnxManager* mManager;
};
