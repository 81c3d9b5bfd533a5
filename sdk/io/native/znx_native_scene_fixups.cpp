/*
 * Implements the repairs that run on a scene after a native read; each one walks one kind of
 * object in the scene and changes it in place. Two helpers support them: a table that turns
 * positions in a camera switcher's name list into positions among the scene's cameras, and the
 * list of a constraint's reference properties whose links get reversed. The five repairs share no
 * state. The camera remap and the producer binding return at once on a null scene, while the other
 * three require a scene.
 */
#include "sdk/io/native/znx_native_scene_fixups.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_vertex_cache_deformer.h"
#include "sdk/shading/znx_cache.h"
#include "sdk/shading/znx_constraint.h"
#include "sdk/shading/znx_constraint_aim.h"
#include "sdk/shading/znx_constraint_parent.h"
#include "sdk/shading/znx_constraint_single_chain_ik.h"
#include "sdk/shading/znx_constraint_transfer.h"

namespace {

// Position 1..n of name list entry i-1 among the cameras, or -1.
std::vector<int32_t> SceneFixupsCameraMap(ZnxScene* scene, const ZnxCameraSwitcher* switcher) {
  // The table has n + 1 slots so that a 1-based list position can index it directly. Slot 0 stays
  // -1 and is never used.
  const int32_t n = switcher->GetCameraNameCount();
  std::vector<int32_t> map(static_cast<size_t>(n) + 1, -1);
  const int32_t cameras = scene->GetSourceObjectCount<ZnxCamera>();
  std::vector<const char*> names(static_cast<size_t>(cameras), "");
  for (int32_t c = 0; c < cameras; ++c) {
    const ZnxCamera* camera = scene->GetSourceObject<ZnxCamera>(c);
    const char* name = camera->GetName();
    // A camera with an empty name is matched by the name of its first node, when it has a node.
    if (!*name && camera->GetNode(0)) name = camera->GetNode(0)->GetName();
    names[static_cast<size_t>(c)] = name;
  }
  for (int32_t i = 1; i <= n; ++i) {
    const char* wanted = switcher->GetCameraName(i - 1);
    // A null entry in the name list leaves its slot at -1. Example: a name list of B, A with
    // cameras A, B gives map[1] = 2 and map[2] = 1.
    for (int32_t c = 0; wanted && c < cameras; ++c) {
      // Only the first camera with the wanted name is used, so duplicate names map to the lowest
      // camera position.
      if (std::strcmp(names[static_cast<size_t>(c)], wanted) == 0) {
        map[static_cast<size_t>(i)] = c + 1;
        break;
      }
    }
  }
  return map;
}

// The constraint's reference properties that older files connected the wrong way round.
std::vector<ZnxProperty> SceneFixupsConstraintReferences(ZnxConstraint* constraint) {
  // The property names depend on the constraint's kind, but only when the object's class matches
  // that kind. A constraint whose kind and class disagree yields an empty list.
  std::vector<const char*> names;
  switch (constraint->GetConstraintKind()) {
    case ZnxConstraint::ePosition:
    case ZnxConstraint::eRotation:
    case ZnxConstraint::eScale:
      if (ZnxObjectCast<ZnxConstraintTransfer>(constraint)) names = {"Constrained Object"};
      break;
    case ZnxConstraint::eParent:
      if (ZnxObjectCast<ZnxConstraintParent>(constraint)) names = {"Constrained object (Child)"};
      break;
    case ZnxConstraint::eSingleChainIK:
      if (ZnxObjectCast<ZnxConstraintSingleChainIK>(constraint)) names = {"First Joint", "End Joint"};
      break;
    case ZnxConstraint::eAim:
      if (ZnxObjectCast<ZnxConstraintAim>(constraint)) names = {"Constrained Object"};
      break;
    default:
      break;
  }
  std::vector<ZnxProperty> out;
  for (const char* name : names) {
    // Names that the constraint does not have are dropped, so the result can be shorter than the
    // list of names.
    ZnxProperty property = constraint->FindProperty(name);
    if (property.IsValid()) out.push_back(property);
  }
  return out;
}

}  // namespace

// The switcher is found through the global settings and then through its first node, which yields
// the switcher attached to that node. With no switcher, or an empty name list, nothing changes.
void ZnxNativeRemapCameraSwitcherIndices(ZnxScene* scene) {
  ZnxGlobalCameraSettings* settings = scene ? scene->GetGlobalCameraSettings() : nullptr;
  ZnxCameraSwitcher* held = settings ? settings->GetCameraSwitcher() : nullptr;
  ZnxNode* node = held ? held->GetNode(0) : nullptr;
  ZnxCameraSwitcher* switcher = node ? node->GetCameraSwitcher() : nullptr;
  if (!switcher) return;
  const int32_t n = switcher->GetCameraNameCount();
  if (n == 0) return;
  const std::vector<int32_t> map = SceneFixupsCameraMap(scene, switcher);
  // Truncated toward zero: a key of 1.9 names the first camera.
  auto remapped = [&](double value, int32_t& to) {
    // The negated test also rejects NaN. With n = 3, the values 3.7 (position 3) is accepted,
    // while 4.0 and 0.5 are rejected and left unchanged.
    if (!(value >= 1.0 && value < static_cast<double>(n) + 1.0)) return false;
    const auto position = static_cast<size_t>(value);
    // A name-list entry that matched no camera leaves the value as it is.
    if (map[position] == -1) return false;
    to = map[position];
    return true;
  };
  for (int32_t s = 0, stacks = scene->GetSourceObjectCount<ZnxAnimStack>(); s < stacks; ++s) {
    ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(s);
    for (int32_t l = 0, layers = stack->GetLayerCount(); l < layers; ++l) {
      // The curve node is only looked up in each layer, never created, so layers without one are
      // skipped.
      ZnxAnimCurveNode* curveNode = switcher->CameraIndex.GetCurveNodeInLayer(stack->GetLayer(l), false);
      if (!curveNode) continue;
      int32_t to = 0;
      // The channel holds an int: its value is taken whole.
      const double value = curveNode->GetChannelValue(0, 0.0f);
      // The channel's default value is remapped first. Then only the keys of the first curve on
      // channel 0 are remapped.
      if (remapped(value, to)) curveNode->SetChannelValue(0, to);
      ZnxAnimCurve* curve = curveNode->GetCurveCount(0) > 0 ? curveNode->GetCurve(0) : nullptr;
      for (int32_t k = 0, keys = curve ? curve->KeyGetCount() : 0; k < keys; ++k) {
        // The variable to is written only when remapped succeeds, so a key that fails the check
        // keeps its own value.
        if (remapped(curve->KeyGetValue(k), to)) curve->KeySetValue(k, static_cast<float>(to));
      }
    }
  }
}

void ZnxNativeUpgradeLightAngles(ZnxScene* scene) {
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxLight>(); i < n; ++i) {
    ZnxLight* light = scene->GetSourceObject<ZnxLight>(i);
    const ZnxProperty hotSpot = light->FindProperty("HotSpot");
    // The copy happens only when the angle's value origin is 1; other origins keep the value the
    // angle already has.
    if (hotSpot.IsValid() && light->InnerAngle.GetValueOrigin() == 1) light->InnerAngle.CopyValue(hotSpot);
    const ZnxProperty cone = light->FindProperty("Cone angle");
    if (cone.IsValid() && light->OuterAngle.GetValueOrigin() == 1) light->OuterAngle.CopyValue(cone);
  }
}

void ZnxNativeReconnectConstraints(ZnxScene* scene) {
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxConstraint>(); i < n; ++i) {
    ZnxConstraint* constraint = scene->GetSourceObject<ZnxConstraint>(i);
    for (ZnxProperty& property : SceneFixupsConstraintReferences(constraint)) {
      ZnxObject* target = property.GetDestination(0);
      if (!target) continue;
      // Only the first destination is moved. It is disconnected before the set request, so if the
      // request is refused the property is left with neither link.
      property.DisconnectDestination(target);
      if (!property.NotifySetRequest()) continue;
      // Existing sources are cleared so that the target becomes the property's only source.
      property.DisconnectAllSources();
      if (property.ConnectSource(target)) {
        // The value origin and the done notice are set only when the new source link succeeds.
        property.SetValueOrigin(0);
        property.NotifySetDone();
      }
    }
  }
}

void ZnxNativeBindProducerCameraPositions(ZnxScene* scene) {
  ZnxGlobalCameraSettings* settings = scene ? scene->GetGlobalCameraSettings() : nullptr;
  if (!settings) return;
  ZnxCamera* const cameras[] = {
      settings->GetCameraProducerPerspective(), settings->GetCameraProducerBack(),
      settings->GetCameraProducerBottom(),      settings->GetCameraProducerFront(),
      settings->GetCameraProducerLeft(),        settings->GetCameraProducerRight(),
      settings->GetCameraProducerTop(),
  };
  for (ZnxCamera* camera : cameras) {
    ZnxNode* node = camera ? camera->GetNode(0) : nullptr;
    // Cameras that are missing, have no node, or whose node's translation has a curve node are
    // skipped.
    if (!node || node->LclTranslation.GetCurveNode(false)) continue;
    node->LclTranslation.AssignHandle(camera->Position);
  }
}

void ZnxNativeFixVertexCacheChannelTypes(ZnxScene* scene) {
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxVertexCacheDeformer>(); i < n; ++i) {
    ZnxVertexCacheDeformer* deformer = scene->GetSourceObject<ZnxVertexCacheDeformer>(i);
    ZnxCache* cache = deformer ? deformer->GetCache() : nullptr;
    // Deformers without a cache, or whose cache file does not open, are skipped. The close below
    // runs only for caches that were opened.
    if (!cache || !cache->OpenFileForRead()) continue;
    const ZnxString name = deformer->ChannelName.Get<ZnxString>();
    const int32_t channel = cache->GetChannelIndex(name.CStr());
    ZnxString interpretation;
    // A channel name the cache does not have gives -1, and then the deformer keeps its type.
    if (channel >= 0 && cache->GetChannelInterpretation(channel, interpretation))
      deformer->TakeChannelTypeFrom(interpretation.CStr());
    cache->CloseFile();
  }
}
