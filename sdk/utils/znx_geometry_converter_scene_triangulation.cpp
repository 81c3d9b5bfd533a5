// Triangulating whole scenes and single node attributes, and putting the result in place on
// the nodes that used the original.

#include "sdk/foundation/znx_array.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/utils/znx_geometry_converter.h"

// Triangulates every node attribute listed among the scene's sources; the result is false if any
// one fails, but the rest are still converted.
bool ZnxGeometryConverter::TriangulateScene(ZnxScene* scene, bool replace, bool legacy) {
  if (!scene) return false;
  // The attributes are gathered first so that destroying or replacing them during conversion does
  // not shift the source list being walked; each one's destination count is kept at the same
  // index.
  ZnxArray<ZnxNodeAttribute*> attributes;
  ZnxArray<int32_t> destinations;
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxNodeAttribute>(); i < n; ++i) {
    ZnxNodeAttribute* attribute = scene->GetSourceObject<ZnxNodeAttribute>(i);
    if (!attribute) continue;
    attributes.Add(attribute);
    destinations.Add(attribute->GetRootProperty().CountDestinations());
  }
  bool result = true;
  for (int32_t i = 0; i < attributes.GetCount(); ++i) {
    ZnxNodeAttribute* attribute = attributes[i];
    ZnxNodeAttribute* made = TriangulateNodeRecursive(attribute, replace, legacy);
    if (!made) {
      result = false;
      continue;
    }
    // Getting the same attribute back means nothing was swapped on its nodes: a kind without
    // polygons or a mesh already made of triangles.
    if (replace && made == attribute) {
      const ZnxProperty& root = attribute->GetRootProperty();
      const int32_t now = root.CountDestinations();
      // It is destroyed only when nothing feeds it, at most one destination remains and it has
      // fewer than it started with: 2 destinations before and 1 after destroys it, while 1 before
      // and 1 after keeps it.
      if (root.CountSources() == 0 && now <= 1 && now < destinations[i]) attribute->Destroy();
    }
  }
  return result;
}

// Returns the attribute itself when there is nothing to triangulate, nullptr on failure, or the
// new mesh, which is then placed on every node that held the attribute.
ZnxNodeAttribute* ZnxGeometryConverter::TriangulateNodeRecursive(ZnxNodeAttribute* attribute, bool replace,
                                                                 bool legacy) {
  if (!attribute) return nullptr;
  ZnxNodeAttribute* replacement = nullptr;
  const int32_t type = attribute->GetAttributeType();
  if (type == ZnxNodeAttribute::eNurbs || type == ZnxNodeAttribute::ePatch ||
      type == ZnxNodeAttribute::eNurbsSurface) {
    // Surfaces become meshes of triangles over their evaluated grid.
    replacement = TessellateSurface(ZnxObjectCast<ZnxGeometry>(attribute));
    if (!replacement) return nullptr;
  } else if (type != ZnxNodeAttribute::eMesh) {
    // Every other kind has no polygons to cut.
    return attribute;
  } else {
    ZnxMesh* mesh = ZnxObjectCast<ZnxMesh>(attribute);
    // A mesh already of triangles is returned unchanged, and so is an attribute whose cast fails.
    if (!mesh || mesh->HasOnlyTriangles()) return attribute;
    // Meshes with bad polygons or without control points fail.
    if (mesh->HasBadPolygons() || mesh->GetControlPointsCount() == 0) return nullptr;
    ZnxMesh* made = legacy ? TriangulateMeshLegacy(mesh) : TriangulateMesh(mesh);
    if (!made) return nullptr;
    // The old mesh's polygon records, a copy of its corner indices and its control point count are
    // stored on the new mesh as the topology it was made from.
    ZnxArray<int32_t> polygonVertices;
    polygonVertices.Resize(mesh->GetPolygonVertexCount());
    for (int32_t i = 0; i < polygonVertices.GetCount(); ++i) polygonVertices[i] = mesh->GetPolygonVertices()[i];
    made->SetSourceTopology(mesh->GetPolygonRecords(), polygonVertices, mesh->GetControlPointsCount());
    replacement = made;
  }

  ZnxGeometry* oldGeometry = ZnxObjectCast<ZnxGeometry>(attribute);
  // Shape channel animation is copied only when the attribute belongs to a scene.
  if (ZnxScene* scene = attribute->GetScene()) {
    CopyShapeChannelAnimation(scene, oldGeometry, ZnxObjectCast<ZnxGeometry>(replacement));
  }
  // Nodes are collected before any change, since removing the attribute from a node may change
  // what GetNode returns mid-loop.
  ZnxArray<ZnxNode*> nodes;
  for (int32_t i = 0, n = attribute->GetNodeCount(); i < n; ++i) {
    if (ZnxNode* node = attribute->GetNode(i)) nodes.Add(node);
  }
  for (ZnxNode* node : nodes) {
    // With replace off the original stays on the node ahead of the replacement.
    if (replace) node->RemoveNodeAttribute(attribute);
    node->AddNodeAttribute(replacement);
    // Added last, the replacement becomes the default attribute.
    node->SetDefaultNodeAttributeIndex(node->GetNodeAttributeCount() - 1);
  }
  // Only with replace is the original's blend shape data removed and the original destroyed;
  // otherwise it lives on beside the new geometry.
  if (replace) {
    RemoveBlendShapes(oldGeometry, true);
    attribute->Destroy();
  }
  return replacement;
}

// NURBS and patches are tessellated directly; a NURBS surface first becomes a temporary ZnxNurbs
// that is tessellated and then destroyed, and any other geometry yields nullptr.
ZnxMesh* ZnxGeometryConverter::TessellateSurface(ZnxGeometry* surface) {
  if (ZnxNurbs* nurbs = ZnxObjectCast<ZnxNurbs>(surface)) return TessellateNurbs(nurbs);
  if (ZnxPatch* patch = ZnxObjectCast<ZnxPatch>(surface)) return TessellatePatch(patch);
  ZnxNurbsSurface* nurbsSurface = ZnxObjectCast<ZnxNurbsSurface>(surface);
  ZnxNurbs* nurbs = nurbsSurface ? MakeNurbsFromNurbsSurface(nurbsSurface) : nullptr;
  if (!nurbs) return nullptr;
  ZnxMesh* mesh = TessellateNurbs(nurbs);
  // The go-between leaves with its own deformer copies.
  RemoveBlendShapes(nurbs, false);
  // The temporary is destroyed whether or not tessellation produced a mesh.
  nurbs->Destroy();
  return mesh;
}
