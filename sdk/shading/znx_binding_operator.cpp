#include "sdk/shading/znx_binding_operator.h"

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxBindingOperator)

void ZnxBindingOperator::ConstructProperties(bool force) {
  ZnxBindingTableBase::ConstructProperties(force);
  const ZnxString empty;
  FunctionName = ZnxConstructProperty(this, ZnxWqStringDT, "FunctionName", {&empty, 18}, force);
  TargetName = ZnxConstructProperty(this, ZnxWqStringDT, "TargetName", {&empty, 18}, force);
}
