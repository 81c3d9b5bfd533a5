#pragma once
// The classes of flash.events that the display classes extend. So far only their place in the
// class table: EventDispatcher, with Object as its parent and no members yet.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

extern const ClassTypeRecord kEventDispatcherType;
extern const ClassInfoRecord kEventDispatcherClassInfo;

extern const ClassInfoRecord* const kEventClassList[];
extern const size_t kEventClassCount;

}  // namespace Calyxa::Orl::AS3
