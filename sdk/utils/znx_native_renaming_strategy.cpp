/*
 * Renames the objects of a scene for native files on top of the legacy strategy. RenameNative
 * hands a fixed class list and a skip rule to RenameSources, in both directions. EncodeString puts
 * the scene-name rule in front of the legacy clash handling. The scene-name counter is one atomic
 * shared by every instance in the process.
 */
#include "sdk/utils/znx_native_renaming_strategy.h"

#include <atomic>
#include <iterator>

#include "sdk/foundation/znx_name_escaping.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/object/znx_object.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_constraint.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_pose.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

// Shared by every strategy of the process, so two encodes never give one "SCENE" suffix twice.
std::atomic<int32_t> gNativeRenamingSceneCount{1};

}  // namespace

bool ZnxNativeRenamingStrategy::DecodeScene(ZnxScene* scene) { return RenameNative(scene, false); }

bool ZnxNativeRenamingStrategy::EncodeScene(ZnxScene* scene) { return RenameNative(scene, true); }

bool ZnxNativeRenamingStrategy::RenameNative(ZnxScene* scene, bool encode) {
  const ZnxClassId classes[] = {ZnxNode::ClassId,         ZnxNodeAttribute::ClassId,   ZnxPose::ClassId,
                                ZnxGlobalSettings::ClassId, ZnxSurfaceMaterial::ClassId, ZnxTexture::ClassId,
                                ZnxVideo::ClassId,        ZnxDeformer::ClassId,        ZnxSubDeformer::ClassId,
                                ZnxConstraint::ClassId};
  // A shape is a node attribute too, but its name ties it to its blend-shape channel.
  auto passOver = [encode](const ZnxObject* object) {
    // Only on encode are shapes skipped; decoding handles every object of the listed classes.
    return encode && ZnxObjectCast<ZnxShape>(object) != nullptr;
  };
  return RenameSources(scene, encode, classes, std::size(classes), passOver);
}

bool ZnxNativeRenamingStrategy::EncodeString(ZnxObjectName& name, bool flag) {
  bool changed = false;
  if (!flag) {
    ZnxString current = name.GetCurrentNameString();
    if (current.Upper() == "SCENE") {
      // fetch_add hands out the old value, so the first such name gets 1 and concurrent encodes
      // never share a number.
      ZnxAppendExactClashSuffix(current, gNativeRenamingSceneCount.fetch_add(1));
      name.SetCurrentName(current.CStr());
      changed = true;
    }
  }
  // The legacy clash check runs whether or not a suffix was added, and a change by either step
  // makes the result true.
  const bool clashed = ZnxLegacyRenamingStrategy::EncodeString(name, flag);
  return changed || clashed;
}
