#include "sdk/utils/znx_scene_utility_registration.h"

#include "sdk/io/znx_scene_utility_lookup.h"
#include "sdk/utils/znx_legacy_renaming_strategy.h"

namespace {

bool DecodeLegacyNames(ZnxScene* scene) {
  ZnxLegacyRenamingStrategy strategy;
  return scene && strategy.DecodeScene(scene);
}

}  // namespace

void ZnxRegisterSceneUtilityLookup() {
  ZnxSceneUtilityLookup lookup;
  lookup.mDecodeLegacyNames = &DecodeLegacyNames;
  ZnxSetSceneUtilityLookup(lookup);
}
