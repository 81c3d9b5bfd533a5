// Moving materials between the material elements of geometries and the nodes that use them.

#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_surface_material.h"

// For each geometry member, gives every node using it each material named in the direct arrays of
// its layers' material elements. Null entries are skipped, and so are materials the node already
// has as a source, so a material named by several layers, or twice in one array, is added once.
void ZnxScene::ConnectMaterialsFromLayerElements() {
  for (int32_t g = 0; g < GetSourceObjectCount<ZnxGeometry>(); ++g) {
    ZnxGeometry* geometry = GetSourceObject<ZnxGeometry>(g);
    if (!geometry) continue;
    for (int32_t n = 0, nodes = geometry->GetNodeCount(); n < nodes; ++n) {
      ZnxNode* node = geometry->GetNode(n);
      if (!node) continue;
      for (int32_t l = 0; l < geometry->GetLayerCount(); ++l) {
        ZnxLayer* layer = geometry->GetLayer(l);
        ZnxLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
        if (!element) continue;
        ZnxLayerElementArrayTemplate<ZnxSurfaceMaterial*>& direct = element->GetDirectArray();
        for (int32_t i = 0, count = direct.GetCount(); i < count; ++i) {
          ZnxSurfaceMaterial* material = direct.GetAt(i);
          if (material && !node->GetRootProperty().IsConnectedSource(material)) node->AddMaterial(material);
        }
      }
    }
  }
}

// The reverse direction: each node's materials, in its order, become the direct array of every
// material element of its geometry, with index-to-direct reference mode. Nodes are walked in
// order, so a geometry shared by several nodes keeps the last one's list.
void ZnxScene::StoreMaterialsInLayerElements() {
  for (int32_t i = 0; i < GetSourceObjectCount<ZnxNode>(); ++i) {
    ZnxNode* node = GetSourceObject<ZnxNode>(i);
    ZnxGeometry* geometry = node ? node->GetGeometry() : nullptr;
    if (!geometry) continue;
    for (int32_t l = 0; l < geometry->GetLayerCount(); ++l) {
      ZnxLayer* layer = geometry->GetLayer(l);
      ZnxLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
      if (!element) continue;
      ZnxLayerElementArrayTemplate<ZnxSurfaceMaterial*>& direct = element->GetDirectArray();
      // Clearing first keeps direct index m equal to the node's material index m.
      direct.Clear();
      for (int32_t m = 0; m < node->GetMaterialCount(); ++m) direct.Add(node->GetMaterial(m));
      element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
    }
  }
}
