/*
 * Fills the readers' scene-utility lookup with three wrappers and installs it. Each wrapper builds
 * a renaming strategy or converter just for its call and answers false or null when its scene,
 * manager or NURBS argument is null.
 */
#include "sdk/utils/znx_scene_utility_registration.h"

#include "sdk/io/znx_scene_utility_lookup.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/utils/znx_geometry_converter.h"
#include "sdk/utils/znx_legacy_renaming_strategy.h"
#include "sdk/utils/znx_material_converter.h"

namespace {

bool DecodeLegacyNames(ZnxScene* scene) {
  ZnxLegacyRenamingStrategy strategy;
  return scene && strategy.DecodeScene(scene);
}

bool ConnectTexturesToMaterials(ZnxScene* scene) {
  if (!scene) return false;
  // The converter gets the scene's manager and a null second argument.
  ZnxMaterialConverter converter(scene->GetManager(), nullptr);
  return converter.ConnectTexturesToMaterials(scene);
}

ZnxNurbs* MakeFlippedNurbs(ZnxManager* manager, ZnxNurbs* nurbs, bool flipUV, bool flipLinks) {
  if (!manager || !nurbs) return nullptr;
  ZnxGeometryConverter converter(manager);
  return converter.MakeFlippedNurbs(nurbs, flipUV, flipLinks);
}

}  // namespace

void ZnxRegisterSceneUtilityLookup() {
  ZnxSceneUtilityLookup lookup;
  lookup.mDecodeLegacyNames = &DecodeLegacyNames;
  lookup.mConnectTexturesToMaterials = &ConnectTexturesToMaterials;
  lookup.mMakeFlippedNurbs = &MakeFlippedNurbs;
  ZnxSetSceneUtilityLookup(lookup);
}
