#pragma once
// A selection set: a named, stored selection. Its members are objects selected whole (direct
// objects) and selection nodes, each selecting components (vertices, edges, polygons) of one
// object.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/scene/znx_collection.h"

class ZnxSelectionNode;

class ZnxSelectionSet : public ZnxCollection {
  ZNX_OBJECT_DECLARE(ZnxSelectionSet);

 public:
  void ConstructProperties(bool force) override;

  // The object is a selection node, or the object that one of this set's selection nodes
  // selects. The out array receives a copy of the node's indices; it is left as it was when
  // no such node exists.
  void GetVertexSelection(ZnxObject* object, ZnxArray<int32_t>& indices) const;
  void GetEdgeSelection(ZnxObject* object, ZnxArray<int32_t>& indices) const;
  void GetPolygonSelection(ZnxObject* object, ZnxArray<int32_t>& indices) const;

  // Sorts the members, in order, into selection nodes and direct objects, appending to both.
  void GetSelectionNodesAndDirectObjects(ZnxArray<ZnxSelectionNode*>& nodes,
                                         ZnxArray<ZnxObject*>& directObjects) const;

  // Only the registered selection-node class itself counts, not classes derived from it.
  static bool IsSelectionNode(const ZnxObject* object);

  ZnxProperty SelectionSetAnnotation;

 protected:
  ZnxSelectionSet(ZnxManager* manager, const char* name) : ZnxCollection(manager, name) {}

 private:
  void GetComponentSelection(ZnxObject* object, int32_t component,
                             ZnxArray<int32_t>& indices) const;
  ZnxSelectionNode* FindSelectionNode(ZnxObject* object) const;
};
