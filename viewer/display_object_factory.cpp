/*
 * Picks the display object for an SDK object by trying casts to SDK classes in a fixed order and
 * allocating the matching drawable with ZnxNew, which DestroyDisplayObjects later frees with
 * ZnxFree. Each drawable is a SceneDisplayObject, so constructing it attaches it to the object. A
 * null object, or one that matches no listed class, gives null.
 */
#include "viewer/display_object_factory.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_object.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_skeleton.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"
#include "viewer/camera_display_object.h"
#include "viewer/light_display_object.h"
#include "viewer/material_display_object.h"
#include "viewer/mesh_drawable.h"
#include "viewer/node_drawable.h"
#include "viewer/overlay_drawables.h"
#include "viewer/skin_display_object.h"
#include "viewer/texture_display_object.h"

// The first matching class wins.
SceneDisplayObject* CreateDisplayObjectByClass(ZnxObject* object, ViewerCore* core) {
  if (!object) return nullptr;
  if (ZnxTexture* texture = ZnxObjectCast<ZnxTexture>(object)) return ZnxNew<FileTextureDrawable>(texture, core);
  if (ZnxSurfaceMaterial* material = ZnxObjectCast<ZnxSurfaceMaterial>(object)) {
    return ZnxNew<MaterialDrawable>(material, core);
  }
  if (ZnxNull* null = ZnxObjectCast<ZnxNull>(object)) return ZnxNew<NullDrawable>(null, core);
  if (ZnxMarker* marker = ZnxObjectCast<ZnxMarker>(object)) return ZnxNew<MarkerDrawable>(marker, core);
  if (ZnxSkeleton* skeleton = ZnxObjectCast<ZnxSkeleton>(object)) return ZnxNew<SkeletonDrawable>(skeleton, core);
  if (ZnxLight* light = ZnxObjectCast<ZnxLight>(object)) return ZnxNew<LightDrawable>(light, core);
  if (ZnxCamera* camera = ZnxObjectCast<ZnxCamera>(object)) return ZnxNew<CameraDrawable>(camera, core);
  if (ZnxMesh* mesh = ZnxObjectCast<ZnxMesh>(object)) return ZnxNew<MeshDrawable>(mesh, core);
  if (ZnxSkin* skin = ZnxObjectCast<ZnxSkin>(object)) return ZnxNew<SkinDrawable>(skin, core);
  // This is checked last, so only nodes that matched none of the classes above get a NodeDrawable.
  if (ZnxNode* node = ZnxObjectCast<ZnxNode>(object)) return ZnxNew<NodeDrawable>(node, core);
  // No display object is made or attached for any other class.
  return nullptr;
}
