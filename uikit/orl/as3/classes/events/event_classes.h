#pragma once
// The classes of flash.events as the class library lists them: EventDispatcher and its
// interface IEventDispatcher, Event and EventPhase, and the event classes the movie runtime
// makes (MouseEvent, ProgressEvent, TextEvent, ErrorEvent, IOErrorEvent, TimerEvent).

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

extern const ClassInfoRecord* const kEventClassList[];
extern const size_t kEventClassCount;

}  // namespace Calyxa::Orl::AS3
