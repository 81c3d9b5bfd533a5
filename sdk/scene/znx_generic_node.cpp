/*
 * Implements the generic node object; GetKindFlags reports one flag, GenericNode.
 */
#include "sdk/scene/znx_generic_node.h"

#include "sdk/object/znx_string_list.h"

ZNX_OBJECT_IMPLEMENT(ZnxGenericNode)

ZnxStringList ZnxGenericNode::GetKindFlags() const {
  ZnxStringList flags;
  flags.Add("GenericNode");
  return flags;
}
