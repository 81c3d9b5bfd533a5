#pragma once
// calyxa.orl.Extensions and calyxa.orl.SystemEx: class-side members that reach kit features the
// flash.* library has no word for. Extensions holds the movie's extensions switch (off in a new
// movie; the switched members answer their defaults and ignore writes while it is off), top-most
// queries by point and by mouse, cursor names per mouse, the edge anti-aliasing of display
// objects, the visible area and the controller count. SystemEx holds diagnostics: verbose
// actions, the code files' names and the objects report, which goes to the movie's log (a file
// name from a script never chooses where anything is written).

#include "uikit/orl/as3/classes/toplevel/class_info.h"

namespace Calyxa::Orl::AS3 {

extern const ClassTypeRecord kExtensionsType;
extern const ClassTypeRecord kSystemExType;
extern const ClassInfoRecord kExtensionsClassInfo;
extern const ClassInfoRecord kSystemExClassInfo;

}  // namespace Calyxa::Orl::AS3
