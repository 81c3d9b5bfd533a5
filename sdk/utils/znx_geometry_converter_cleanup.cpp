// Scene-wide clean-up before display: unusable polygons out, far-away content re-centred.

#include <unordered_set>
#include <vector>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/utils/znx_geometry_converter.h"

namespace {

// A stack and a visited set of its own: the hierarchy a file describes can be deep, and
// after a failed read it may even loop.
void RemoveBadPolygonsBelow(ZnxNode* start, ZnxArray<ZnxNode*>* nodes) {
  std::vector<ZnxNode*> pending{start};
  std::unordered_set<ZnxNode*> visited;
  while (!pending.empty()) {
    ZnxNode* node = pending.back();
    pending.pop_back();
    if (!node || !visited.insert(node).second) continue;
    if (ZnxMesh* mesh = node->GetMesh()) {
      if (mesh->RemoveBadPolygons() > 0) {
        bool shortPolygon = false;
        for (int32_t p = 0, n = mesh->GetPolygonCount(); p < n && !shortPolygon; ++p) {
          shortPolygon = mesh->GetPolygonSize(p) < 3;
        }
        if (mesh->GetPolygonCount() == 0 || shortPolygon) mesh->Destroy();
        if (nodes) nodes->Add(node);
      }
    }
    // Children in order, so that the nodes are listed as a depth-first walk meets them.
    for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) pending.push_back(node->GetChild(i));
  }
}

}  // namespace

void ZnxGeometryConverter::RemoveBadPolygonsFromMeshes(ZnxScene* scene, ZnxArray<ZnxNode*>* nodes) {
  if (nodes) nodes->Clear();
  ZnxNode* root = scene ? scene->GetRootNode() : nullptr;
  if (root) RemoveBadPolygonsBelow(root, nodes);
}

bool ZnxGeometryConverter::RecenterScene(ZnxScene* scene, double threshold) {
  ZnxNode* root = scene ? scene->GetRootNode() : nullptr;
  if (!root || root->GetChildCount() == 0) return false;
  ZnxVector4 min, max, center;
  if (!scene->ComputeBoundingBoxMinMaxCenter(min, max, center, false)) return false;
  center[3] = 0.0;
  if (threshold > center.Length()) return false;
  ZnxNode* recenter = ZnxNode::Create(static_cast<ZnxObject*>(scene), "Re-center Root Node");
  if (!recenter) return false;
  const double moved[3] = {-center[0], -center[1], -center[2]};
  recenter->LclTranslation.Set(moved, 14);
  ZnxArray<ZnxNode*> children;
  for (int32_t i = 0, n = root->GetChildCount(); i < n; ++i) {
    if (ZnxNode* child = root->GetChild(i)) children.Add(child);
  }
  for (ZnxNode* child : children) {
    root->RemoveChild(child);
    recenter->AddChild(child);
  }
  root->AddChild(recenter);
  return true;
}
