// Repairs of a version-5 scene at fixed points of the read: the relations an old-layout file
// keeps by name (children, targets), producer cameras and the switcher from new-layout models,
// camera backgrounds, merged duplicate textures and materials, and the fix-ups after a good read.

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_type_codes.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_native_scene_fixups.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"
#include "sdk/io/znx_scene_utility_lookup.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_subtree.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_deformer.h"

namespace {

// The first node of each name below the root, in the order a recursive child search meets
// them (depth first, children in order, each before its subtree): one walk for all the
// targets instead of one per target.
void V5FixupsIndexNodes(ZnxNode* root, ZnxNameMap& index) {
  for (ZnxNode* node : ZnxNodeSubtree(root)) {
    if (node != root && !index.Find(node->GetName())) index.Add(node->GetName(), node);
  }
}

// Each entry's node gets the target its name finds (none when it finds nothing).
void V5FixupsResolveTargets(ZnxNameMap& table, ZnxNameMap& nodes, bool up) {
  table.Sort();
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    const char* name = nullptr;
    auto* node = static_cast<ZnxNode*>(table.GetAt(i, &name));
    if (!node) continue;
    auto* target = static_cast<ZnxNode*>(nodes.Find(name));
    if (up) {
      node->SetTargetUp(target);
    } else {
      node->SetTarget(target);
    }
  }
}

// Merges each object into the first earlier one it equals, in scene order (the first of a kind
// stays); the pairs (duplicate, kept). Objects are compared only within a hash bucket, so the
// cost grows with the count, not its square.
template <typename Hash, typename Equal>
std::vector<std::pair<ZnxObject*, ZnxObject*>> V5FixupsMergeEqual(const std::vector<ZnxObject*>& objects, Hash hash,
                                                                  Equal equal) {
  std::unordered_map<size_t, std::vector<ZnxObject*>> kept;
  std::vector<std::pair<ZnxObject*, ZnxObject*>> merged;
  for (ZnxObject* object : objects) {
    if (!object) continue;
    std::vector<ZnxObject*>& bucket = kept[hash(object)];
    ZnxObject* match = nullptr;
    for (ZnxObject* candidate : bucket) {
      if (equal(candidate, object)) {
        match = candidate;
        break;
      }
    }
    if (match) {
      merged.emplace_back(object, match);
    } else {
      bucket.push_back(object);
    }
  }
  return merged;
}

// A hash of the class and of every property's value: vectors and colours by their components,
// texts by their characters, any other value as the number it reads as (0 when none).
size_t V5FixupsPropertyHash(ZnxObject* object) {
  size_t hash = std::hash<std::string>()(object->GetClassId().GetName());
  auto mix = [&hash](double value) { hash = hash * 31 + std::hash<double>()(value == 0.0 ? 0.0 : value); };
  for (ZnxProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p)) {
    switch (p.GetPropertyDataType().GetType()) {
      case eZnxDouble2:
      case eZnxDouble3:
      case eZnxDouble4: {
        const ZnxVector4 value = p.GetDouble4();
        for (int i = 0; i < 4; ++i) mix(value[i]);
        break;
      }
      case eZnxString:
        hash = hash * 31 + std::hash<std::string>()(p.Get<ZnxString>().CStr());
        break;
      default:
        mix(p.Get<double>());
        break;
    }
  }
  return hash;
}

// The same properties, in the same order, with the same values.
bool V5FixupsSameProperties(ZnxObject* a, ZnxObject* b) {
  ZnxProperty p = a->GetFirstProperty();
  ZnxProperty q = b->GetFirstProperty();
  for (; p.IsValid() && q.IsValid(); p = a->GetNextProperty(p), q = b->GetNextProperty(q)) {
    if (std::strcmp(p.GetName(), q.GetName()) != 0 || !p.CompareValue(q)) return false;
  }
  return !p.IsValid() && !q.IsValid();
}

}  // namespace

bool ZnxLegacyV5Reader::ResolveOldLayoutRelations(ZnxScene* scene) {
  ZnxNode* root = scene->GetRootNode();
  if (!root) return true;
  mModels.Sort();
  const int32_t count = mModels.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    auto* parent = static_cast<ZnxNode*>(mModels.GetAt(i));
    for (int32_t c = 0; parent && c < parent->GetChildNameCount(); ++c) {
      // A node never becomes its own ancestor: the hierarchy stays a tree whatever the names.
      if (auto* child = static_cast<ZnxNode*>(mModels.Find(parent->GetChildName(c)))) parent->AddChild(child);
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    auto* model = static_cast<ZnxNode*>(mModels.GetAt(i));
    if (model && !model->GetParent()) root->AddChild(model);
  }
  if (Option("Import|AdvOptGrp|FileFormat|Znx|Link", true)) ResolveClusterLinks(scene);
  ZnxNameMap nodes(64);
  nodes.SetCaseSensitive(true);
  V5FixupsIndexNodes(root, nodes);
  V5FixupsResolveTargets(mTargets, nodes, false);
  V5FixupsResolveTargets(mUpTargets, nodes, true);
  return true;
}

void ZnxLegacyV5Reader::ResolveClusterLinks(ZnxScene* scene) {
  ZnxNode* root = scene->GetRootNode();
  if (!root) return;
  ZnxNameMap nodes(64);
  nodes.SetCaseSensitive(true);
  V5FixupsIndexNodes(root, nodes);
  for (ZnxNode* node : ZnxNodeSubtree(root)) {
    ZnxGeometry* geometry = node->GetGeometry();
    auto* skin = geometry ? static_cast<ZnxSkin*>(geometry->GetDeformer(0, ZnxDeformer::eSkin)) : nullptr;
    for (int32_t i = 0; skin && i < skin->GetClusterCount(); ++i) {
      ZnxCluster* cluster = skin->GetCluster(i);
      if (!cluster) continue;
      if (auto* link = static_cast<ZnxNode*>(nodes.Find(cluster->GetLinkName()))) cluster->SetLink(link);
      if (*cluster->GetAssociateModelName()) {
        if (auto* associate = static_cast<ZnxNode*>(nodes.Find(cluster->GetAssociateModelName()))) {
          cluster->SetAssociateModel(associate);
        }
      }
    }
  }
}

void ZnxLegacyV5Reader::AdoptProducerCameras(ZnxScene* scene) {
  ZnxGlobalCameraSettings* settings = scene ? scene->GetGlobalCameraSettings() : nullptr;
  if (!settings) return;
  static const char* const kProducers[] = {"Producer Perspective", "Producer Top",  "Producer Front", "Producer Back",
                                           "Producer Right",       "Producer Left", "Producer Bottom"};
  std::vector<int32_t> adopted;
  mModels.Sort();
  for (int32_t i = 0; i < mModels.GetCount(); ++i) {
    auto* node = static_cast<ZnxNode*>(mModels.GetAt(i));
    if (!node) continue;
    if (ZnxCamera* camera = node->GetCamera()) {
      for (const char* producer : kProducers) {
        if (std::strcmp(node->GetName(), producer) != 0) continue;
        settings->CopyProducerCamera(producer, camera);
        adopted.push_back(i);
        break;
      }
    }
    if (ZnxCameraSwitcher* switcher = node->GetCameraSwitcher()) {
      ZnxCameraSwitcher* previous = settings->GetCameraSwitcher();
      ZnxNode* previousNode = previous && previous != switcher ? previous->GetNode(0) : nullptr;
      if (previousNode) {
        // The settings destroy the node of the switcher they give up: no table may keep it.
        ForgetObject(previousNode, "Model");
        for (int32_t k = 0; k < mModels.GetCount(); ++k) {
          if (mModels.GetAt(k) == previousNode) mModels.ValueRefAt(k) = nullptr;
        }
      }
      settings->SetCameraSwitcher(switcher);
    }
  }
  for (auto it = adopted.rbegin(); it != adopted.rend(); ++it) {
    auto* node = static_cast<ZnxNode*>(mModels.GetAt(*it));
    mModels.RemoveAt(*it);
    if (!node) continue;
    ForgetObject(node, "Model");
    node->Destroy(false);
  }
}

bool ZnxLegacyV5Reader::ResolveCameraBackgrounds(ZnxScene* scene) {
  if (mBackgrounds.GetCount() == 0) return true;
  mBackgrounds.Sort();
  const std::vector<ZnxFileTexture*> textures = CollectFileTextures(scene);
  for (int32_t i = 0; i < mBackgrounds.GetCount(); ++i) {
    const char* name = nullptr;
    auto* camera = static_cast<ZnxCamera*>(mBackgrounds.GetAt(i, &name));
    if (!camera || !name) continue;
    ZnxProperty& background = camera->BackgroundTexture;
    for (ZnxFileTexture* texture : textures) {
      if (std::strcmp(texture->GetName(), name) != 0 || background.GetSource(0) == texture) continue;
      if (!background.NotifySetRequest()) continue;
      background.DisconnectAllSources();
      if (background.ConnectSource(texture)) {
        background.SetValueOrigin(0);
        background.NotifySetDone();
      }
    }
  }
  return true;
}

void ZnxLegacyV5Reader::ForgetObject(ZnxObject* object, const char* typePrefix) {
  // The object table names an object by its type prefix and name (the old layout's models by
  // their bare names); only an entry that still holds this object goes.
  const ZnxString names[] = {ZnxString(typePrefix) + "::" + object->GetName(), ZnxString(object->GetName())};
  for (const ZnxString& name : names) {
    auto* entry = mObjects.Find(name);
    if (entry && entry->GetValue() == object) mObjects.Remove(entry);
  }
}

std::vector<ZnxGeometry*> ZnxLegacyV5Reader::CollectGeometries(ZnxScene* scene) {
  std::vector<ZnxGeometry*> geometries;
  std::unordered_set<ZnxGeometry*> seen;
  auto add = [&](ZnxGeometry* geometry) {
    if (geometry && seen.insert(geometry).second) geometries.push_back(geometry);
  };
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxGeometry>(); i < n; ++i) add(scene->GetSourceObject<ZnxGeometry>(i));
  if (ZnxNode* root = scene->GetRootNode()) {
    for (ZnxNode* node : ZnxNodeSubtree(root)) add(node->GetGeometry());
  }
  return geometries;
}

std::vector<ZnxObject*> ZnxLegacyV5Reader::CollectShadingObjects(ZnxScene* scene, bool textures) {
  // An old-layout geometry holds its textures and materials in its layers only until the
  // fix-ups give them to the nodes: they count as the scene's from the start.
  std::vector<ZnxObject*> objects;
  std::unordered_set<ZnxObject*> seen;
  auto add = [&](ZnxObject* object) {
    if (object && seen.insert(object).second) objects.push_back(object);
  };
  if (textures) {
    for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxTexture>(); i < n; ++i) add(scene->GetSourceObject<ZnxTexture>(i));
  } else {
    for (int32_t i = 0, n = scene->GetMaterialCount(); i < n; ++i) add(scene->GetMaterial(i));
  }
  for (ZnxGeometry* geometry : CollectGeometries(scene)) {
    for (int32_t l = 0; l < geometry->GetLayerCount(); ++l) {
      ZnxLayer* layer = geometry->GetLayer(l);
      if (!layer) continue;
      if (!textures) {
        if (ZnxLayerElementMaterial* element = layer->GetMaterials()) {
          auto& array = element->GetDirectArray();
          for (int32_t i = 0, count = array.GetCount(); i < count; ++i) add(array.GetAt(i));
        }
        continue;
      }
      for (int32_t type = ZnxLayerElement::kFirstTextureType; type <= ZnxLayerElement::kLastTextureType; ++type) {
        ZnxLayerElementTexture* element = layer->GetTextures(type);
        if (!element) continue;
        auto& array = element->GetDirectArray();
        for (int32_t i = 0, count = array.GetCount(); i < count; ++i) add(array.GetAt(i));
      }
    }
  }
  return objects;
}

std::vector<ZnxFileTexture*> ZnxLegacyV5Reader::CollectFileTextures(ZnxScene* scene) {
  std::vector<ZnxFileTexture*> files;
  for (ZnxObject* object : CollectShadingObjects(scene, true)) {
    if (auto* texture = ZnxObjectCast<ZnxFileTexture>(object)) files.push_back(texture);
  }
  return files;
}

void ZnxLegacyV5Reader::MergeDuplicateTextures(ZnxScene* scene) {
  const std::vector<ZnxObject*> objects = CollectShadingObjects(scene, true);
  // Only file textures merge; equal ones have the same file and media names, so those key the
  // buckets and the full comparison runs inside a bucket only.
  const auto merged = V5FixupsMergeEqual(
      objects,
      [](ZnxObject* object) -> size_t {
        auto* texture = ZnxObjectCast<ZnxFileTexture>(object);
        if (!texture) return 0;
        return std::hash<std::string>()(std::string(texture->GetFileName()) + '\n' + texture->GetMediaName().CStr());
      },
      [](ZnxObject* a, ZnxObject* b) {
        auto* first = ZnxObjectCast<ZnxFileTexture>(a);
        auto* second = ZnxObjectCast<ZnxFileTexture>(b);
        return first && second && second->IsEqual(*first);
      });
  ReplaceMergedObjects(scene, merged, ZnxLayerElement::eTextureDiffuse);
}

void ZnxLegacyV5Reader::MergeDuplicateMaterials(ZnxScene* scene) {
  const std::vector<ZnxObject*> objects = CollectShadingObjects(scene, false);
  const auto merged = V5FixupsMergeEqual(objects, V5FixupsPropertyHash, [](ZnxObject* a, ZnxObject* b) {
    return b->HasSameClassAs(a) && V5FixupsSameProperties(a, b);
  });
  ReplaceMergedObjects(scene, merged, ZnxLayerElement::eMaterial);
}

void ZnxLegacyV5Reader::ReplaceMergedObjects(ZnxScene* scene,
                                             const std::vector<std::pair<ZnxObject*, ZnxObject*>>& merged,
                                             int32_t layerType) {
  if (merged.empty()) return;
  std::unordered_map<ZnxObject*, ZnxObject*> kept(merged.begin(), merged.end());
  auto replace = [&](auto& array) {
    for (int32_t i = 0, count = array.GetCount(); i < count; ++i) {
      const auto found = kept.find(array.GetAt(i));
      if (found == kept.end()) continue;
      array.SetAt(i, static_cast<std::remove_reference_t<decltype(array.GetAt(i))>>(found->second));
    }
  };
  // The layer elements let go of the duplicates before they are destroyed, in every texture
  // channel: none may keep a texture that is gone.
  const bool textures = layerType == ZnxLayerElement::eTextureDiffuse;
  for (ZnxGeometry* geometry : CollectGeometries(scene)) {
    for (int32_t l = 0; l < geometry->GetLayerCount(); ++l) {
      ZnxLayer* layer = geometry->GetLayer(l);
      if (!layer) continue;
      if (!textures) {
        if (ZnxLayerElementMaterial* element = layer->GetMaterials()) replace(element->GetDirectArray());
        continue;
      }
      for (int32_t type = ZnxLayerElement::kFirstTextureType; type <= ZnxLayerElement::kLastTextureType; ++type) {
        if (ZnxLayerElementTexture* element = layer->GetTextures(type)) replace(element->GetDirectArray());
      }
    }
  }
  for (const auto& pair : merged) {
    ForgetObject(pair.first, textures ? "Texture" : "Material");
    pair.first->Destroy();
  }
}

void ZnxLegacyV5Reader::RunSceneFixups(ZnxScene* scene) {
  // Skeleton nodes of old models below a node of another kind inherited the old way.
  if (!IsOldLayout()) scene->FixLegacyInheritType(scene->GetRootNode());
  // Materials and textures a geometry names by layer element join the nodes that use it, the
  // textures onto their materials.
  if (const auto connect = ZnxGetSceneUtilityLookup().mConnectTexturesToMaterials) connect(scene);
  ZnxNativeRemapCameraSwitcherIndices(scene);
  if (const auto decode = ZnxGetSceneUtilityLookup().mDecodeLegacyNames) decode(scene);
  ZnxNativeUpgradeLightAngles(scene);
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxCharacter>(); i < n; ++i) {
    ZnxCharacter* character = scene->GetSourceObject<ZnxCharacter>(i);
    character->SetCharacterVersion(0);
    character->ConvertFromLegacy();
  }
  ZnxNativeReconnectConstraints(scene);
  ZnxNativeBindProducerCameraPositions(scene);
}
