// The 7.x geometry content of a node attribute: the mesh's points, polygons and edges, then
// the common geometry tail with its layer elements and "Layer" blocks.

#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_node_attribute.h"

bool ZnxNativeWriterB::WriteMeshSmoothness(ZnxMesh* mesh) {
  if (mesh->GetSmoothness() <= 1) return true;
  ZnxFieldStream* s = mCore->mStream;
  s->WriteIntField("Smoothness", mesh->GetSmoothness());
  s->WriteIntField("PreviewDivisionLevels", mesh->GetPreviewDivisionLevels());
  s->WriteIntField("RenderDivisionLevels", mesh->GetRenderDivisionLevels());
  s->WriteIntField("DisplaySubdivisions", mesh->GetDisplaySubdivisions() ? 1 : 0);
  s->WriteIntField("BoundaryRule", mesh->GetBoundaryRule());
  s->WriteIntField("PreserveBorders", mesh->GetPreserveBorders() ? 1 : 0);
  s->WriteIntField("PreserveHardEdges", mesh->GetPreserveHardEdges() ? 1 : 0);
  s->WriteIntField("PropagateEdgeHardness", mesh->GetPropagateEdgeHardness() ? 1 : 0);
  return true;
}

bool ZnxNativeWriterB::WriteMeshVertices(ZnxMesh* mesh) {
  WriteControlPoints("Vertices", mesh->GetControlPointsCount(), mesh->GetControlPoints(), mesh->GetPivot(), false);
  return true;
}

bool ZnxNativeWriterB::WritePolygonVertexIndex(ZnxMesh* mesh) {
  const int32_t polygons = mesh->GetPolygonCount();
  const int32_t count = mesh->GetPolygonVertexCount();
  const int32_t* vertices = mesh->GetPolygonVertices();
  if (polygons <= 0 || count <= 0 || !vertices) return true;
  // The last vertex of every polygon is complemented. The polygon starts are checked against
  // the array, so starts out of order or past the end cannot make the walk skip the marks:
  // every polygon ends where the next valid start begins, the last one at the array's end.
  std::vector<int32_t> values(vertices, vertices + count);
  int32_t previousStart = 0;
  for (int32_t p = 1; p < polygons; ++p) {
    const int32_t start = mesh->GetPolygonVertexIndex(p);
    if (start <= previousStart || start > count) continue;
    values[start - 1] = -values[start - 1] - 1;
    previousStart = start;
  }
  values[count - 1] = -values[count - 1] - 1;
  ZnxFieldStream* s = mCore->mStream;
  s->BeginField("PolygonVertexIndex");
  s->WriteIntArray(count, values.data());
  s->EndField();
  return true;
}

bool ZnxNativeWriterB::WriteMeshEdges(ZnxMesh* mesh) {
  const ZnxArray<int32_t>& edges = mesh->GetMeshEdgeStarts();
  if (edges.GetCount() <= 0) return true;
  ZnxFieldStream* s = mCore->mStream;
  s->BeginField("Edges");
  s->WriteIntArray(edges.GetCount(), edges.GetData());
  s->EndField();
  return true;
}

bool ZnxNativeWriterB::WriteMesh(ZnxMesh* mesh) {
  if (!mesh || mesh->GetControlPointsCount() <= 0) return true;
  WriteMeshSmoothness(mesh);
  WriteMeshVertices(mesh);
  WritePolygonVertexIndex(mesh);
  WriteMeshEdges(mesh);
  return WriteGeometryLayers(mesh);
}

bool ZnxNativeWriterB::WriteGeometryLayers(ZnxLayerContainer* geometry) {
  mCore->mStream->WriteIntField("GeometryVersion", 124);
  ZnxSortedSet numbers(20);
  if (geometry->GetAttributeType() == ZnxNodeAttribute::eMesh) {
    WriteLayerElementNormal(geometry, numbers);
    WriteLayerElementBinormal(geometry, numbers);
    WriteLayerElementTangent(geometry, numbers);
    WriteLayerElementPolygonGroup(geometry, numbers);
    WriteLayerElementColor(geometry, numbers);
    WriteLayerElementUVs(geometry, numbers);
    WriteLayerElementSmoothing(geometry, numbers);
    WriteLayerElementVisibility(geometry, numbers);
    WriteLayerElementEdgeCrease(geometry, numbers);
    WriteLayerElementVertexCrease(geometry, numbers);
    WriteLayerElementHole(geometry, numbers);
  }
  WriteLayerElementMaterial(geometry, numbers);
  return WriteLayers(geometry, numbers);
}
