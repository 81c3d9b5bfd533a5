/*
 * Scans the scene's nodes by index and returns the first without a parent; a null scene gives
 * null.
 */
#include "sdk/foundation/znx_scene_root_node.h"

#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

ZnxNode* ZnxFindSceneRootNode(const ZnxScene* scene) {
  if (!scene) return nullptr;
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxNode>(); i < n; ++i) {
    ZnxNode* node = scene->GetSourceObject<ZnxNode>(i);
    if (node && !node->GetParent()) return node;
  }
  return nullptr;
}
