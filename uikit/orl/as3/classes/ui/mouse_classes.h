#pragma once
// The rest of flash.ui: Mouse (hide, show and the pointer's cursor, through the movie's user
// event handler), MouseCursor and MultitouchInputMode constants, Multitouch over the movie's
// multitouch interface, and the context-menu classes, which only give defaults and log lines.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

extern const ClassInfoRecord* const kPointerClassList[];
extern const size_t kPointerClassCount;

}  // namespace Calyxa::Orl::AS3
