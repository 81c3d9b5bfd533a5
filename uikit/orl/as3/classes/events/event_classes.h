#pragma once
// The classes of flash.events: EventDispatcher and the event classes the display, loader, net
// and timer classes dispatch, in the order the library lists them.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

extern const ClassInfoRecord* const kEventClassList[];
extern const size_t kEventClassCount;

}  // namespace Calyxa::Orl::AS3
