#pragma once
// flash.utils.ByteArray: the class the VM makes at its construction (builtin kind 8), from which
// VM::MakeByteArray makes empty byte arrays.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

namespace Calyxa::Orl::AS3 {

extern const ClassTypeRecord kByteArrayType;
extern const ClassInfoRecord kByteArrayClassInfo;

}  // namespace Calyxa::Orl::AS3
