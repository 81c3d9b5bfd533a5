// The 6.x geometry content inside a model or a stand-alone geometry section, through the
// geometry writer both layouts share, and the 6.x common geometry tail.

#include <vector>

#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/geometry/znx_boundary.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/geometry/znx_subdiv.h"
#include "sdk/geometry/znx_trim_nurbs_surface.h"
#include "sdk/io/native/writer/znx_native_geometry_writer.h"
#include "sdk/io/native/writer/znx_native_writer_a.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_node_attribute.h"

// Builds a new geometry writer on the shared context for each call. Its tail runs this writer's
// own WriteGeometryLayers with mShapePointOrder swapped to the order passed in, then puts the
// previous order back. Because of that, WriteShape and the inline shapes inside the tail see the
// given order, and an outer tail keeps its own order once an inner one finishes.
ZnxNativeGeometryWriter ZnxNativeWriterA::GeometryWriter() {
  ZnxNativeGeometryWriter writer(mContext);
  writer.mTail = [this](ZnxLayerContainer* geometry, const std::vector<int32_t>* order) {
    const std::vector<int32_t>* saved = mShapePointOrder;
    mShapePointOrder = order;
    WriteGeometryLayers(geometry);
    mShapePointOrder = saved;
  };
  return writer;
}

// Each of these four wrappers hands the mesh to a fresh geometry writer and returns true whatever
// that writer did.
bool ZnxNativeWriterA::WriteMeshSmoothness(ZnxMesh* mesh) {
  GeometryWriter().WriteMeshSmoothness(mesh);
  return true;
}

bool ZnxNativeWriterA::WriteMeshVertices(ZnxMesh* mesh) {
  GeometryWriter().WriteMeshVertices(mesh);
  return true;
}

bool ZnxNativeWriterA::WritePolygonVertexIndex(ZnxMesh* mesh) {
  GeometryWriter().WritePolygonVertexIndex(mesh);
  return true;
}

bool ZnxNativeWriterA::WriteMeshEdges(ZnxMesh* mesh) {
  GeometryWriter().WriteMeshEdges(mesh);
  return true;
}

bool ZnxNativeWriterA::WriteMesh(ZnxMesh* mesh) {
  // A null mesh, or one with no control points, writes nothing at all (not even GeometryVersion)
  // and still counts as success.
  if (!mesh || mesh->GetControlPointsCount() <= 0) return true;
  // The topology fields go out in this fixed order, and the layer blocks follow them. Only the
  // layer step's result is returned.
  WriteMeshSmoothness(mesh);
  WriteMeshVertices(mesh);
  WritePolygonVertexIndex(mesh);
  WriteMeshEdges(mesh);
  return WriteGeometryLayers(mesh);
}

// These pass whole kinds to a fresh geometry writer and return its result unchanged.
bool ZnxNativeWriterA::WriteNurbs(ZnxNurbs* nurbs) { return GeometryWriter().WriteNurbs(nurbs); }
bool ZnxNativeWriterA::WriteNurbsSurface(ZnxNurbsSurface* surface) {
  return GeometryWriter().WriteNurbsSurface(surface);
}
bool ZnxNativeWriterA::WritePatch(ZnxPatch* patch) { return GeometryWriter().WritePatch(patch); }
bool ZnxNativeWriterA::WriteNurbsCurve(ZnxNurbsCurve* curve) { return GeometryWriter().WriteNurbsCurve(curve); }
bool ZnxNativeWriterA::WriteTrimNurbsSurface(ZnxTrimNurbsSurface* surface) {
  return GeometryWriter().WriteTrimNurbsSurface(surface);
}
bool ZnxNativeWriterA::WriteBoundary(ZnxBoundary* boundary) { return GeometryWriter().WriteBoundary(boundary); }
bool ZnxNativeWriterA::WriteSubDiv(ZnxSubDiv* subdiv) { return GeometryWriter().WriteSubDiv(subdiv); }

bool ZnxNativeWriterA::WriteShape(ZnxShape* shape, const char* name, ZnxGeometry* base) {
  // A missing shape or base returns false before anything is written. A null name becomes an empty
  // string after the field name.
  if (!shape || !base) return false;
  ZnxFieldStream* s = mContext.mStream;
  s->BeginField("Shape");
  s->WriteString(name ? name : "");
  s->BeginBlock();
  // The deltas against base use whatever order mShapePointOrder holds at this moment, which a
  // running tail may have swapped in.
  GeometryWriter().WriteShapeDeltas(shape, base, mShapePointOrder);
  s->EndBlock();
  s->EndField();
  return true;
}

bool ZnxNativeWriterA::WriteLayers(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  // The Layer blocks are built from the element-to-number pairs that the element writers put into
  // numbers. That set must therefore be complete before this runs.
  GeometryWriter().WriteLayerBlocks(geometry, numbers);
  return true;
}

bool ZnxNativeWriterA::WriteGeometryLayers(ZnxLayerContainer* geometry) {
  // GeometryVersion is the first field of every layer section, whatever the geometry kind.
  mContext.mStream->WriteIntField("GeometryVersion", 124);
  // Starts empty. Each element writer below adds every element it writes, with its number, and
  // WriteLayers then reads it.
  ZnxSortedSet numbers(20);
  const int32_t type = geometry->GetAttributeType();
  // Only meshes get the normal through hole elements. Every geometry kind gets the material and
  // texture elements and the Layer blocks.
  if (type == ZnxNodeAttribute::eMesh) {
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
  WriteLayerElementTextures(geometry, numbers);
  // This must come after all the element writers, because they fill numbers.
  WriteLayers(geometry, numbers);
  // Blend shapes have no section of their own in this layout: their first targets ride here.
  if (type != ZnxNodeAttribute::eTrimNurbsSurface)
    GeometryWriter().WriteInlineShapes(ZnxObjectCast<ZnxGeometry>(geometry), mShapePointOrder);
  // Always reports success. The element writers' results are not checked.
  return true;
}
