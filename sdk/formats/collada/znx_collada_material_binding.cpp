// Material binding: the materials an instance binds become the node's, in order, and their
// symbols the list by which the primitives find their material index.

#include <vector>

#include "sdk/formats/collada/znx_collada_reader.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_surface_material.h"

using namespace ZnxColladaUtils;

bool ZnxColladaReader::ReadBindMaterial(ZnxNode* node, _xmlNode* instance,
                                        std::vector<ZnxString>& symbols) {
  if (!node || !instance) return false;
  _xmlNode* binding = FindChildElement(instance, "bind_material");
  _xmlNode* technique = FindChildElement(binding, "technique_common");
  if (!technique) technique = FindChildElement(binding, "technique");
  if (!technique) return true;
  std::vector<_xmlNode*> instances;
  CollectChildElements(technique, "instance_material", instances);
  node->RemoveAllMaterials();
  for (_xmlNode* material : instances) {
    const ZnxString symbol = GetAttribute(material, "symbol");
    const ZnxString target = GetTargetId(material);
    // Only surface materials take a place, so the symbols stay aligned with the node's
    // material indices.
    auto* surface = ZnxObjectCast<ZnxSurfaceMaterial>(GetLibraryObject(eLibraryMaterials, target.CStr()));
    if (!surface) continue;
    node->AddMaterial(surface);
    symbols.push_back(symbol);
  }
  return true;
}
