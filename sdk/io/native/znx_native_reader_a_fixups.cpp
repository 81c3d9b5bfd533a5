// What a 6.x scene keeps the way older versions held it, brought into the current form once
// the sections are read: media names, producer cameras, switcher indices, trimmed-surface
// regions, subdivision meshes, blend-shape weights, layered-texture alphas, spot-light angles,
// legacy characters and reversed constraint links.

#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/geometry/znx_subdiv.h"
#include "sdk/geometry/znx_trim_nurbs_surface.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_reader_a.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_layered_texture.h"
#include "sdk/shading/znx_texture.h"

namespace {

// The scene's objects of a class, gathered first: the fix-ups may destroy some as they go.
template <typename T>
std::vector<T*> FixupsAObjects(ZnxScene* scene) {
  std::vector<T*> objects;
  const int32_t count = scene->GetSourceObjectCount<T>();
  for (int32_t i = 0; i < count; ++i) {
    if (T* object = scene->GetSourceObject<T>(i)) objects.push_back(object);
  }
  return objects;
}

// Moves the animation of the weight property onto the channel's "DeformPercent", layer by
// layer, and destroys the old curve nodes.
void FixupsAMoveWeightCurves(ZnxScene* scene, ZnxProperty& weight, ZnxBlendShapeChannel* channel) {
  for (ZnxAnimStack* stack : FixupsAObjects<ZnxAnimStack>(scene)) {
    for (int32_t l = 0; l < stack->GetLayerCount(); ++l) {
      ZnxAnimLayer* layer = stack->GetLayer(l);
      ZnxAnimCurveNode* old = layer ? weight.GetCurveNodeInLayer(layer, false) : nullptr;
      if (!old) continue;
      ZnxAnimCurveNode* moved = channel->DeformPercent.GetCurveNodeInLayer(layer, true);
      if (moved) {
        for (int32_t k = 0; k < old->GetChannelCount() && k < moved->GetChannelCount(); ++k) {
          moved->SetChannelValue(k, old->GetChannelValue(k, 0.0f));
          while (old->GetCurveCount(k) > 0) {
            ZnxAnimCurve* curve = old->GetCurve(k);
            old->DisconnectFromChannel(curve, k);
            moved->ConnectToChannel(curve, k);
          }
        }
      }
      old->Destroy();
    }
  }
}

}  // namespace

void ZnxNativeReaderA::ResolveMediaNames(ZnxDocument* document) {
  if (!document || !mStream) return;
  std::vector<ZnxString> fileNames;
  std::vector<ZnxString> mediaNames;
  const int32_t textures = document->GetSourceObjectCount<ZnxFileTexture>();
  for (int32_t i = 0; i < textures; ++i) {
    ZnxFileTexture* texture = document->GetSourceObject<ZnxFileTexture>(i);
    if (!texture) continue;
    const ZnxString cleaned = ZnxPathUtils::Clean(texture->GetFileName());
    texture->SetFileName(cleaned.CStr());
    if (!*texture->GetRelativeFileName()) texture->SetRelativeFileName(mStream->GetRelativeToFile(cleaned.CStr()).CStr());
    fileNames.push_back(cleaned);
    mediaNames.push_back(texture->GetMediaName());
  }
  auto fileOf = [&](const char* media) -> const ZnxString* {
    for (size_t i = 0; media && *media && i < mediaNames.size(); ++i) {
      if (mediaNames[i] == media) return &fileNames[i];
    }
    return nullptr;
  };
  auto* scene = ZnxObjectCast<ZnxScene>(document);
  if (!scene) return;
  // Cameras and lights named their pictures by media name; the files are the textures'.
  for (ZnxCamera* camera : FixupsAObjects<ZnxCamera>(scene)) {
    if (const ZnxString* file = fileOf(camera->GetBackgroundMediaName())) camera->SetBackgroundTextureName(file->CStr());
    if (const ZnxString* file = fileOf(camera->GetForegroundMediaName())) camera->SetForegroundTextureName(file->CStr());
  }
  for (ZnxLight* light : FixupsAObjects<ZnxLight>(scene)) {
    const ZnxString current = light->FileName.Get<ZnxString>();
    if (const ZnxString* file = fileOf(current.CStr())) light->FileName.Set<ZnxString>(*file);
  }
}

void ZnxNativeReaderA::RunPostReadFixups(ZnxScene* scene) {
  if (!scene) return;
  // Producer cameras and the camera switcher: the global camera settings take them over, and
  // the producer camera nodes go.
  if (ZnxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings()) {
    std::vector<int32_t> producers;
    for (int32_t i = 0; i < mNames.GetCount(); ++i) {
      auto* node = ZnxObjectCast<ZnxNode>(static_cast<ZnxObject*>(mNames.GetAt(i)));
      if (!node) continue;
      ZnxNodeAttribute* attribute = node->GetNodeAttribute();
      if (auto* camera = ZnxObjectCast<ZnxCamera>(attribute)) {
        if (cameras->CopyProducerCamera(node->GetName(), camera)) producers.push_back(i);
      } else if (auto* switcher = ZnxObjectCast<ZnxCameraSwitcher>(attribute)) {
        cameras->SetCameraSwitcher(switcher);
      }
    }
    for (auto it = producers.rbegin(); it != producers.rend(); ++it) {
      auto* node = ZnxObjectCast<ZnxNode>(static_cast<ZnxObject*>(mNames.GetAt(*it)));
      mNames.RemoveAt(*it);
      if (node) node->Destroy(false);
    }
  }
  if (scene->GetRootNode()) scene->FixLegacyInheritType(scene->GetRootNode());
  ZnxNativeReaderB* content = GetContentReader();
  content->RemapCameraSwitcherIndices(scene);

  for (ZnxTrimNurbsSurface* trim : FixupsAObjects<ZnxTrimNurbsSurface>(scene)) trim->RebuildRegions();

  // A subdivision's base is the node's second attribute and its finest level the last one;
  // only meshes can serve.
  for (ZnxSubDiv* subdivision : FixupsAObjects<ZnxSubDiv>(scene)) {
    ZnxNode* node = subdivision->GetNode(0);
    if (!node) continue;
    if (auto* base = ZnxObjectCast<ZnxMesh>(node->GetNodeAttributeByIndex(1))) subdivision->SetBaseMesh(base);
    const int32_t count = node->GetNodeAttributeCount();
    if (count >= 3) {
      if (auto* finest = ZnxObjectCast<ZnxMesh>(node->GetNodeAttributeByIndex(count - 1))) {
        subdivision->SetFinestMesh(finest);
      }
    }
  }

  // Blend-shape weights were properties named after the target shapes.
  for (ZnxGeometry* geometry : FixupsAObjects<ZnxGeometry>(scene)) {
    const int32_t deformers = geometry->GetDeformerCount(ZnxDeformer::eBlendShape);
    for (int32_t d = 0; d < deformers; ++d) {
      auto* blendShape = static_cast<ZnxBlendShape*>(geometry->GetDeformer(d, ZnxDeformer::eBlendShape));
      for (int32_t c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
        ZnxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
        ZnxShape* shape = channel ? channel->GetTargetShape(0) : nullptr;
        if (!shape) continue;
        ZnxProperty weight = geometry->FindProperty(shape->GetName(), true);
        if (!weight.IsValid() && geometry->GetNode(0)) weight = geometry->GetNode(0)->FindProperty(shape->GetName(), true);
        if (!weight.IsValid()) continue;
        channel->DeformPercent.CopyValue(weight);
        FixupsAMoveWeightCurves(scene, weight, channel);
        weight.Destroy();
      }
    }
  }

  for (ZnxLayeredTexture* layered : FixupsAObjects<ZnxLayeredTexture>(scene)) {
    const int32_t count = layered->GetSourceObjectCount<ZnxTexture>();
    for (int32_t i = 0; i < count; ++i) {
      if (ZnxTexture* texture = layered->GetSourceObject<ZnxTexture>(i)) {
        layered->SetTextureAlpha(i, texture->GetTextureAlpha());
      }
    }
  }

  // Spot-light angles under their old names.
  for (ZnxLight* light : FixupsAObjects<ZnxLight>(scene)) {
    const ZnxProperty hotSpot = light->FindProperty("HotSpot", true);
    if (hotSpot.IsValid()) light->InnerAngle.CopyValue(hotSpot);
    const ZnxProperty cone = light->FindProperty("Cone angle", true);
    if (cone.IsValid()) light->OuterAngle.CopyValue(cone);
  }

  // 6.x characters hold their values in the legacy form, whatever they say.
  for (ZnxCharacter* character : FixupsAObjects<ZnxCharacter>(scene)) {
    character->SetCharacterVersion(0);
    character->ConvertFromLegacy();
  }
  content->ReconnectConstraints(scene);
  content->BindProducerCameraPositions(scene);
}
