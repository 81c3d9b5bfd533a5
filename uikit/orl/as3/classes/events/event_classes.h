#pragma once
// The classes of flash.events as the class library lists them: EventDispatcher and its
// interface IEventDispatcher, Event and EventPhase, and the event classes of the pointer, the
// keyboard, focus and text, status and errors, sensors and the stage.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

const ClassInfoRecord* const* GetEventClassList(size_t* count);

}  // namespace Calyxa::Orl::AS3
