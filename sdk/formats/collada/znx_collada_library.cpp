// The library index: every library element by id, its SDK object made on the first reference,
// and the scene entry point.

#include <vector>

#include "sdk/formats/collada/znx_collada_reader.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/io/znx_read_progress.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

using namespace ZnxColladaUtils;

namespace {

constexpr ZnxColladaReader::LibraryPair kLibraries[ZnxColladaReader::eLibraryCount] = {
    {"library_effects", "effect"},     {"library_materials", "material"},
    {"library_images", "image"},       {"library_geometries", "geometry"},
    {"library_controllers", "controller"}, {"library_lights", "light"},
    {"library_cameras", "camera"},     {"library_nodes", "node"},
    {"library_animations", "animation"},
};

}  // namespace

const ZnxColladaReader::LibraryPair& ZnxColladaReader::GetLibraryPair(ELibrary library) {
  return kLibraries[library >= 0 && library < eLibraryCount ? library : 0];
}

void ZnxColladaReader::IndexLibraries(_xmlNode* root) {
  mLibraries.clear();
  for (const LibraryPair& pair : kLibraries) {
    _xmlNode* library = FindChildElement(root, pair.mLibrary);
    // The library's elements, then, in the same way, their children of the same name (nested
    // nodes and nested animations), in document order; the walk keeps its own stack.
    std::vector<_xmlNode*> pending;
    CollectChildElements(library, pair.mElement, pending);
    std::vector<_xmlNode*> order;
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) order.push_back(*it);
    while (!order.empty()) {
      _xmlNode* element = order.back();
      order.pop_back();
      LibraryRecord& record = mLibraries[GetAttribute(element, "id").CStr()];
      record.mElement = element;
      record.mObject = nullptr;
      record.mObjects.clear();
      std::vector<_xmlNode*> nested;
      CollectChildElements(element, pair.mElement, nested);
      for (auto it = nested.rbegin(); it != nested.rend(); ++it) order.push_back(*it);
    }
  }
}

ZnxColladaReader::LibraryRecord* ZnxColladaReader::FindLibraryRecord(const char* id) {
  const auto found = mLibraries.find(id ? id : "");
  return found == mLibraries.end() ? nullptr : &found->second;
}

ZnxObject* ZnxColladaReader::GetLibraryObject(ELibrary library, const char* id) {
  const LibraryPair& pair = GetLibraryPair(library);
  LibraryRecord* record = FindLibraryRecord(id);
  // An id is looked up in the library asked for: an element of another kind under the same id
  // would be read by the wrong reader.
  if (!record || !IsNamed(record->mElement, pair.mElement)) {
    LogError((ZnxString("No <") + pair.mElement + "> element with ID \"" + (id ? id : "") +
              "\" exists.")
                 .CStr());
    return nullptr;
  }
  if (record->mObject) return record->mObject;
  ZnxObject* object = CreateLibraryObject(library, record->mElement);
  // Every instance of a library node is a copy of its own. The record is looked up again:
  // reading a node may have read other library elements meanwhile.
  if (library != eLibraryNodes) {
    if (LibraryRecord* again = FindLibraryRecord(id)) again->mObject = object;
  }
  return object;
}

ZnxObject* ZnxColladaReader::CreateLibraryObject(ELibrary library, _xmlNode* element) {
  switch (library) {
    case eLibraryEffects: return static_cast<ZnxObject*>(ReadEffect(element));
    case eLibraryMaterials: return static_cast<ZnxObject*>(ReadMaterial(element));
    case eLibraryImages: return static_cast<ZnxObject*>(ReadImage(element));
    case eLibraryLights: return static_cast<ZnxObject*>(ReadLight(element));
    case eLibraryCameras: return static_cast<ZnxObject*>(ReadCamera(element));
    case eLibraryNodes: return ReadNode(element);
    default: return nullptr;
  }
}

bool ZnxColladaReader::ReadScene(_xmlNode* root) {
  _xmlNode* scene = FindChildElement(root, "scene");
  if (!scene) {
    LogError("There is no <scene> element in this COLLADA file.");
    return false;
  }
  _xmlNode* instance = FindChildElement(scene, "instance_visual_scene");
  if (!instance) {
    LogError("There is no <instance_visual_scene> element in the <scene> element.");
    return false;
  }
  const ZnxString id = GetUrlId(instance);
  _xmlNode* library = FindChildElement(root, "library_visual_scenes");
  if (!library) {
    LogError("There is no <library_visual_scene> element in this COLLADA file.");
    return false;
  }
  _xmlNode* visualScene = FindChildElementByAttribute(library, "id", id.CStr());
  if (!visualScene) {
    LogError((ZnxString("There is no <visual_scene> element with ID \"") + id + "\".").CStr());
    return false;
  }
  // The nodes the visual scene holds measure the read (the file itself was parsed when it opened).
  std::vector<_xmlNode*> nodes;
  CollectDescendantElements(visualScene, "node", nodes);
  ZnxReadProgress progress(mProgress);
  progress.BeginPhase("Reading nodes", 0.0, 100.0, double(nodes.size()));
  mReadProgress = &progress;
  const bool read = ReadVisualScene(visualScene, mScene);
  mReadProgress = nullptr;
  progress.EndPhase();
  return read;
}
