/*
 * Implements the node attribute base: the nodes an attribute serves are read from its destination
 * connections and range-checked by index, and its Color property is built after the base object's
 * properties with a 0.8 grey default.
 */
#include "sdk/scene/znx_node_attribute.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxNodeAttribute)

int32_t ZnxNodeAttribute::GetNodeCount() const { return GetDestinationObjectCount<ZnxNode>(); }

ZnxNode* ZnxNodeAttribute::GetNode(int32_t index) const {
  if (index < 0 || index >= GetNodeCount()) return nullptr;
  return GetDestinationObject<ZnxNode>(index);
}

void ZnxNodeAttribute::ConstructProperties(bool force) {
  ZnxObject::ConstructProperties(force);
  const ZnxVector3 grey(0.8, 0.8, 0.8);
  Color = ZnxConstructProperty(this, ZnxColorDT, "Color", {&grey, 14}, force);
}
