#pragma once
// flash.display.MorphShape and flash.display.AVM1Movie: display classes that exist only to be
// recognised (a timeline's morph shape, a loaded ActionScript 1 or 2 movie). They have no members
// of their own; one a script makes has no movie-layer object.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

namespace Calyxa::Orl::AS3 {

extern const ClassTypeRecord kMorphShapeType;
extern const ClassTypeRecord kAVM1MovieType;
extern const ClassInfoRecord kMorphShapeClassInfo;
extern const ClassInfoRecord kAVM1MovieClassInfo;

}  // namespace Calyxa::Orl::AS3
