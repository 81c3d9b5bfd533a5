#pragma once
// The adaptations both native writers make to a scene for older versions: blend-shape
// weights as geometry properties, area lights as point lights with the older cone names,
// hidden character roll properties and constrained-object references in the older
// direction. Every change is recorded in the given change list, so that the writer's restore
// takes it back exactly; nothing is destroyed.

#include "sdk/io/native/writer/znx_native_scene_changes.h"
#include "sdk/io/native/writer/znx_native_write_support.h"

class ZnxScene;

// The character roll properties the older versions do not know, in the order they are
// hidden; the 6.x layout also hides the leaf-roll ones.
void ZnxHideNativeCharacterRollProperties(ZnxScene* scene, ZnxHiddenPropertyList& hidden, bool withLeafRolls);
// The 40 names "Leaf" + limb + "Roll" + n.
const char* ZnxNativeLeafRollName(int32_t index);
constexpr int32_t kZnxNativeLeafRollNameCount = 40;
// Blend-shape weights as geometry properties named after each channel's first target shape,
// with the value and the first layer's animation of "DeformPercent". With hideChannelCurves
// the channels' curve nodes and "DeformPercent" are left out of the file (the 7.x form),
// never destroyed.
void ZnxMirrorBlendShapeWeights(ZnxScene* scene, ZnxNativeSceneChanges& changes, ZnxHiddenPropertyList& hidden,
                                bool hideChannelCurves);
// Light type 3 becomes 0; "HotSpot" and "Cone angle" carry the inner and outer angles.
void ZnxAdaptNativeAreaLights(ZnxScene* scene, ZnxNativeSceneChanges& changes);
void ZnxAddNativeLegacyLightCones(ZnxScene* scene, ZnxNativeSceneChanges& changes);
// Each constraint's constrained-object references point from the property to the object.
void ZnxReverseNativeConstraintReferences(ZnxScene* scene, ZnxNativeSceneChanges& changes);
