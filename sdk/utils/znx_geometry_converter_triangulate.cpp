// Cutting a mesh's polygons into triangles: through the polygon triangulator on each
// polygon's best-facing plane, or by the fixed zig-zag pattern of the legacy form.

#include <cmath>
#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/kernel/znx_generic_array.h"
#include "sdk/geometry/kernel/znx_geo_point.h"
#include "sdk/geometry/kernel/znx_polygon_triangulator.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/utils/znx_geometry_converter.h"

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;
// Corner counts the new mesh can hold: its polygon-vertex positions are 32-bit.
constexpr int64_t kMaxCorners = 0x7FFFFFFC;

// Smoothing by edge does not survive new edges; groups by polygon do.
void SmoothingToGroups(ZnxGeometryConverter& converter, ZnxMesh* mesh) {
  for (int32_t i = 0, n = mesh->GetLayerCount(ZnxLayerElement::eSmoothing); i < n; ++i) {
    converter.ConvertEdgeSmoothingToGroups(mesh, i);
  }
}

// Σ 3·(n − 2) over the polygons of three or more corners, in 64 bits.
int64_t TriangleCorners(const ZnxMesh* source) {
  int64_t total = 0;
  for (int32_t i = 0, n = source->GetPolygonCount(); i < n; ++i) {
    const int32_t size = source->GetPolygonSize(i);
    if (size >= 3) total += 3 * (static_cast<int64_t>(size) - 2);
  }
  return total;
}

ZnxVector4 PointOf(const ZnxVector4* points, int32_t index) {
  return index >= 0 ? points[index] : ZnxVector4(0, 0, 0, 0);
}

// Projects the polygon onto the coordinate plane its normal faces most, keeping a
// counter-clockwise outline about the normal counter-clockwise in (u, v).
void ProjectPolygon(const ZnxVector4* points, const ZnxArray<int32_t>& local, ZnxGenericArray& projected) {
  const int32_t n = local.GetCount();
  double nx = 0, ny = 0, nz = 0;
  for (int32_t k = 0; k < n; ++k) {
    const ZnxVector4 p = PointOf(points, local[k]);
    const ZnxVector4 q = PointOf(points, local[(k + 1) % n]);
    nx += (p[1] - q[1]) * (p[2] + q[2]);
    ny += (p[2] - q[2]) * (p[0] + q[0]);
    nz += (p[0] - q[0]) * (p[1] + q[1]);
  }
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (length > 0) {
    nx /= length;
    ny /= length;
    nz /= length;
  }
  const double a = std::fabs(nx), b = std::fabs(ny), c = std::fabs(nz);
  int axis;  // 0 x, 1 y, 2 z
  if (c - b > kEpsilon && c - a > kEpsilon) {
    axis = 2;
  } else if (b - a > kEpsilon && b - c > kEpsilon) {
    axis = 1;
  } else if (a - b > kEpsilon && a - c > kEpsilon) {
    axis = 0;
  } else if (c - b > kEpsilon) {
    axis = 2;
  } else if (a - c > kEpsilon) {
    axis = 0;
  } else {
    axis = 1;
  }
  int row = 2;
  if (nz > kEpsilon && axis == 2) {
    row = 0;
  } else if (-nz > kEpsilon && axis == 2) {
    row = 1;
  } else if (ny > kEpsilon && axis == 1) {
    row = 2;
  } else if (-ny > kEpsilon && axis == 1) {
    row = 3;
  } else if (nx > kEpsilon && axis == 0) {
    row = 4;
  } else if (-nx > kEpsilon && axis == 0) {
    row = 5;
  }
  projected.Clear();
  for (int32_t k = 0; k < n; ++k) {
    const ZnxVector4 p = PointOf(points, local[k]);
    ZnxGeoPoint2 uv;
    switch (row) {
      case 0: uv = {p[0], p[1]}; break;
      case 1: uv = {p[0], -p[1]}; break;
      case 2: uv = {-p[0], p[2]}; break;
      case 3: uv = {p[0], p[2]}; break;
      case 4: uv = {p[1], p[2]}; break;
      default: uv = {-p[1], p[2]}; break;
    }
    projected.Push(&uv);
  }
}

// While triangles are added the mesh would record each one's material in the layer-0 material
// element; growing that array one entry at a time over storage already sized for every
// triangle costs a pass over the rest of the storage per triangle. The element is set aside
// instead: the carrying of layer elements writes the same per-triangle values afterwards.
class MaterialsAside {
 public:
  explicit MaterialsAside(ZnxMesh* mesh) : mLayer(mesh->GetLayer(0)) {
    if (mLayer) {
      mMaterials = mLayer->GetMaterials();
      mLayer->SetMaterials(nullptr);
    }
  }
  ~MaterialsAside() {
    if (mLayer) mLayer->SetMaterials(mMaterials);
  }
  MaterialsAside(const MaterialsAside&) = delete;
  MaterialsAside& operator=(const MaterialsAside&) = delete;

 private:
  ZnxLayer* mLayer;
  ZnxLayerElementMaterial* mMaterials = nullptr;
};

}  // namespace

int32_t ZnxGeometryConverter::FillStripTriangleIndices(int32_t* indices, int32_t n) {
  if (!indices) return 0;
  indices[0] = 0;
  indices[1] = 1;
  indices[2] = 2;
  if (n <= 3) return 3;
  const int64_t total = 3 * (static_cast<int64_t>(n) - 2);
  int64_t written = 3;
  auto put = [&](int32_t a, int32_t b, int32_t c) {
    indices[written] = a;
    indices[written + 1] = b;
    indices[written + 2] = c;
    written += 3;
  };
  int32_t l = 3, low = 2, far = 0, high = n - 1;
  while (l <= high && written < total) {
    put(low, l, far);
    if (written >= total) break;
    put(far, l, high);
    low = l;
    far = high;
    ++l;
    --high;
  }
  return static_cast<int32_t>(written);
}

ZnxMesh* ZnxGeometryConverter::TriangulateMesh(ZnxMesh* source) {
  if (!source || !mManager) return nullptr;
  const int64_t expected = TriangleCorners(source);
  if (expected > kMaxCorners) return nullptr;
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "");
  if (!mesh) return nullptr;
  const bool identity = AddIdentityMaterialIndices(source);
  mesh->Copy(*source);
  SmoothingToGroups(*this, mesh);

  const int32_t polygonCount = source->GetPolygonCount();
  const int32_t pointCount = source->GetControlPointsCount();
  const ZnxVector4* points = source->GetControlPoints();
  const int32_t* polygonVertices = source->GetPolygonVertices();

  // Pass 1: the triangles of every polygon, as control-point corners.
  // Sized once for the expected corners; grows by doubling should the triangulator make more.
  ZnxArray<int32_t> corners;
  corners.Resize(static_cast<int32_t>(expected));
  int64_t used = 0;
  auto push = [&](int32_t corner) {
    if (used == corners.GetCount()) {
      const int64_t grown = used < 16 ? 16 : 2 * used;
      corners.Resize(static_cast<int32_t>(grown < kMaxCorners ? grown : kMaxCorners));
    }
    if (used < corners.GetCount()) corners[static_cast<int32_t>(used++)] = corner;
  };
  ZnxArray<int32_t> triangleCounts;
  triangleCounts.Resize(polygonCount);
  int64_t totalCorners = 0;
  ZnxPolygonTriangulator triangulator;
  ZnxGenericArray projected(&kZnxElementOpsPoint2), loop(&kZnxElementOpsInt32), loopEnds(&kZnxElementOpsInt32),
      output(&kZnxElementOpsInt32);
  ZnxArray<int32_t> local;
  ZnxArray<int32_t> strip;
  for (int32_t i = 0; i < polygonCount; ++i) {
    const int32_t n = source->GetPolygonSize(i);
    const int32_t s = source->GetPolygonVertexIndex(i);
    int32_t triangles = 0;
    if (n == 3) {
      for (int32_t k = 0; k < 3; ++k) push(polygonVertices[s + k]);
      triangles = 1;
    } else if (n > 3) {
      local.Resize(n);
      for (int32_t k = 0; k < n; ++k) {
        const int32_t c = polygonVertices[s + k];
        local[k] = c >= 0 && c < pointCount ? c : -1;
      }
      ProjectPolygon(points, local, projected);
      loop.Clear();
      for (int32_t k = 0; k <= n; ++k) {
        const int32_t index = k % n;
        loop.Push(&index);
      }
      loopEnds.Clear();
      const int32_t end = n + 1;
      loopEnds.Push(&end);
      output.Clear();
      if (triangulator.Triangulate(projected, 0, loop, loopEnds, 1, output)) {
        triangles = output.Count() / 3;
        for (int32_t k = 0; k < 3 * triangles; ++k) {
          const int32_t at = output.Get<int32_t>(k);
          push(at >= 0 && at < n ? local[at] : -1);
        }
      } else {
        strip.Resize(3 * (n - 2));
        triangles = FillStripTriangleIndices(strip.GetData(), n) / 3;
        for (int32_t k = 0; k < 3 * triangles; ++k) push(local[strip[k]]);
      }
    }
    // Polygons of fewer than three corners give no triangle.
    triangleCounts[i] = triangles;
    totalCorners += 3 * static_cast<int64_t>(triangles);
  }

  // Pass 2: the triangles into the new mesh, with every carried value.
  mesh->ClearPolygonArrays();
  // Only corners actually stored are added, should the array have hit its limit.
  const int32_t total = static_cast<int32_t>(totalCorners < used ? totalCorners : used);
  ResizeLayerElementsForTriangles(mesh, total, total / 3, true);
  ZnxArray<ZnxLayerElement*> shapeElements, temporaryElements;
  CreateTemporaryShapeNormals(mesh, shapeElements, temporaryElements, total);
  {
    MaterialsAside aside(mesh);
    int32_t at = 0;
    for (int32_t i = 0; i < polygonCount; ++i) {
      const int32_t t = triangleCounts[i];
      if (at + 3 * static_cast<int64_t>(t) > total) break;
      for (int32_t k = 0; k < t; ++k) {
        mesh->BeginPolygon(-1, -1, -1, false);
        for (int32_t j = 0; j < 3; ++j) mesh->AddPolygon(corners[at + 3 * k + j]);
        mesh->EndPolygon();
      }
      at += 3 * t;
    }
  }
  {
    int32_t polygonVertexOffset = 0, polygonOffset = 0, at = 0;
    for (int32_t i = 0; i < polygonCount; ++i) {
      const int32_t t = triangleCounts[i];
      if (t == 0) continue;
      if (at + 3 * static_cast<int64_t>(t) > total) break;
      const int32_t* slice = corners.GetData() + at;
      TriangulateLayerElementsByControlPoint(mesh, source, i, slice, polygonVertexOffset, polygonOffset, t);
      const int32_t n = source->GetPolygonSize(i);
      const int32_t s = source->GetPolygonVertexIndex(i);
      for (int32_t e = 0; e < shapeElements.GetCount(); ++e) {
        RemapElementToTrianglesByControlPoint(temporaryElements[e], shapeElements[e], n, s, i, slice,
                                              polygonVertices, polygonVertexOffset, polygonOffset, t);
      }
      polygonVertexOffset += 3 * t;
      polygonOffset += t;
      at += 3 * t;
    }
  }
  CommitTemporaryShapeNormals(shapeElements, temporaryElements);
  if (source->GetMeshEdgeCount() > 0) mesh->BuildMeshEdges();
  if (identity) RemoveIdentityMaterialIndices(source);
  return mesh;
}

ZnxMesh* ZnxGeometryConverter::TriangulateMeshLegacy(ZnxMesh* source) {
  if (!source || !mManager) return nullptr;
  const int64_t expected = TriangleCorners(source);
  if (expected > kMaxCorners) return nullptr;
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "");
  if (!mesh) return nullptr;
  const bool identity = AddIdentityMaterialIndices(source);
  mesh->Copy(*source);
  SmoothingToGroups(*this, mesh);

  const int32_t polygonCount = source->GetPolygonCount();
  const int32_t* polygonVertices = source->GetPolygonVertices();
  const int32_t cornerTotal = static_cast<int32_t>(expected);
  mesh->ClearPolygonArrays();
  ResizeLayerElementsForTriangles(mesh, cornerTotal, cornerTotal / 3, true);

  // Source polygon-vertex position -> the new position at which the same edge leaves it.
  const int32_t sourceEdges = source->GetMeshEdgeCount();
  const bool withEdges = sourceEdges > 0;
  ZnxArray<int32_t> edgeMap;
  ZnxArray<int32_t> diagonals;
  if (withEdges) edgeMap.Resize(source->GetPolygonVertexCount());

  ZnxArray<ZnxLayerElement*> shapeElements, temporaryElements;
  CreateTemporaryShapeNormals(mesh, shapeElements, temporaryElements, cornerTotal);
  constexpr int32_t kStackCorners = 512;
  int32_t stackCorners[kStackCorners];
  ZnxArray<int32_t> heapCorners;
  // The polygon's strip pattern, on the stack unless it is long.
  auto strip = [&](int32_t n) {
    const int32_t count = 3 * (n - 2);
    int32_t* list = stackCorners;
    if (count >= kStackCorners) {
      heapCorners.Resize(count);
      list = heapCorners.GetData();
    }
    FillStripTriangleIndices(list, n);
    return list;
  };
  {
    MaterialsAside aside(mesh);
    for (int32_t i = 0; i < polygonCount; ++i) {
      const int32_t n = source->GetPolygonSize(i);
      const int32_t s = source->GetPolygonVertexIndex(i);
      // A polygon of fewer than three corners has nothing to cut.
      if (n < 3) continue;
      const int32_t u = mesh->GetPolygonVertexCount();
      if (n == 3) {
        mesh->BeginPolygon(-1, -1, -1, false);
        for (int32_t k = 0; k < 3; ++k) mesh->AddPolygon(polygonVertices[s + k]);
        mesh->EndPolygon();
        if (withEdges) {
          for (int32_t k = 0; k < 3; ++k) edgeMap[s + k] = u + k;
        }
        continue;
      }
      const int32_t* list = strip(n);
      for (int32_t k = 0; k < n - 2; ++k) {
        mesh->BeginPolygon(-1, -1, -1, false);
        for (int32_t j = 0; j < 3; ++j) mesh->AddPolygon(polygonVertices[s + list[3 * k + j]]);
        mesh->EndPolygon();
      }
      if (withEdges) {
        diagonals.Add(u + 2);
        for (int32_t m = 1; m <= n - 4; ++m) diagonals.Add(u + 3 * m + 1);
        // Each border edge k -> k + 1 lies in exactly one triangle with the polygon's own
        // winding; its position there is where the edge now starts.
        for (int32_t p = 0, count = 3 * (n - 2); p < count; ++p) {
          const int32_t from = list[p];
          const int32_t to = list[p - p % 3 + (p % 3 + 1) % 3];
          if (to == (from + 1) % n) edgeMap[s + from] = u + p;
        }
      }
    }
  }
  {
    int32_t polygonVertexOffset = 0, polygonOffset = 0;
    for (int32_t i = 0; i < polygonCount; ++i) {
      const int32_t n = source->GetPolygonSize(i);
      const int32_t s = source->GetPolygonVertexIndex(i);
      if (n < 3) continue;
      const int32_t* local = n > 3 ? strip(n) : nullptr;
      const int32_t startVertex = polygonVertexOffset, startPolygon = polygonOffset;
      TriangulateLayerElements(mesh, source, i, local, polygonVertexOffset, polygonOffset);
      for (int32_t e = 0; e < shapeElements.GetCount(); ++e) {
        RemapElementToTriangles(temporaryElements[e], shapeElements[e], n, s, i, local, startVertex, startPolygon);
      }
    }
  }
  CommitTemporaryShapeNormals(shapeElements, temporaryElements);
  if (withEdges) {
    // The copied edges named source positions; they now name the triangles' positions, and
    // the diagonals follow them in polygon order.
    ZnxArray<int32_t> edges = source->GetMeshEdgeStarts();
    for (int32_t e = 0; e < edges.GetCount(); ++e) {
      if (edges[e] >= 0 && edges[e] < edgeMap.GetCount()) edges[e] = edgeMap[edges[e]];
    }
    for (int32_t d = 0; d < diagonals.GetCount(); ++d) edges.Add(diagonals[d]);
    mesh->SetMeshEdgeStarts(edges);
  }
  if (identity) RemoveIdentityMaterialIndices(source);
  return mesh;
}
