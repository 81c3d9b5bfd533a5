#pragma once
// A selection node: points at one object (its only source) and lists the indices of the
// vertices, edges and polygons of it that are selected. A selection set holds it as a member;
// when the node loses its object it leaves its selection set.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/object/znx_object.h"

class ZnxSelectionNode : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxSelectionNode);

 public:
  enum EComponent : int32_t { eVertex = 0, eEdge = 1, ePolygon = 2 };

  void Construct(const ZnxObject* source) override;
  bool ConnectNotify(const ZnxConnectEvent& event) override;

  // Replaces the selected object; the former one is disconnected first.
  bool SetSelectionObject(ZnxObject* object);
  ZnxObject* GetSelectionObject() const;
  // True while the node selects an object.
  bool IsValid() const;

  bool mIsTheNodeInSet = false;
  ZnxArray<int32_t> mVertexIndexArray;
  ZnxArray<int32_t> mEdgeIndexArray;
  ZnxArray<int32_t> mPolygonIndexArray;
  // The three arrays by component kind.
  ZnxArray<ZnxArray<int32_t>*> mSubTypeSelectedIndexSet;

 protected:
  ZnxSelectionNode(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
