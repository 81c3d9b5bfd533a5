// Materials and textures that layer elements name, connected to the nodes that use the
// geometry. Writers call this so that a file's connections hold what the layers use.

#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_layer_container.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

// Connects each object of the element's direct array to each node of the geometry; made
// receives (object, node) pairs.
template <typename Element>
int32_t SceneLayerConnectElement(Element* element, ZnxGeometry* geometry, ZnxArray<ZnxObject*>* made) {
  if (!element) return 0;
  auto& array = element->GetDirectArray();
  int32_t connected = 0;
  const int32_t count = array.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    ZnxObject* object = array.GetAt(i);
    if (!object) continue;
    for (int32_t n = 0; n < geometry->GetNodeCount(); ++n) {
      ZnxNode* node = geometry->GetNode(n);
      if (!node || node->GetRootProperty().IsConnectedSource(object)) continue;
      if (!node->GetRootProperty().ConnectSource(object)) continue;
      ++connected;
      if (made) {
        made->Add(object);
        made->Add(node);
      }
    }
  }
  return connected;
}

}  // namespace

int32_t ZnxScene::ConnectMaterialsFromLayers(ZnxArray<ZnxObject*>* made) {
  int32_t connected = 0;
  for (int32_t g = 0; g < GetGeometryCount(); ++g) {
    ZnxGeometry* geometry = GetGeometry(g);
    if (!geometry || geometry->GetNodeCount() == 0) continue;
    for (int32_t l = 0; l < geometry->GetLayerCount(); ++l) {
      ZnxLayer* layer = geometry->GetLayer(l);
      if (layer) connected += SceneLayerConnectElement(layer->GetMaterials(), geometry, made);
    }
  }
  return connected;
}

int32_t ZnxScene::ConnectTexturesFromLayers(ZnxArray<ZnxObject*>* made) {
  int32_t connected = 0;
  for (int32_t g = 0; g < GetGeometryCount(); ++g) {
    ZnxGeometry* geometry = GetGeometry(g);
    if (!geometry || geometry->GetNodeCount() == 0) continue;
    for (int32_t l = 0; l < geometry->GetLayerCount(); ++l) {
      ZnxLayer* layer = geometry->GetLayer(l);
      for (int32_t type = ZnxLayerElement::kFirstTextureType; layer && type <= ZnxLayerElement::kLastTextureType; ++type)
        connected += SceneLayerConnectElement(layer->GetTextures(type), geometry, made);
    }
  }
  return connected;
}
