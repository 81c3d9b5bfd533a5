#include "sdk/utils/znx_scene_utility_registration.h"

#include "sdk/io/znx_scene_utility_lookup.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/utils/znx_legacy_renaming_strategy.h"
#include "sdk/utils/znx_material_converter.h"

namespace {

bool DecodeLegacyNames(ZnxScene* scene) {
  ZnxLegacyRenamingStrategy strategy;
  return scene && strategy.DecodeScene(scene);
}

bool ConnectTexturesToMaterials(ZnxScene* scene) {
  if (!scene) return false;
  ZnxMaterialConverter converter(scene->GetManager(), nullptr);
  return converter.ConnectTexturesToMaterials(scene);
}

}  // namespace

void ZnxRegisterSceneUtilityLookup() {
  ZnxSceneUtilityLookup lookup;
  lookup.mDecodeLegacyNames = &DecodeLegacyNames;
  lookup.mConnectTexturesToMaterials = &ConnectTexturesToMaterials;
  ZnxSetSceneUtilityLookup(lookup);
}
