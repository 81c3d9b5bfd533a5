/*
 * Implements the selection node. The object it selects is the single source of its root property.
 * Its three index arrays are reached by component kind through a table built in Construct. When
 * the selected object is disconnected, ConnectNotify takes the node out of the selection set it is
 * linked to.
 */
#include "sdk/scene/znx_selection_node.h"

#include "sdk/scene/znx_selection_set.h"

ZNX_OBJECT_IMPLEMENT(ZnxSelectionNode)

void ZnxSelectionNode::Construct(const ZnxObject* source) {
  ZnxObject::Construct(source);
  mIsTheNodeInSet = false;
  // The table is resized before the writes, so that eVertex, eEdge and ePolygon index inside it.
  // Its entries point into this node's own arrays.
  mSubTypeSelectedIndexSet.Resize(3);
  mSubTypeSelectedIndexSet[eVertex] = &mVertexIndexArray;
  mSubTypeSelectedIndexSet[eEdge] = &mEdgeIndexArray;
  mSubTypeSelectedIndexSet[ePolygon] = &mPolygonIndexArray;
}

bool ZnxSelectionNode::ConnectNotify(const ZnxConnectEvent& event) {
  // The selected object has just been disconnected: a node that selects nothing leaves its set.
  if (event.mKind == ZnxConnectEvent::eDisconnected && event.mSource && event.mDestination &&
      *event.mDestination == GetRootProperty() && event.mSource->GetId() == 0 &&
      event.mSource->GetOwner()) {
    // Only the first destination of the selection set class is left. Without one, nothing is
    // removed.
    if (ZnxSelectionSet* set = GetDestinationObject<ZnxSelectionSet>(0)) {
      set->RemoveMember(this);
    }
  }
  return ZnxObject::ConnectNotify(event);
}

bool ZnxSelectionNode::SetSelectionObject(ZnxObject* object) {
  ZnxProperty& root = GetRootProperty();
  // All sources are dropped first, so that at most one source remains. Each drop passes through
  // ConnectNotify, which takes the node out of its set.
  if (root.CountSources() > 0) root.DisconnectAllSources();
  return root.ConnectSource(object, 0);
}

ZnxObject* ZnxSelectionNode::GetSelectionObject() const { return GetRootProperty().GetSource(0); }

bool ZnxSelectionNode::IsValid() const { return GetRootProperty().CountSources() > 0; }
