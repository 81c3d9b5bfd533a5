#pragma once
// calyxa.orl.DisplayObjectEx and InteractiveObjectEx: class-side functions that reach a display
// object's render-node settings (batching, a renderer string and float that the render core
// keeps for a renderer) and an interactive object's hit-test and top-most-level flags. A null
// object, or one that is not interactive for InteractiveObjectEx, makes them do nothing.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

namespace Calyxa::Orl::AS3 {

extern const ClassTypeRecord kDisplayObjectExType;
extern const ClassTypeRecord kInteractiveObjectExType;
extern const ClassInfoRecord kDisplayObjectExClassInfo;
extern const ClassInfoRecord kInteractiveObjectExClassInfo;

}  // namespace Calyxa::Orl::AS3
