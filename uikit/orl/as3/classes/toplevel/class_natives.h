#pragma once
// The six bindings every root class traits receives: isPrototypeOf, hasOwnProperty and
// propertyIsEnumerable in the AS3 namespace, and the class object natives prototype, length and
// toString.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

namespace Calyxa::Orl::AS3 {

extern const MethodThunkEntry kRootObjectMethods[3];
extern const MethodThunkEntry kRootClassMethods[3];

}  // namespace Calyxa::Orl::AS3
