// The 7.x geometry content of a node attribute: every geometry kind through the geometry
// writer both layouts share, and the common geometry tail with its layer elements, "Layer"
// blocks and, for "ZNX201100", the blend-shape targets.

#include <vector>

#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/geometry/znx_boundary.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_line.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/geometry/znx_trim_nurbs_surface.h"
#include "sdk/io/native/writer/znx_native_geometry_writer.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_node_attribute.h"

// Each call builds a fresh geometry writer over the core. Its tail hooks back into
// WriteGeometryLayers, so kinds written through the shared writer get this writer's layer
// sections.
ZnxNativeGeometryWriter ZnxNativeWriterB::GeometryWriter() {
  ZnxNativeGeometryWriter writer(*mCore);
  writer.mTail = [this](ZnxLayerContainer* geometry, const std::vector<int32_t>* order) {
    // The order is saved and restored so that WriteGeometryLayers sees the point order of this
    // tail call only. A nested call leaves the outer order intact.
    const std::vector<int32_t>* saved = mShapePointOrder;
    mShapePointOrder = order;
    WriteGeometryLayers(geometry);
    mShapePointOrder = saved;
  };
  return writer;
}

// These wrappers ignore the shared writer's result and always report success.
bool ZnxNativeWriterB::WriteMeshSmoothness(ZnxMesh* mesh) {
  GeometryWriter().WriteMeshSmoothness(mesh);
  return true;
}

bool ZnxNativeWriterB::WriteMeshVertices(ZnxMesh* mesh) {
  GeometryWriter().WriteMeshVertices(mesh);
  return true;
}

bool ZnxNativeWriterB::WritePolygonVertexIndex(ZnxMesh* mesh) {
  GeometryWriter().WritePolygonVertexIndex(mesh);
  return true;
}

bool ZnxNativeWriterB::WriteMeshEdges(ZnxMesh* mesh) {
  GeometryWriter().WriteMeshEdges(mesh);
  return true;
}

bool ZnxNativeWriterB::WriteMesh(ZnxMesh* mesh) {
  // A mesh with no control points writes nothing and still succeeds.
  if (!mesh || mesh->GetControlPointsCount() <= 0) return true;
  WriteMeshSmoothness(mesh);
  WriteMeshVertices(mesh);
  WritePolygonVertexIndex(mesh);
  WriteMeshEdges(mesh);
  // Here the layers are written directly, not through the tail, so mShapePointOrder is whatever an
  // enclosing tail set, or its earlier value.
  return WriteGeometryLayers(mesh);
}

bool ZnxNativeWriterB::WriteNurbs(ZnxNurbs* nurbs) { return GeometryWriter().WriteNurbs(nurbs); }
bool ZnxNativeWriterB::WriteNurbsSurface(ZnxNurbsSurface* surface) {
  return GeometryWriter().WriteNurbsSurface(surface);
}
bool ZnxNativeWriterB::WritePatch(ZnxPatch* patch) { return GeometryWriter().WritePatch(patch); }
bool ZnxNativeWriterB::WriteNurbsCurve(ZnxNurbsCurve* curve) { return GeometryWriter().WriteNurbsCurve(curve); }
bool ZnxNativeWriterB::WriteTrimNurbsSurface(ZnxTrimNurbsSurface* surface) {
  return GeometryWriter().WriteTrimNurbsSurface(surface);
}
bool ZnxNativeWriterB::WriteBoundary(ZnxBoundary* boundary) { return GeometryWriter().WriteBoundary(boundary); }
bool ZnxNativeWriterB::WriteLine(ZnxLine* line) { return GeometryWriter().WriteLine(line); }

bool ZnxNativeWriterB::WriteShape(ZnxShape* shape) {
  ZnxGeometry* base = shape ? shape->GetBaseGeometry() : nullptr;
  // A shape without a base geometry fails before anything is written.
  if (!base) return false;
  // The version field comes first, then the deltas against the base geometry, then the object's
  // own properties.
  mCore->mStream->WriteIntField("Version", 100);
  GeometryWriter().WriteShapeDeltas(shape, base);
  mCore->WriteObjectWithProgress(shape);
  return true;
}

bool ZnxNativeWriterB::WriteGeometryLayers(ZnxLayerContainer* geometry) {
  mCore->mStream->WriteIntField("GeometryVersion", 124);
  ZnxSortedSet numbers(20);
  // Only meshes get the twelve per-element layers. Material layers are written for every kind.
  if (geometry->GetAttributeType() == ZnxNodeAttribute::eMesh) {
    WriteLayerElementNormal(geometry, numbers);
    WriteLayerElementBinormal(geometry, numbers);
    WriteLayerElementTangent(geometry, numbers);
    WriteLayerElementPolygonGroup(geometry, numbers);
    WriteLayerElementColor(geometry, numbers);
    WriteLayerElementUVs(geometry, numbers);
    WriteLayerElementSmoothing(geometry, numbers);
    WriteLayerElementUserData(geometry, numbers);
    WriteLayerElementVisibility(geometry, numbers);
    WriteLayerElementEdgeCrease(geometry, numbers);
    WriteLayerElementVertexCrease(geometry, numbers);
    WriteLayerElementHole(geometry, numbers);
  }
  WriteLayerElementMaterial(geometry, numbers);
  // The same set goes to every layer-element writer and then to WriteLayers.
  const bool ok = WriteLayers(geometry, numbers);
  // Later versions write targets as shape objects of their own.
  if (GetVersionNumber() == 201100 && geometry->GetAttributeType() != ZnxNodeAttribute::eTrimNurbsSurface)
    GeometryWriter().WriteInlineShapes(ZnxObjectCast<ZnxGeometry>(geometry), mShapePointOrder);
  // Only the layers' result is returned. Writing the inline shapes does not change it.
  return ok;
}
