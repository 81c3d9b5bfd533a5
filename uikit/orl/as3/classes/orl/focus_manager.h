#pragma once
// calyxa.orl.FocusManager: class-side members over the movie's focus model. Sixteen controllers
// each belong to one of sixteen focus groups; a group has its focused object and its modal clip
// (the scope that tabbing stays inside); every interactive object has a mask of the groups that
// may focus it. Scripts move the focus with simulated keys ("tab", "shifttab" and the four
// arrows) or ask where such a key would take it. Most members are switched by Extensions.enabled.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

namespace Calyxa::Orl::AS3 {

extern const ClassTypeRecord kFocusManagerType;
extern const ClassInfoRecord kFocusManagerClassInfo;

}  // namespace Calyxa::Orl::AS3
