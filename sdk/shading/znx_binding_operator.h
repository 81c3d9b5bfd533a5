#pragma once
// A binding table whose entries are the named arguments of a built-in function: "FunctionName"
// names the function, "TargetName" is how binding tables refer to the operator.

#include "sdk/object/znx_property.h"
#include "sdk/shading/znx_binding_table.h"

class ZnxBindingOperator : public ZnxBindingTableBase {
  ZNX_OBJECT_DECLARE(ZnxBindingOperator);

 public:
  void ConstructProperties(bool force) override;

  ZnxProperty FunctionName;
  ZnxProperty TargetName;

 protected:
  ZnxBindingOperator(ZnxManager* manager, const char* name) : ZnxBindingTableBase(manager, name) {}
};
