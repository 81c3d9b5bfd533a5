#pragma once
// A display layer: its members are shown or hidden, frozen or drawn as a bounding box
// together, in the layer's colour. An object belongs to at most one display layer; being in
// one does not keep it out of collections of other classes.

#include "sdk/scene/znx_collection_exclusive.h"

class ZnxDisplayLayer : public ZnxCollectionExclusive {
  ZNX_OBJECT_DECLARE(ZnxDisplayLayer);

 public:
  void ConstructProperties(bool force) override;

  ZnxProperty Color;
  ZnxProperty Show;
  ZnxProperty Freeze;
  ZnxProperty LODBox;

 protected:
  ZnxDisplayLayer(ZnxManager* manager, const char* name) : ZnxCollectionExclusive(manager, name) {}
};
