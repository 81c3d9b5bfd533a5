#include "viewer/display_object_factory.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_object.h"
#include "sdk/scene/znx_node.h"
#include "viewer/node_display_object.h"

// The drawables of textures, materials, nulls, markers, skeletons, lights, cameras, meshes and
// skins come with the GPU renderer; they take their places in the class order ahead of the
// node entry. Until then those objects have no display object and are not drawn.
SceneDisplayObject* CreateDisplayObjectByClass(ZnxObject* object, ViewerCore* core) {
  if (!object) return nullptr;
  if (ZnxNode* node = ZnxObjectCast<ZnxNode>(object)) return ZnxNew<NodeDisplayObject>(node, core);
  return nullptr;
}
