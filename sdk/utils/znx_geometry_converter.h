#pragma once
// Changes the form of geometry inside a loaded scene. Objects it makes are created through
// its manager; it keeps no state between calls and owns nothing.

#include <cstdint>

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
class ZnxNurbsSurface;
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

 private:
  // Blend shape b and channel c of the destination, made like the source's when missing.
  ZnxBlendShapeChannel* DestinationChannel(ZnxGeometry* source, ZnxGeometry* destination, int32_t b, int32_t c);

  ZnxManager* mManager;
};
