#pragma once
// The material element: its direct array mirrors the surface materials of the node that uses
// the geometry. An empty array fills itself from the node's materials on access, and every
// write to it becomes the node's material order.

#include "sdk/scene/znx_layer_element.h"

class ZnxNode;

class ZnxLayerElementMaterial : public ZnxLayerElementTemplate<ZnxSurfaceMaterial*> {
 public:
  static ZnxLayerElementMaterial* Create(ZnxLayerContainer* owner, const char* name);

  // As every element's, and the direct array follows the owner's instance-th node.
  void SetOwner(ZnxLayerContainer* owner, int32_t instance = 0) override;
  // SetOwner with the current owner.
  virtual void SetOwnerInstance(int32_t instance);
  int32_t GetOwnerInstance() const;

  ZnxLayerElementMaterial& operator=(const ZnxLayerElementMaterial& other) {
    ZnxLayerElementTemplate<ZnxSurfaceMaterial*>::operator=(other);
    return *this;
  }

 protected:
  ZnxLayerElementMaterial() : ZnxLayerElementTemplate<ZnxSurfaceMaterial*>(eMaterial) {}
  void AllocateArrays() override;
  bool AcceptsReference(const ZnxObject* object) const override;
};
