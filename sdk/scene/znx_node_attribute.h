#pragma once
// The base of everything a node can be (mesh, camera, light, skeleton bone, marker, null ...).
// An attribute is a source of the root property of every node that uses it, so one attribute
// may serve several nodes at once (instancing).

#include <cstdint>

#include "sdk/object/znx_object.h"

class ZnxNode;

class ZnxNodeAttribute : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxNodeAttribute);

 public:
  // Stable codes that readers, writers and the node's typed getters compare against.
  enum EAttributeType : int32_t {
    eUnknown = 0,
    eNull = 1,
    eMarker = 2,
    eSkeleton = 3,
    eMesh = 4,
    eNurbs = 5,
    ePatch = 6,
    eCamera = 7,
    eCameraStereo = 8,
    eCameraSwitcher = 9,
    eLight = 10,
    eOpticalReference = 11,
    eOpticalMarker = 12,
    eNurbsCurve = 13,
    eTrimNurbsSurface = 14,
    eBoundary = 15,
    eNurbsSurface = 16,
    eShape = 17,
    eLODGroup = 18,
    eSubDiv = 19,
    eCachedEffect = 20,
    eLine = 21,
  };

  virtual int32_t GetAttributeType() const { return eUnknown; }

  // The nodes that use the attribute, in connection order.
  int32_t GetNodeCount() const;
  ZnxNode* GetNode(int32_t index = 0) const;

  void ConstructProperties(bool force) override;

  ZnxProperty Color;

 protected:
  ZnxNodeAttribute(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
