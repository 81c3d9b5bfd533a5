#pragma once
// The package functions of flash.utils (and their avmplus namesakes). So far
// getQualifiedClassName: the package, "::" and the class name of a value's type.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

extern const MethodThunkEntry kUtilsFunctions[];
extern const size_t kUtilsFunctionCount;

}  // namespace Calyxa::Orl::AS3
