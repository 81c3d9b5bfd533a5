// Weight matrices between the control points of a source geometry and those of a geometry
// derived from it, the weighted maps that keep such a matrix in the scene, and the unsharing
// of a mesh's control points per polygon vertex.

#include <cmath>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_bit_array.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_geometry_weighted_map.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/geometry/znx_weighted_mapping.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/utils/znx_geometry_converter.h"

namespace {

// The normal element of the first layer that holds one.
ZnxLayerElementNormal* PointMapsFirstNormals(ZnxGeometryBase* geometry) {
  // The layer is looked up without creating one, so a null geometry or one lacking normals yields
  // null and callers must check.
  ZnxLayer* layer = geometry ? geometry->GetLayer(0, ZnxLayerElement::eNormal, false) : nullptr;
  return layer ? layer->GetNormals() : nullptr;
}

// Replaces the geometry's control points with the result of GatherControlPoints on `indices`; the
// new point count is whatever count that call leaves in the array. The points are copied out first
// so the geometry can be re-initialised to that count before they are written back.
void PointMapsGather(ZnxGeometryBase* geometry, const ZnxArray<int32_t>& indices) {
  ZnxArray<ZnxVector4> points;
  points.Resize(geometry->GetControlPointsCount());
  for (int32_t i = 0; i < points.GetCount(); ++i) points[i] = geometry->GetControlPoints()[i];
  ZnxGeometryConverter::GatherControlPoints(points, indices);
  geometry->InitControlPoints(points.GetCount());
  for (int32_t i = 0; i < points.GetCount(); ++i) geometry->GetControlPoints()[i] = points[i];
}

}  // namespace

// ---- surfaces at a mesh's UVs -----------------------------------------------------------------

bool ZnxGeometryConverter::FillNurbsSurfaceWeightMap(ZnxNurbsSurface* surface, ZnxMesh* mesh,
                                                     ZnxWeightedMapping& matrix, bool toKnotRange, bool swapUV) {
  // Builds weights from surface control points (source index column + nU * row) to mesh control
  // points (destination) by evaluating the surface basis at each mesh point's UV. A mesh point is
  // evaluated once, at the first corner that names it through a UV index not used before, so a
  // point split across a seam takes its first UV. Entries are added to `matrix` as it stands; true
  // means its destination element count equals the mesh's point count.
  if (!surface || !mesh || surface->GetControlPointsCount() == 0 || mesh->GetControlPointsCount() == 0) return false;
  ZnxLayerElementArrayTemplate<ZnxVector2>* uvArray = nullptr;
  // Without a UV array on the mesh there is nothing to evaluate.
  if (!mesh->GetTextureUV(&uvArray) || !uvArray) return false;
  const int32_t nU = surface->GetUCount(), nV = surface->GetVCount();
  const int32_t pU = surface->GetUOrder(), pV = surface->GetVOrder();
  const int32_t kU = surface->GetUKnotCount(), kV = surface->GetVKnotCount();
  const double* knotsU = surface->GetUKnotVector();
  const double* knotsV = surface->GetVKnotVector();
  // A grid the surface does not hold, or orders its knots cannot carry, weigh nothing.
  constexpr int32_t kMaxOrder = 32;
  // kMaxOrder bounds the fixed basis arrays below. Knot counts must reach the orders so the range
  // reads stay inside the vectors. The grid size is multiplied in 64 bits so nU * nV cannot
  // overflow before it is compared with the point count.
  if (nU <= 0 || nV <= 0 || pU <= 0 || pV <= 0 || pU > kMaxOrder || pV > kMaxOrder || kU < pU || kV < pV || !knotsU || !knotsV || static_cast<int64_t>(nU) * nV > surface->GetControlPointsCount()) {
    return false;
  }
  // The usable parameter range runs from knot p - 1 to knot k - p: for order 4 and 8 knots that is
  // knots[3] to knots[4].
  const double loU = knotsU[pU - 1], hiU = knotsU[kU - pU];
  const double loV = knotsV[pV - 1], hiV = knotsV[kV - pV];
  const int32_t uvCount = uvArray->GetCount();
  // At least one bit is asked for; with no UVs every index fails the range test anyway.
  ZnxBitArray seenUVs(uvCount > 0 ? uvCount : 1);
  ZnxBitArray seenPoints(mesh->GetControlPointsCount());
  const bool openU = surface->GetUType() == ZnxNurbsGrid::eOpen;
  const bool openV = surface->GetVType() == ZnxNurbsGrid::eOpen;
  double uBasis[kMaxOrder], vBasis[kMaxOrder];
  ZnxArray<double> products;
  products.Resize(pU * pV);
  // Spans start at -1 and are set after each evaluation from the returned first column and row,
  // then handed to the next ComputeSurfaceBasis call.
  int32_t spanU = -1, spanV = -1;
  for (int32_t p = 0, polygons = mesh->GetPolygonCount(); p < polygons; ++p) {
    for (int32_t k = 0, size = mesh->GetPolygonSize(p); k < size; ++k) {
      const int32_t uvIndex = mesh->GetTextureUVIndex(p, k);
      // A UV index is marked used before its point is checked, so a corner whose point was already
      // taken still uses up that UV.
      if (uvIndex < 0 || uvIndex >= uvCount || seenUVs.GetBit(uvIndex)) continue;
      seenUVs.SetBit(uvIndex);
      const int32_t c = mesh->GetPolygonVertex(p, k);
      if (c < 0 || c >= mesh->GetControlPointsCount() || seenPoints.GetBit(c)) continue;
      seenPoints.SetBit(c);
      const ZnxVector2 uv = uvArray->GetAt(uvIndex);
      double u = swapUV ? uv[1] : uv[0];
      double v = swapUV ? uv[0] : uv[1];
      // Maps UVs given in 0..1 onto the knot range: with lo 0 and hi 3, u = 0.5 becomes 1.5.
      if (toKnotRange) {
        u = loU + u * (hiU - loU);
        v = loV + v * (hiV - loV);
      }
      int32_t i0 = 0, j0 = 0;
      ComputeSurfaceBasis(u, v, spanU, spanV, pU, pV, knotsU, kU, knotsV, kV, uBasis, vBasis, products.GetData(), i0,
                          j0);
      // i0 and j0 are the first column and row the basis touches; products holds pU * pV weights
      // laid out row by row (j * pU + i).
      spanU = i0 + pU - 1;
      spanV = j0 + pV - 1;
      for (int32_t j = 0; j < pV; ++j) {
        int32_t row = j0 + j;
        // Indices off the grid are dropped in open directions and wrapped otherwise: row -1 with
        // nV = 5 becomes ((-1 % 5) + 5) % 5 = 4.
        if (row < 0 || row >= nV) {
          if (openV) continue;
          row = ((row % nV) + nV) % nV;
        }
        for (int32_t i = 0; i < pU; ++i) {
          int32_t column = i0 + i;
          if (column < 0 || column >= nU) {
            if (openU) continue;
            column = ((column % nU) + nU) % nU;
          }
          const double product = products[j * pU + i];
          // Zero weights add no entry, so the matrix only holds points that actually contribute.
          if (product != 0.0) matrix.Add(column + nU * row, c, product);
        }
      }
    }
  }
  return matrix.GetElementCount(ZnxWeightedMapping::eDestination) == mesh->GetControlPointsCount();
}

// Converts the patch to a temporary NURBS surface and weighs the mesh against it without swapping
// U and V. The surface is destroyed whatever the result, and no deformers are moved here.
bool ZnxGeometryConverter::FillPatchWeightMap(ZnxPatch* patch, ZnxMesh* mesh, ZnxWeightedMapping& matrix,
                                              bool toKnotRange) {
  if (!patch || !mesh || patch->GetControlPointsCount() == 0 || mesh->GetControlPointsCount() == 0) return false;
  ZnxNurbsSurface* surface = ConvertPatchToNurbsSurface(patch);
  if (!surface) return false;
  const bool result = FillNurbsSurfaceWeightMap(surface, mesh, matrix, toKnotRange, false);
  surface->Destroy();
  return result;
}

// Fills `matrix` from a source geometry to a destination that must be a mesh, choosing the method
// by the source's type. A mesh source is projected along normals; NURBS, patches and NURBS
// surfaces are evaluated at the mesh's UVs. On success skin and blend shapes are carried onto the
// mesh through the matrix; any other source type returns false with nothing added.
bool ZnxGeometryConverter::FillControlPointWeightMap(ZnxGeometry* source, ZnxGeometry* destination,
                                                     ZnxWeightedMapping& matrix, bool toKnotRange) {
  ZnxMesh* mesh = ZnxObjectCast<ZnxMesh>(destination);
  if (!source || !mesh) return false;
  bool result = false;
  ZnxGeometry* carrier = source;
  // Mesh sources ignore toKnotRange.
  if (auto* giving = ZnxObjectCast<ZnxMesh>(source)) {
    result = ComputeProjectionWeights(giving, mesh, matrix);
  } else if (auto* nurbs = ZnxObjectCast<ZnxNurbs>(source)) {
    // The surface made here carries the deformers on; it goes once they have passed.
    ZnxNurbsSurface* surface = MakeNurbsSurfaceFromNurbs(nurbs);
    if (!surface) return false;
    result = FillNurbsSurfaceWeightMap(surface, mesh, matrix, toKnotRange, false);
    if (result) {
      TransferSkin(surface, mesh, matrix);
      TransferBlendShapesByMatrix(surface, mesh, matrix);
    }
    // Blend shapes are removed from the temporary surface before it is destroyed, whether or not
    // the weights were filled.
    RemoveBlendShapes(surface, false);
    surface->Destroy();
    return result;
  } else if (auto* patch = ZnxObjectCast<ZnxPatch>(source)) {
    result = FillPatchWeightMap(patch, mesh, matrix, toKnotRange);
  } else if (auto* surface = ZnxObjectCast<ZnxNurbsSurface>(source)) {
    result = FillNurbsSurfaceWeightMap(surface, mesh, matrix, toKnotRange, false);
  } else {
    return false;
  }
  // Skin first, then blend shapes, taken from the source geometry itself.
  if (result) {
    TransferSkin(carrier, mesh, matrix);
    TransferBlendShapesByMatrix(carrier, mesh, matrix);
  }
  return result;
}

// ---- weighted maps in the scene ---------------------------------------------------------------

bool ZnxGeometryConverter::AttachGeometryWithWeightMap(ZnxNode* node, ZnxGeometry* a, ZnxGeometry* b,
                                                       const ZnxWeightedMapping* matrix, bool transfer) {
  // Puts b on a node that already holds a. When a matrix is given, it is recorded in a new
  // weighted map whose source is a and destination b. b stays attached when a later step fails;
  // with no matrix the call ends after attaching.
  if (!node || !a || !b || !mManager) return false;
  // a must already be an attribute of the node and b must not be one yet.
  if (node->GetNodeAttributeIndex(a) < 0 || node->GetNodeAttributeIndex(b) >= 0) return false;
  if (!node->AddNodeAttribute(b)) return false;
  if (!matrix) return true;
  ZnxGeometryWeightedMap* map = ZnxGeometryWeightedMap::Create(mManager, "");
  if (!map) return false;
  map->SetValues(matrix);
  bool result = map->GetRootProperty().ConnectSource(a);
  // ConnectDestination is evaluated before `&& result`, so it is attempted even when connecting
  // the source failed.
  result = map->GetRootProperty().ConnectDestination(b) && result;
  // The transfer finds the map again through b, so it relies on the connections made just above.
  if (result && transfer) result = TransferDeformersByWeightMap(node, a, b);
  return result;
}

// Moves skin, blend shapes and shape channel animation from a to b, using the weighted map that b
// reaches as its source map. That map must lead back to a and carry values, and both geometries
// must be attributes of the node.
bool ZnxGeometryConverter::TransferDeformersByWeightMap(ZnxNode* node, ZnxGeometry* a, ZnxGeometry* b) {
  if (!node || !a || !b) return false;
  if (node->GetNodeAttributeIndex(a) < 0 || node->GetNodeAttributeIndex(b) < 0) return false;
  ZnxGeometryWeightedMap* map = b->GetSourceGeometryWeightedMap();
  if (!map || map->GetSourceGeometry() != a || !map->GetValues()) return false;
  ZnxWeightedMapping& matrix = *map->GetValues();
  TransferSkin(a, b, matrix);
  TransferBlendShapesByMatrix(a, b, matrix);
  CopyShapeChannelAnimation(node->GetScene(), a, b);
  return true;
}

// ---- one control point per polygon vertex -----------------------------------------------------

bool ZnxGeometryConverter::ExpandControlPointsPerPolygonVertex(ZnxMesh* mesh) {
  // Gives every polygon corner its own control point, so new point i is the old point at corner i
  // and the polygon vertices read 0, 1, 2 and so on; a quad and a triangle sharing an edge go from
  // 5 points to 7. All checks run before anything changes: the mesh's first normals and those of
  // every blend target must hold one normal per corner, and each target must have as many points
  // as the mesh.
  if (!mesh) return false;
  const int32_t corners = mesh->GetPolygonVertexCount();
  const int32_t oldCount = mesh->GetControlPointsCount();
  ZnxLayerElementNormal* normals = PointMapsFirstNormals(mesh);
  // One normal per corner is required because afterwards those same normals are read one per
  // control point.
  if (!normals || normals->GetDirectArray().GetCount() != corners) return false;
  ZnxArray<ZnxShape*> shapes;
  for (int32_t b = 0, blends = mesh->GetDeformerCount(ZnxDeformer::eBlendShape); b < blends; ++b) {
    auto* blend = ZnxObjectCast<ZnxBlendShape>(mesh->GetDeformer(b, ZnxDeformer::eBlendShape));
    for (int32_t c = 0, channels = blend ? blend->GetBlendShapeChannelCount() : 0; c < channels; ++c) {
      ZnxBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
      for (int32_t t = 0, n = channel ? channel->GetTargetShapeCount() : 0; t < n; ++t) {
        ZnxShape* shape = channel->GetTargetShape(t);
        if (!shape) continue;
        ZnxLayerElementNormal* shapeNormals = PointMapsFirstNormals(shape);
        if (shape->GetControlPointsCount() != oldCount || !shapeNormals ||
            shapeNormals->GetDirectArray().GetCount() != corners) {
          return false;
        }
        shapes.Add(shape);
      }
    }
  }
  // The corners name points the mesh has (checked before anything changes); others would be
  // gathered as made-up points.
  const int32_t* pv = mesh->GetPolygonVertices();
  ZnxArray<int32_t> gather;
  gather.Resize(corners);
  for (int32_t i = 0; i < corners; ++i) {
    if (pv[i] < 0 || pv[i] >= oldCount) return false;
    gather[i] = pv[i];
  }

  // The normal values are kept; only their mapping changes, since corner i and new point i now
  // coincide.
  normals->SetMappingMode(ZnxLayerElement::eByVertice);
  PointMapsGather(mesh, gather);
  // Targets are gathered with the same indices so their points stay aligned with the mesh's new
  // points.
  for (ZnxShape* shape : shapes) {
    PointMapsFirstNormals(shape)->SetMappingMode(ZnxLayerElement::eByVertice);
    PointMapsGather(shape, gather);
  }

  ZnxArray<ZnxCluster*> oldClusters;
  // Only the first skin is rebuilt. Its clusters are taken off and remapped from old points to new
  // through a matrix with weight 1 from gather[i] to i, and the new clusters are put back.
  if (ZnxSkin* skin = ZnxObjectCast<ZnxSkin>(mesh->GetDeformer(0, ZnxDeformer::eSkin))) {
    for (int32_t c = 0, n = skin->GetClusterCount(); c < n; ++c) {
      if (ZnxCluster* cluster = skin->GetCluster(c)) oldClusters.Add(cluster);
    }
    for (ZnxCluster* cluster : oldClusters) skin->RemoveCluster(cluster);
    ZnxWeightedMapping matrix(oldCount, corners);
    for (int32_t i = 0; i < corners; ++i) matrix.Add(gather[i], i, 1.0);
    ZnxArray<ZnxCluster*> made;
    RemapClusters(oldClusters, oldCount, made, corners, matrix);
    for (ZnxCluster* cluster : made) {
      if (cluster) skin->AddCluster(cluster);
    }
  }
  // Rewriting the corners as 0..corners-1 matches the order of the gathered points.
  for (int32_t i = 0; i < corners; ++i) mesh->GetPolygonVertices()[i] = i;
  // The old clusters are destroyed last, after RemapClusters has read them and the skin no longer
  // holds them.
  for (ZnxCluster* cluster : oldClusters) cluster->Destroy();
  return true;
}

// ---- projection weights -----------------------------------------------------------------------

int32_t ZnxGeometryConverter::IntersectLineTriangle(const ZnxVector4& p, const ZnxVector4& n, const ZnxVector4& a,
                                                    const ZnxVector4& b, const ZnxVector4& c, double& t, double& u,
                                                    double& v) {
  // Intersects the infinite line through p with direction n against triangle abc in the
  // Möller–Trumbore way. It returns 1 on a hit, with barycentric u (toward b), v (toward c) and t
  // along n, and 0 otherwise; u may be written even on a miss. t can be negative: for a = (0,0,0),
  // b = (1,0,0), c = (0,1,0), p = (0.25,0.25,5) and n = (0,0,1), det = -1, u = v = 0.25 and t =
  // -5, the triangle lying behind p.
  const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const double q0[3] = {n[1] * e2[2] - n[2] * e2[1], n[2] * e2[0] - n[0] * e2[2], n[0] * e2[1] - n[1] * e2[0]};
  const double det = e1[0] * q0[0] + e1[1] * q0[1] + e1[2] * q0[2];
  // A determinant within 1e-6 of zero means the line runs nearly parallel to the triangle's plane.
  if (det > -0.000001 && det < 0.000001) return 0;
  const double s[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  u = (s[0] * q0[0] + s[1] * q0[1] + s[2] * q0[2]) / det;
  if (u < 0.0 || u > 1.0) return 0;
  const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
  v = (n[0] * q[0] + n[1] * q[1] + n[2] * q[2]) / det;
  // v below zero or u + v above one puts the crossing outside the triangle.
  if (v < 0.0 || u + v > 1.0) return 0;
  t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
  return 1;
}

// Turns a hit into corner weights summing to one: in the example above wa = 0.5, wb = 0.25 and wc
// = 0.25.
bool ZnxGeometryConverter::GetTriangleWeights(const ZnxVector4& p, const ZnxVector4& n, const ZnxVector4& a,
                                              const ZnxVector4& b, const ZnxVector4& c, double& wa, double& wb,
                                              double& wc) {
  double t = 0.0, u = 0.0, v = 0.0;
  if (!IntersectLineTriangle(p, n, a, b, c, t, u, v)) return false;
  wa = 1.0 - u - v;
  wb = u;
  wc = v;
  return true;
}

// Weighs each receiving point by the first giving triangle that its normal line crosses, adding
// entries from giving corner to receiving point with the barycentric weights. Points whose line
// hits nothing, or which lack a usable normal, then borrow their polygon neighbours' entries
// scaled by distance. Reaching a giving polygon that is not a triangle during the search ends the
// call with false.
bool ZnxGeometryConverter::ComputeProjectionWeights(ZnxMesh* giving, ZnxMesh* receiving, ZnxWeightedMapping& matrix) {
  if (!giving || !receiving) return false;
  const int32_t givingCount = giving->GetControlPointsCount();
  const int32_t count = receiving->GetControlPointsCount();
  if (givingCount == 0 || count == 0) return false;
  ZnxLayer* layer = receiving->GetLayer(0);
  // Normals come from layer 0 of the receiving mesh only, and their mapping mode is not consulted.
  ZnxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
  if (!normals) return false;
  ZnxLayerElementArrayTemplate<ZnxVector4>& direct = normals->GetDirectArray();
  const int32_t normalCount = direct.GetCount();
  const ZnxVector4* normalValues = direct.GetLocked(ZnxLayerElementArray::eReadLock);
  if (!normalValues) return false;
  ZnxArray<int32_t> normalIndex;
  // An index array is followed only when it has exactly one index per control point; otherwise
  // normal i belongs to point i.
  if (normals->GetReferenceMode() != ZnxLayerElement::eDirect && normals->GetIndexArray().GetCount() == count) {
    for (int32_t i = 0; i < count; ++i) normalIndex.Add(normals->GetIndexArray().GetAt(i));
  }
  const ZnxVector4* givingPoints = giving->GetControlPoints();
  const ZnxVector4* points = receiving->GetControlPoints();
  ZnxBitArray unmatched(count);
  bool failed = false;
  for (int32_t i = 0; i < count && !failed; ++i) {
    const int32_t k = normalIndex.GetCount() == count ? normalIndex[i] : i;
    // A point without a normal of its own has no line to follow.
    if (k < 0 || k >= normalCount) {
      unmatched.SetBit(i);
      continue;
    }
    const ZnxVector4& normal = normalValues[k];
    bool hit = false;
    // Triangles are tried in order and the first hit ends the search, even if a later triangle
    // lies nearer.
    for (int32_t p = 0, polygons = giving->GetPolygonCount(); p < polygons && !hit; ++p) {
      if (giving->GetPolygonSize(p) != 3) {
        failed = true;
        break;
      }
      const int32_t corner[3] = {giving->GetPolygonVertex(p, 0), giving->GetPolygonVertex(p, 1),
                                 giving->GetPolygonVertex(p, 2)};
      bool valid = true;
      for (int32_t c : corner) valid = valid && c >= 0 && c < givingCount;
      // Triangles with a corner outside the giving points are passed over.
      if (!valid) continue;
      double w[3];
      if (!GetTriangleWeights(points[i], normal, givingPoints[corner[0]], givingPoints[corner[1]],
                              givingPoints[corner[2]], w[0], w[1], w[2])) {
        continue;
      }
      hit = true;
      for (int32_t c = 0; c < 3; ++c) {
        // Weights up to 1e-6 are dropped and those above 0.999999 become exactly 1, so a point on
        // a corner maps to that corner alone.
        if (w[c] > 0.000001) matrix.Add(corner[c], i, w[c] > 0.999999 ? 1.0 : w[c]);
      }
    }
    if (!hit && !failed) unmatched.SetBit(i);
  }
  // The read lock is released before the failure check, so it is given back on that path too.
  direct.Release(const_cast<ZnxVector4**>(&normalValues));
  if (failed) return false;

  struct Neighbour {
    int32_t mPoint;
    double mDistance;
  };
  const int32_t* pv = receiving->GetPolygonVertices();
  // Unmatched points are filled in ascending order, so a neighbour filled earlier already has
  // entries to lend, while one filled later contributes nothing yet.
  for (int32_t d = unmatched.GetFirstSetBit(); d >= 0 && d < count; d = unmatched.GetNextSetBit(d)) {
    ZnxArray<Neighbour> neighbours;
    double sum = 0.0;
    for (int32_t p = 0, polygons = receiving->GetPolygonCount(); p < polygons; ++p) {
      const int32_t start = receiving->GetPolygonVertexIndex(p);
      const int32_t size = receiving->GetPolygonSize(p);
      if (start < 0 || size <= 0) continue;
      bool holds = false;
      // Only polygons that contain d contribute, and each other point is listed once however many
      // such polygons share it.
      for (int32_t k = 0; k < size && !holds; ++k) holds = pv[start + k] == d;
      if (!holds) continue;
      for (int32_t k = 0; k < size; ++k) {
        const int32_t other = pv[start + k];
        if (other == d || other < 0 || other >= count) continue;
        bool listed = false;
        for (const Neighbour& n : neighbours) listed = listed || n.mPoint == other;
        if (listed) continue;
        const double dx = points[other][0] - points[d][0];
        const double dy = points[other][1] - points[d][1];
        const double dz = points[other][2] - points[d][2];
        const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        neighbours.Add({other, distance});
        sum += distance;
      }
    }
    // All neighbours on the point itself: each counts alike rather than dividing by zero.
    const bool even = !(sum > 0.0);
    for (const Neighbour& n : neighbours) {
      // Otherwise the factor works out to distance / sum: neighbours at distances 1 and 3 give
      // 0.25 and 0.75, so the farther one weighs more.
      const double factor = even ? 1.0 / neighbours.GetCount() : 1.0 - (sum - n.mDistance) / sum;
      // The neighbour's entries as they stand now: those added below go to d, not to it.
      const int32_t entries = matrix.GetRelationCount(ZnxWeightedMapping::eDestination, n.mPoint);
      for (int32_t e = 0; e < entries; ++e) {
        const ZnxWeightedMapping::Element* entry =
            matrix.GetRelation(ZnxWeightedMapping::eDestination, n.mPoint, e);
        if (entry) matrix.Add(entry->mIndex, d, entry->mWeight * factor);
      }
    }
  }
  // An unmatched point with no neighbour holding entries stays empty, and the count then falls
  // short.
  return matrix.GetElementCount(ZnxWeightedMapping::eDestination) == count;
}
