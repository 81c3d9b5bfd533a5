/*
 * Implements the queries of a selection set. To answer a component query, the set turns an object
 * into the one of its own selection nodes that selects it. It then copies that node's index array
 * for the requested component. Members are split into selection nodes and direct objects. A
 * selection node is recognised only by the exact class name.
 */
#include "sdk/scene/znx_selection_set.h"

#include <cstring>

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/scene/znx_selection_node.h"

ZNX_OBJECT_IMPLEMENT(ZnxSelectionSet)

void ZnxSelectionSet::ConstructProperties(bool force) {
  ZnxCollection::ConstructProperties(force);
  const ZnxString empty;
  SelectionSetAnnotation =
      ZnxConstructProperty(this, ZnxWqStringDT, "SelectionSetAnnotation", {&empty, 18}, force);
}

bool ZnxSelectionSet::IsSelectionNode(const ZnxObject* object) {
  if (!object) return false;
  const char* name = object->GetClassId().GetName();
  return name && std::strcmp(name, "ZnxSelectionNode") == 0;
}

// Scans the destinations of the object's root property in order. It returns the first selection
// node that is a member of this set, so a node of another set connected earlier is passed over.
ZnxSelectionNode* ZnxSelectionSet::FindSelectionNode(ZnxObject* object) const {
  if (!object) return nullptr;
  if (IsSelectionNode(object)) return static_cast<ZnxSelectionNode*>(object);
  // The object may be selected by nodes of other sets too: only this set's nodes answer.
  const ZnxProperty& root = object->GetRootProperty();
  for (int32_t i = 0, n = root.CountDestinations(); i < n; ++i) {
    ZnxObject* destination = root.GetDestination(i);
    if (IsSelectionNode(destination) && IsMember(destination)) {
      return static_cast<ZnxSelectionNode*>(destination);
    }
  }
  return nullptr;
}

void ZnxSelectionSet::GetComponentSelection(ZnxObject* object, int32_t component,
                                            ZnxArray<int32_t>& indices) const {
  ZnxSelectionNode* node = FindSelectionNode(object);
  // An unknown object or an out-of-range component leaves indices untouched.
  if (!node || component < 0 || component >= node->mSubTypeSelectedIndexSet.GetCount()) return;
  const ZnxArray<int32_t>* selected = node->mSubTypeSelectedIndexSet[component];
  // When the caller passes the node's own array as indices, the copy onto itself is skipped.
  if (!selected || selected == &indices) return;
  const int32_t count = selected->GetCount();
  if (!indices.Resize(count)) return;
  for (int32_t i = 0; i < count; ++i) indices[i] = (*selected)[i];
}

void ZnxSelectionSet::GetVertexSelection(ZnxObject* object, ZnxArray<int32_t>& indices) const {
  GetComponentSelection(object, ZnxSelectionNode::eVertex, indices);
}

void ZnxSelectionSet::GetEdgeSelection(ZnxObject* object, ZnxArray<int32_t>& indices) const {
  GetComponentSelection(object, ZnxSelectionNode::eEdge, indices);
}

void ZnxSelectionSet::GetPolygonSelection(ZnxObject* object, ZnxArray<int32_t>& indices) const {
  GetComponentSelection(object, ZnxSelectionNode::ePolygon, indices);
}

void ZnxSelectionSet::GetSelectionNodesAndDirectObjects(
    ZnxArray<ZnxSelectionNode*>& nodes, ZnxArray<ZnxObject*>& directObjects) const {
  // Neither array is cleared, so entries the caller put in earlier stay ahead of the appended
  // ones.
  for (int32_t i = 0, n = GetMemberCount(); i < n; ++i) {
    ZnxObject* member = GetMember(i);
    if (!member) continue;
    if (IsSelectionNode(member)) {
      nodes.Add(static_cast<ZnxSelectionNode*>(member));
    } else {
      directObjects.Add(member);
    }
  }
}
