#include "sdk/io/znx_scene_utility_lookup.h"

namespace {

// Filled once at class registration, before any reader runs; read-only afterwards.
ZnxSceneUtilityLookup sSceneUtilities;

}  // namespace

void ZnxSetSceneUtilityLookup(const ZnxSceneUtilityLookup& lookup) { sSceneUtilities = lookup; }

const ZnxSceneUtilityLookup& ZnxGetSceneUtilityLookup() { return sSceneUtilities; }
